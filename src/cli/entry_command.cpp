#include "arguments.h"
#include "block_format.h"
#include "changelog_entry.h"
#include "commands.h"
#include "date_settings.h"
#include "editing_state.h"
#include "quill_error.h"
#include "string_list.h"
#include "unit_reader.h"
#include "unit_steps.h"

namespace cli {

namespace {

// A unit with no block gets the default block, all of it read into the head. Its lines after
// the copyright line are the change log a save writes: moved there, they take the entry in
// the same save, as they would after a first save and a second read.
void openDefaultChangeLog(quill::EditingState &state)
{
    constexpr auto headLines = std::size_t(quill::copyrightLineNumber);
    if (state.changeLog.count() > 0 || state.head.count() <= headLines)
        return;
    quill::StringList head;
    for (std::size_t index = 0; index < state.head.count(); ++index) {
        if (index < headLines)
            head.append(state.head[index]);
        else
            state.changeLog.append(state.head[index]);
    }
    state.head = std::move(head);
}

// Whether the entry just added below the change log's first line is the same, byte for byte,
// as the newest entry that was there: the same command run again.
bool repeatsNewestEntry(const quill::EditingState &state)
{
    const std::vector<std::string> lines = state.changeLog.splitLines();
    return lines.size() > 2 && lines[1] == lines[2];
}

}  // namespace

UnitOutcome addEntry(const std::string &path, const Arguments &arguments,
                     const DateSettings &dates, quill::SaveBatch *batch)
{
    return guarded(path, [&](UnitOutcome &outcome) {
        quill::EditingState state;
        state.unitPath = path;
        readUnitForWriting(state, arguments.dryRun, outcome);
        if (refuseForeignHead(state, outcome))
            return;

        openDefaultChangeLog(state);
        state.comment = arguments.comment;
        state.entryDate = dates.date();
        // Add Comment puts the entry below the change log's first line; with no such line it
        // adds nothing, in the window as here.
        const bool hasChangeLog = state.changeLog.count() > 0;
        try {
            quill::addChangeLogEntry(state, dates.formatFor(state));
        } catch (const quill::Refusal &error) {
            // Not a save the code check refused: adopting a block would not help here.
            if (error.kind != quill::RefusalKind::unitWordInEntry)
                throw;
            outcome.kind = Outcome::Refused;
            outcome.err += path + ": " + error.what() + "\n";
            return;
        }
        if (repeatsNewestEntry(state)) {
            outcome.kind = Outcome::AlreadyDone;
            outcome.err += path + ": already has this entry as its newest, left alone\n";
            return;
        }
        outcome.kind = saveThroughCore(state, arguments.dryRun, outcome, batch);
        if (!hasChangeLog) {
            outcome.kind = Outcome::Incomplete;
            outcome.err += path + ": the entry was not added: the unit has no change-log line "
                           "to put it below\n";
        }
    });
}

}  // namespace cli
