#include "unit_steps.h"

#include "adopt.h"
#include "editing_state.h"
#include "quill_error.h"
#include "head_form.h"
#include "finding_rules.h"
#include "unified_diff.h"
#include "unit_reader.h"
#include "unit_writer.h"

namespace cli {

std::optional<Finding> headProblem(const quill::UnitHead &head)
{
    if (head.linesRead == 0)
        return Finding{1, "the unit is empty: no Copyright/ID block (quillmark-cli adopt puts "
                          "one in front)", rules::emptyUnit};
    if (head.unitLine == 1)
        return Finding{1, "no Copyright/ID block: the unit line is line 1 (quillmark-cli adopt "
                          "puts one in front)", rules::noBlock};
    if (const auto foreign = quill::foreignHeadLineOf(head))
        return foreignHeadFinding(*foreign);
    return std::nullopt;
}

Finding foreignHeadFinding(const quill::ForeignHeadLine &foreign)
{
    return {foreign.line, quill::foreignHeadLineText(foreign)
                              + ": the head is in another form, and a save would be refused "
                                "(quillmark-cli adopt puts a Copyright/ID block in front of it)",
            rules::foreignHead, Severity::Error};
}

Finding refusal(long line, const std::string &text)
{
    std::string reason = text;
    while (!reason.empty() && reason.back() == '.')
        reason.pop_back();
    return {line, "a save would be refused: " + reason
                      + " (quillmark-cli adopt puts a block in front that a save can rebuild)",
            rules::saveRefused, Severity::Error};
}

std::string findingLine(const std::string &path, const Finding &finding)
{
    return path + ":" + std::to_string(finding.line) + ": " + finding.message + "\n";
}

void reportNotices(const std::vector<std::string> &notices, UnitOutcome &outcome)
{
    for (const std::string &notice : notices)
        outcome.err += notice + "\n";
}

void readUnitForWriting(quill::EditingState &state, bool dryRun, UnitOutcome &outcome)
{
    quill::readUnit(state);
    if (!dryRun && state.interruptedSave) {
        // Refused, with the journal named, when it is not this user's save's to put back.
        const std::optional<std::string> putBack = quill::putBackInterruptedSave(state.unitPath);
        quill::readUnit(state);
        if (putBack)
            state.notices.insert(state.notices.begin(), *putBack);
    }
    reportNotices(state.notices, outcome);
}

bool isAboutTheFile(const quill::Refusal &refusal)
{
    using quill::RefusalKind;
    return refusal.kind == RefusalKind::blockChangedElsewhere
           || refusal.kind == RefusalKind::unitBusy
           || refusal.kind == RefusalKind::interruptedSaveChangedSince
           || refusal.kind == RefusalKind::untrustedJournal;
}

Outcome saveThroughCore(const quill::EditingState &state, bool dryRun, UnitOutcome &outcome,
                        quill::SaveBatch *batch)
{
    quill::EditingState saveState = state;
    if (!dryRun) {
        const bool changed = quill::saveUnitFileIfChanged(saveState, batch);
        reportNotices(saveState.notices, outcome);
        return changed ? Outcome::Changed : Outcome::Unchanged;
    }
    const quill::SavePreview preview = quill::previewSave(saveState);
    reportNotices(saveState.notices, outcome);
    if (preview.after == preview.before)
        return Outcome::Unchanged;
    outcome.out += unifiedDiff(state.unitPath, preview.before, preview.after);
    return Outcome::Changed;
}

void reportFailedCommit(const std::string &path, const std::exception_ptr &error,
                        UnitOutcome &outcome)
{
    const UnitOutcome failed =
        guarded(path, [&](UnitOutcome &) { std::rethrow_exception(error); });
    outcome.kind = failed.kind;
    outcome.err += failed.err;
}

bool refuseForeignHead(const quill::EditingState &state, UnitOutcome &outcome)
{
    if (!state.foreignHead)
        return false;
    outcome.kind = Outcome::Refused;
    outcome.err += findingLine(state.unitPath, foreignHeadFinding(*state.foreignHead));
    return true;
}

}  // namespace cli
