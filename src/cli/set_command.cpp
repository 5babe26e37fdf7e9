#include "arguments.h"
#include "block_format.h"
#include "commands.h"
#include "editing_state.h"
#include "finding_rules.h"
#include "head_form.h"
#include "unit_codec.h"
#include "shown_text.h"
#include "unit_reader.h"
#include "unit_steps.h"
#include "year_field.h"

namespace cli {

UnitOutcome setFields(const std::string &path, const Arguments &arguments, int thisYear,
                      quill::SaveBatch *batch)
{
    return withUnitForWriting(path, arguments, [&](quill::EditingState &state,
                                                   UnitOutcome &outcome) {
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

        takeTeamFieldsForNewBlock(state, arguments);
        // Each field goes into the unit in the unit's own encoding, or not at all.
        const unit_text::UnitCodec codec = codecOf(state);
        if (arguments.project)
            state.project = codec.fromUtf8(*arguments.project, quill::projectLineNumber);
        if (arguments.company)
            state.company = codec.fromUtf8(*arguments.company, quill::copyrightLineNumber);
        bool yearUnreadable = false;
        if (arguments.extendYear) {
            const int year = arguments.year ? *parseYear(*arguments.year) : thisYear;
            if (const auto extended = extendedYearField(state.year, year))
                state.year = *extended;
            else
                yearUnreadable = true;
        } else if (arguments.year) {
            state.year = codec.fromUtf8(*arguments.year, quill::copyrightLineNumber);
        }

        outcome.kind = saveThroughCore(state, arguments.dryRun, outcome, batch);
        if (yearUnreadable) {
            outcome.kind = Outcome::Incomplete;
            outcome.err += findingLine(path, {quill::copyrightLineNumber,
                                              "the year field \"" + shownText(printable(state, state.year))
                                              + "\" is not a year or a range of years "
                                              "(YYYY or YYYY-YYYY): left as it is",
                                              rules::yearUnreadable});
        }
    });
}

}  // namespace cli
