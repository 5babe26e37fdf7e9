#pragma once

#include "refusal_catalogue.h"
#include "unit_outcome.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace quill {
enum class RefusalKind;
class Refusal;
class SaveBatch;
struct EditingState;
struct ForeignHeadLine;
struct UnitHead;
}  // namespace quill

namespace unit_text {
class UnitCodec;
}

namespace cli {

struct Arguments;

enum class Severity { Warning, Error };

// What keeps a unit from being in order: the line, the text with its way out, and a rule id
// that stays the same from release to release, for CI filters and editors' problem matchers.
struct Finding {
    long line = 0;
    std::string message;
    std::string rule;
    Severity severity = Severity::Warning;
};

// What keeps a unit's head from being saved or read as a block at all: no block (the unit line
// is line 1), an empty unit, a head in another form (foreignHeadFinding). Each names adopt.
std::optional<Finding> headProblem(const quill::UnitHead &head);

// A head whose line 3 or 5 is not the tool's own, as one finding: the line, and adopt.
Finding foreignHeadFinding(const quill::ForeignHeadLine &foreign);

// A core refusal as a finding: the line it names, the catalogue's words without the path (the
// finding names it in front) and the way out, under the rule of its kind (finding_rules.h).
// Text quoted from the unit is printed in UTF-8 through its `encoding`.
Finding refusal(const quill::Refusal &error, const std::optional<quill::UnitEncoding> &encoding);

// Reads the unit at state.unitPath as quill::readUnit does, an 8-bit unit in the code page the
// arguments name; the encoding the core decided goes to the outcome as well.
void readUnitAs(quill::EditingState &state, const Arguments &arguments, UnitOutcome &outcome);

// The codec of the unit read into `state`.
unit_text::UnitCodec codecOf(const quill::EditingState &state);

// Text of the unit read into `state` (a field, a line) in UTF-8, for printing.
std::string printable(const quill::EditingState &state, std::string_view unitText);

// A message that may quote a unit's text (a refusal, an error), in UTF-8: a message that is no
// UTF-8 as a whole reads in the unit's encoding, when it is known, and otherwise has its stray
// bytes shown as U+FFFD.
std::string printableMessage(std::string_view text,
                             const std::optional<quill::UnitEncoding> &encoding);

// The line a new change-log entry takes: the change log's second line, below the copyright.
inline constexpr long newEntryLineNumber = 7;

// "path:line: message\n"
std::string findingLine(const std::string &path, const Finding &finding);

// What the core did by itself while reading or saving (a stopped save's old content put back),
// for stderr.
void reportNotices(const std::vector<quill::Message> &notices, UnitOutcome &outcome);

// Reads the unit at state.unitPath for a command that writes it, and reports the notices: the
// old content of a save that was stopped halfway is put back first (unless `dryRun`, which only
// reads and tells), so that the read and the save that follows see the unit as it was. An 8-bit
// unit is read in the code page the arguments name.
void readUnitForWriting(quill::EditingState &state, const Arguments &arguments,
                        UnitOutcome &outcome);

// Refusals that concern the file rather than its content (another program changed it, another
// save holds it): reported as a failure, with no advice about the unit's block.
bool isAboutTheFile(const quill::Refusal &refusal);

// Saves the unit read into `state` as Save Unit does, through the core's save, except that a
// unit the save would leave byte for byte as it is, is not written; a dry run prints the diff
// instead of writing. Returns Changed or Unchanged; core failures are thrown as the core throws
// them. With a `batch`, the write may wait for the batch's commit, whose failures
// reportFailedCommit adds to the outcome afterwards.
Outcome saveThroughCore(const quill::EditingState &state, bool dryRun, UnitOutcome &outcome,
                        quill::SaveBatch *batch = nullptr);

// A save of the unit at `path` that a batch's commit failed: the unit was left as it was, and
// its outcome says so instead of what was reported when the save was handed to the batch.
void reportFailedCommit(const std::string &path, const std::exception_ptr &error,
                        UnitOutcome &outcome);

// Refuses a unit read with a head in another form, which a save would overwrite, before
// anything is changed; true when it did.
bool refuseForeignHead(const quill::EditingState &state, UnitOutcome &outcome);

// A unit read without a block of its own gets the default block: the team's project and
// company (Arguments::newBlockProject, newBlockCompany) go into it in place of the default
// "Project Name" and no company, so that `check` then finds the unit in order.
void takeTeamFieldsForNewBlock(quill::EditingState &state, const Arguments &arguments);

// Runs `work`, turning the core's failures into the unit's outcome: a refused code change is
// Refused with the line it names, any other failure Failed with its text.
template <typename Work>
UnitOutcome guarded(const std::string &path, Work work);

// The start of `entry` and `set`: guarded, reads the unit at `path` for writing
// (readUnitForWriting) and runs `work` on its state, unless the unit's head is in another form,
// which refuseForeignHead refuses.
template <typename Work>
UnitOutcome withUnitForWriting(const std::string &path, const Arguments &arguments, Work work);

}  // namespace cli

#include "unit_steps_impl.h"
