/*
 * Checks one unit and reports what it finds, writing nothing to the unit. checkUnit calls
 * findingsOf, which opens the unit into an EditingState and gathers findings in a fixed order: an
 * interrupted save, the head, mixed encodings, what a previewed save refuses, then the year and
 * company. The UnitOutcome travels by reference, so notices and the encoding recorded in it are
 * still there when a later step throws. checkUnit then renders the findings twice, as printed
 * lines and as JSON, and turns exceptions into an outcome too.
 */
#include "arguments.h"
#include "block_format.h"
#include "commands.h"
#include "editing_state.h"
#include "finding_printer.h"
#include "finding_rules.h"
#include "head_form.h"
#include "quill_error.h"
#include "unit_reader.h"
#include "unit_steps.h"
#include "unit_writer.h"
#include "year_field.h"

#include <vector>

namespace cli {

namespace {

// A unit whose bytes mix encodings reads one way to this tool and maybe another to the IDE.
std::optional<Finding> mixedEncodingFinding(const quill::UnitEncoding &encoding)
{
    if (!encoding.mixed)
        return std::nullopt;
    // The two messages describe opposite mixtures: after a byte-order mark the odd bytes are those
    // that are not UTF-8, while in any other form the odd ones are the UTF-8 sequences.
    if (encoding.form == quill::EncodingForm::utf8WithByteOrderMark)
        return Finding{1, "the unit mixes encodings: it starts with a UTF-8 byte-order mark, yet "
                          "holds bytes that are no UTF-8 (convert it to one encoding)",
                       rules::mixedEncoding, Severity::Warning};
    return Finding{1, "the unit mixes encodings: it is read as " + encoding.name()
                          + ", yet holds UTF-8 sequences too; a save writes " + encoding.name()
                          + " (convert it to one encoding)",
                   rules::mixedEncoding, Severity::Warning};
}

// Compares the unit's fields only with what the arguments ask for: without a year or a company
// given, that field is not looked at and yields no finding.
std::vector<Finding> fieldFindings(const quill::EditingState &state, const Arguments &arguments)
{
    const auto text = [&](const std::string &unitText) { return printable(state, unitText); };
    // The year and the company stand on the copyright line.
    constexpr long line = quill::copyrightLineNumber;
    std::vector<Finding> findings;
    if (arguments.year) {
        // The result is dereferenced without a test, so the year in the arguments must already be
        // one that parseYear accepts.
        const int year = *parseYear(*arguments.year);
        const auto range = parseYearField(state.year);
        // With 2023 asked for, a field of "2019-2021" parses but does not cover it, giving
        // yearNotCovered; a field of "20x1" gives yearUnreadable instead, and coverage is not
        // tested.
        if (!range) {
            findings.push_back({line, "the year field \"" + text(state.year) + "\" is not a year or "
                                   "a range of years (YYYY or YYYY-YYYY)", rules::yearUnreadable});
        } else if (!covers(*range, year)) {
            findings.push_back({line, "the year \"" + text(state.year) + "\" does not cover "
                                   + *arguments.year + " (quillmark-cli set --extend-year "
                                   "extends it)", rules::yearNotCovered});
        }
    }
    // Compared as text: the unit holds the company in its own encoding.
    if (arguments.company && text(state.company) != *arguments.company) {
        findings.push_back({line, "the company is \"" + text(state.company) + "\", not \""
                               + *arguments.company + "\" (quillmark-cli set --company "
                               "changes it)", rules::otherCompany});
    }
    return findings;
}

std::vector<Finding> findingsOf(const std::string &path, const Arguments &arguments,
                                UnitOutcome &outcome)
{
    quill::EditingState state;
    state.unitPath = path;
    // This comes first because the steps below use what it leaves in the state: the notices, the
    // opened file and the encoding.
    readUnitAs(state, arguments, outcome);
    // A check only reads: a stopped save's journal is a finding, left for a save to settle.
    std::vector<Finding> findings;
    if (state.interruptedSave) {
        findings.push_back({1, state.interruptedSave->text(), rules::interruptedSave,
                            Severity::Error});
    }
    // Notices go to stderr, except one whose text equals the interrupted save's, which is already
    // a finding and would otherwise be told twice.
    for (const quill::Message &notice : state.notices) {
        const std::string text = quill::englishText(notice);
        if (!state.interruptedSave || text != state.interruptedSave->text())
            outcome.err += text + "\n";
    }
    // The open's read serves the head too, where it kept it.
    const quill::FileSnapshot *opened = state.openedFile.get();
    // A head problem ends the check: the encoding, preview and field steps are skipped, but an
    // interrupted save found above is still returned.
    if (auto problem = headProblem(opened ? quill::headOf(*opened) : quill::readUnitHead(path))) {
        findings.push_back(*problem);
        return findings;
    }
    if (const auto mixed = mixedEncodingFinding(*state.encoding))
        findings.push_back(*mixed);
    // The preview brings out the refusals a real save would meet. One about the file itself is
    // passed on to checkUnit's handler; any other becomes a finding, and the field checks below
    // still run.
    try {
        quill::previewSave(state);
    } catch (const quill::Refusal &error) {
        if (isAboutTheFile(error))
            throw;
        findings.push_back(refusal(error, state.encoding));
    }
    for (Finding &finding : fieldFindings(state, arguments))
        findings.push_back(std::move(finding));
    return findings;
}

}  // namespace

UnitOutcome checkUnit(const std::string &path, const Arguments &arguments)
{
    UnitOutcome outcome;
    // Declared outside the try so that the handler can use it too; it is still an empty array
    // there when findingsOf itself threw.
    nlohmann::json findingsJson = nlohmann::json::array();
    try {
        const std::vector<Finding> findings = findingsOf(path, arguments, outcome);
        outcome.kind = findings.empty() ? Outcome::Done : Outcome::Findings;
        // Each finding is taken by copy because its message is rewritten for printing, and both
        // the line and the JSON must carry the rewritten text.
        for (Finding finding : findings) {
            // A finding may quote the unit's own text: printed in UTF-8 all the same.
            finding.message = printableMessage(finding.message, outcome.encoding);
            outcome.out += findingLine(arguments.format, path, finding);
            findingsJson.push_back(findingJson(finding));
        }
        outcome.json = {{"path", path}, {"findings", findingsJson}, {"error", nullptr}};
    } catch (const std::exception &error) {
        // Read, and found to be no unit: a finding, not a failure to read.
        const auto *notAUnit = dynamic_cast<const quill::Refusal *>(&error);
        // The cast gives null for exceptions of other types, which then fall through to the
        // failure below.
        if (notAUnit && notAUnit->kind == quill::RefusalKind::notPascalUnit) {
            const Finding finding = refusal(*notAUnit, outcome.encoding);
            outcome.kind = Outcome::Findings;
            outcome.out = findingLine(arguments.format, path, finding);
            outcome.json = {{"path", path},
                            {"findings", nlohmann::json::array({findingJson(finding)})},
                            {"error", nullptr}};
            return outcome;
        }
        // A failure is printed as a finding line, but in the JSON it stands under "error", not
        // among the findings, and without the "cannot be read: " prefix.
        outcome.kind = Outcome::Failed;
        const Finding unreadable{1, "cannot be read: "
                                        + printableMessage(error.what(), outcome.encoding),
                                 rules::unreadable, Severity::Error};
        outcome.out = findingLine(arguments.format, path, unreadable);
        outcome.json = {{"path", path},
                        {"findings", findingsJson},
                        {"error", printableMessage(error.what(), outcome.encoding)}};
    }
    return outcome;
}

}  // namespace cli
