#include "arguments.h"
#include "changelog_entry.h"
#include "commands.h"
#include "date_settings.h"
#include "entry_date_pattern.h"
#include "editing_state.h"
#include "quill_error.h"
#include "shown_text.h"
#include "string_list.h"
#include "unit_reader.h"
#include "unit_codec.h"
#include "unit_steps.h"

namespace cli {

namespace {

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
    return withUnitForWriting(path, arguments, [&](quill::EditingState &state,
                                                   UnitOutcome &outcome) {
        takeTeamFieldsForNewBlock(state, arguments);
        state.comment = codecOf(state).fromUtf8(arguments.comment, newEntryLineNumber);
        state.entryDate = dates.date();
        // Add Comment puts the entry below the change log's first line; a block without one
        // is still saved with its fields, and the entry is reported as not added.
        const bool hasChangeLog = state.changeLog.count() > 0;
        if (hasChangeLog) {
            // Without a pattern given, the unit's own newest entry shows how its dates are
            // written.
            std::optional<quill::ShortDateFormat> unitsOwn;
            if (!arguments.dateFormat) {
                if (const auto pattern = entryDatePattern(state.changeLog.splitLines())) {
                    unitsOwn.emplace();
                    unitsOwn->pattern = *pattern;
                }
            }
            quill::addChangeLogEntry(state, unitsOwn ? *unitsOwn : dates.formatFor(state));
        }
        if (repeatsNewestEntry(state)) {
            outcome.kind = Outcome::AlreadyDone;
            outcome.note += lineAbout(path, "already has this entry as its newest, left alone");
            return;
        }
        outcome.kind = saveThroughCore(state, arguments.dryRun, outcome, batch);
        if (!hasChangeLog) {
            outcome.kind = Outcome::Incomplete;
            outcome.err += lineAbout(path, "the entry was not added: the unit has no "
                                           "change-log line to put it below");
        }
    });
}

}  // namespace cli
