// Opens each unit named on the command line and saves it without edits, as a user who clicks
// "Open Unit" and then "Save Unit" would. Prints one line per unit: "saved PATH" or
// "failed PATH: TEXT". Used to check the program against real units from elsewhere.
#include "editing_state.h"
#include "quill_error.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SETTINGS.INI UNIT...\n", argv[0]);
        return 2;
    }
    const std::string settingsPath = argv[1];
    for (int index = 2; index < argc; ++index) {
        quill::EditingState state;
        state.UnitFileName = argv[index];
        try {
            quill::ReadUnit(state);
            quill::SaveUnit(state, settingsPath);
            std::printf("saved %s\n", argv[index]);
        } catch (const quill::QuillError &error) {
            std::printf("failed %s: %s\n", argv[index], error.what());
        }
    }
    return 0;
}
