#include "arguments.h"
#include "changelog_entry.h"
#include "commands.h"
#include "date_settings.h"
#include "editing_state.h"
#include "quill_error.h"
#include "unit_reader.h"
#include "unit_steps.h"

namespace cli {

UnitOutcome addEntry(const std::string &path, const Arguments &arguments,
                     const DateSettings &dates)
{
    return guarded(path, [&](UnitOutcome &outcome) {
        quill::EditingState state;
        state.unitPath = path;
        quill::readUnit(state);
        reportNotices(state.notices, outcome);
        if (refuseForeignHead(state, outcome))
            return;

        state.comment = arguments.comment;
        state.entryDate = dates.date();
        // Add Comment puts the entry below the change log's first line; with no such line it
        // adds nothing, in the window as here.
        const bool hasChangeLog = state.changeLog.count() > 0;
        const bool hadBlock = state.head.count() == 5;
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
        outcome.kind = saveThroughCore(state, arguments.dryRun, outcome);
        if (!hasChangeLog) {
            outcome.kind = Outcome::Incomplete;
            outcome.err += path + ": the entry was not added: the unit has no change-log line "
                           "to put it below";
            outcome.err += hadBlock ? "\n"
                                    : "; the save gives it the default block, which has one: "
                                      "run entry again\n";
        }
    });
}

}  // namespace cli
