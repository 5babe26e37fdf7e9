#include "arguments.h"
#include "block_format.h"
#include "commands.h"
#include "editing_state.h"
#include "finding_rules.h"
#include "unit_reader.h"
#include "unit_steps.h"
#include "year_field.h"

namespace cli {

UnitOutcome setFields(const std::string &path, const Arguments &arguments, int thisYear,
                      quill::SaveBatch *batch)
{
    return guarded(path, [&](UnitOutcome &outcome) {
        quill::EditingState state;
        state.unitPath = path;
        readUnitForWriting(state, arguments.dryRun, outcome);
        if (refuseForeignHead(state, outcome))
            return;
        // A unit without a block has no year to extend. Given the default block, it would get
        // this year and an empty company: the year hook, run on every staged unit, would put
        // such blocks on units. Asked for more than the year, the unit gets the block.
        if (arguments.extendYear && !arguments.project && !arguments.company
            && state.blockOnDisk == quill::BlockFingerprint{}) {
            outcome.kind = Outcome::Incomplete;
            outcome.err += findingLine(path, {1, "no Copyright/ID block, so no year to extend: "
                                                 "left as it is (quillmark-cli adopt puts one in "
                                                 "front)", rules::noBlock});
            return;
        }

        if (arguments.project)
            state.project = *arguments.project;
        if (arguments.company)
            state.company = *arguments.company;
        bool yearUnreadable = false;
        if (arguments.extendYear) {
            const int year = arguments.year ? *parseYear(*arguments.year) : thisYear;
            if (const auto extended = extendedYearField(state.year, year))
                state.year = *extended;
            else
                yearUnreadable = true;
        } else if (arguments.year) {
            state.year = *arguments.year;
        }

        outcome.kind = saveThroughCore(state, arguments.dryRun, outcome, batch);
        if (yearUnreadable) {
            outcome.kind = Outcome::Incomplete;
            outcome.err += path + ":" + std::to_string(quill::copyrightLineNumber)
                           + ": the year field \"" + state.year + "\" is not a year "
                           "or a range of years (YYYY or YYYY-YYYY): left as it is\n";
        }
    });
}

}  // namespace cli
