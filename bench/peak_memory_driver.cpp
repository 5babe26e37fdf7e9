// Runs one piece of work per process, so that /usr/bin/time -v can report its peak memory:
//   peak_memory_driver generate LINES UNIT      writes a generated unit
//   peak_memory_driver idle                     only starts and ends: the process's own share
//   peak_memory_driver open-and-save UNIT INI   reads the unit as "Open Unit" does, then saves
//                                               it as "Save Unit" does

#include "editing_state.h"
#include "generated_unit.h"
#include "quill_error.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

int usage()
{
    std::fputs("usage: peak_memory_driver generate LINES UNIT | idle | open-and-save UNIT INI\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string_view mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "generate" && argc == 4) {
            quill::bench::writeGeneratedUnit(argv[3], std::strtoull(argv[2], nullptr, 10));
            return 0;
        }
        if (mode == "idle" && argc == 2)
            return 0;
        if (mode == "open-and-save" && argc == 4) {
            quill::EditingState state;
            state.unitPath = argv[2];
            quill::readUnit(state);
            // Saved as the window saves it: its editor shows the saved unit afterwards.
            std::optional<quill::SavedUnitView> shown;
            quill::saveUnit(state, argv[3], &shown);
            return 0;
        }
    } catch (const quill::QuillError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return usage();
}
