// Opens each unit named on the command line and saves it, as a user who clicks "Open Unit",
// optionally "Add Comment", and then "Save Unit" would. Prints one line per unit:
// "saved PATH" or "failed PATH: TEXT". Used to check the program against real units from
// elsewhere. Usage: quillmark_resave [--entry | --comment TEXT] SETTINGS.INI UNIT...
// (--entry adds the comment "Checked with Quillmark"; the entry's date is 16 December 2026.)
#include "changelog_entry.h"
#include "editing_state.h"
#include "quill_error.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <cstdio>
#include <optional>
#include <optional>
#include <string>
#include <string_view>

int main(int argc, char **argv)
{
    int first = 1;
    std::optional<std::string> comment;
    if (argc > 1 && std::string_view(argv[1]) == "--entry") {
        comment = "Checked with Quillmark";
        ++first;
    } else if (argc > 2 && std::string_view(argv[1]) == "--comment") {
        comment = argv[2];
        first += 2;
    }
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: %s [--entry | --comment TEXT] SETTINGS.INI UNIT...\n",
                     argv[0]);
        return 2;
    }
    const std::string settingsPath = argv[first];
    for (int index = first + 1; index < argc; ++index) {
        quill::EditingState state;
        state.unitPath = argv[index];
        try {
            quill::readUnit(state);
            if (comment) {
                state.comment = *comment;
                state.entryDate = std::chrono::year{2026} / 12 / 16;
                quill::addChangeLogEntry(state, quill::ShortDateFormat{});
            }
            // Saved as the window saves it, which shows the saved unit afterwards.
            std::optional<quill::SavedUnitView> shown;
            quill::saveUnit(state, settingsPath, &shown);
            std::printf("saved %s\n", argv[index]);
        } catch (const quill::QuillError &error) {
            std::printf("failed %s: %s\n", argv[index], error.what());
        }
    }
    return 0;
}
