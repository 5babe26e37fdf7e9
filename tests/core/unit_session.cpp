// One "Open Unit", an optional "Add Comment" and one "Save Unit" on a file, for the slow fault
// runs of scripts/fault-runs.sh. Prints what the read found and the save's status or error text.
// Usage: unit_session UNIT SETTINGS [COMMENT]
// The entry is dated 3/7/2025 (pattern M/d/yyyy). Exit status: 0 saved, 1 failed, 2 usage.

#include "changelog_entry.h"
#include "editing_state.h"
#include "quill_error.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <chrono>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4) {
        std::fputs("usage: unit_session UNIT SETTINGS [COMMENT]\n", stderr);
        return 2;
    }
    quill::EditingState state;
    state.unitPath = argv[1];
    try {
        quill::readUnit(state);
        std::printf("read: %zu head lines, %zu change-log lines, project \"%s\"\n",
                    state.head.count(), state.changeLog.count(), state.project.c_str());
        if (argc == 4) {
            state.comment = argv[3];
            state.entryDate = std::chrono::year{2025} / 3 / 7;
            quill::addChangeLogEntry(state, quill::ShortDateFormat{});
        }
        quill::saveUnit(state, argv[2]);
        std::printf("saved\n");
        return 0;
    } catch (const quill::QuillError &error) {
        std::printf("failed: %s\n", error.what());
        return 1;
    }
}
