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

std::vector<Finding> fieldFindings(const quill::EditingState &state, const Arguments &arguments)
{
    // The year and the company stand on the copyright line.
    constexpr long line = quill::copyrightLineNumber;
    std::vector<Finding> findings;
    if (arguments.year) {
        const int year = *parseYear(*arguments.year);
        const auto range = parseYearField(state.year);
        if (!range) {
            findings.push_back({line, "the year field \"" + state.year + "\" is not a year or "
                                   "a range of years (YYYY or YYYY-YYYY)", rules::yearUnreadable});
        } else if (!covers(*range, year)) {
            findings.push_back({line, "the year \"" + state.year + "\" does not cover "
                                   + *arguments.year + " (quillmark-cli set --extend-year "
                                   "extends it)", rules::yearNotCovered});
        }
    }
    if (arguments.company && state.company != *arguments.company) {
        findings.push_back({line, "the company is \"" + state.company + "\", not \""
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
    quill::readUnit(state);
    // A check only reads: a stopped save's journal is a finding, left for a save to settle.
    std::vector<Finding> findings;
    if (state.interruptedSave) {
        findings.push_back({1, state.interruptedSave->text, rules::interruptedSave,
                            Severity::Error});
    }
    for (const std::string &notice : state.notices) {
        if (!state.interruptedSave || notice != state.interruptedSave->text)
            outcome.err += notice + "\n";
    }
    if (auto problem = headProblem(quill::readUnitHead(path))) {
        findings.push_back(*problem);
        return findings;
    }

    try {
        quill::previewSave(state);
    } catch (const quill::Refusal &error) {
        if (isAboutTheFile(error))
            throw;
        findings.push_back(refusal(error.line, error.what()));
    }
    for (Finding &finding : fieldFindings(state, arguments))
        findings.push_back(std::move(finding));
    return findings;
}

}  // namespace

UnitOutcome checkUnit(const std::string &path, const Arguments &arguments)
{
    UnitOutcome outcome;
    nlohmann::json findingsJson = nlohmann::json::array();
    try {
        const std::vector<Finding> findings = findingsOf(path, arguments, outcome);
        outcome.kind = findings.empty() ? Outcome::Done : Outcome::Findings;
        for (const Finding &finding : findings) {
            outcome.out += findingLine(arguments.format, path, finding);
            findingsJson.push_back(findingJson(finding));
        }
        outcome.json = {{"path", path}, {"findings", findingsJson}, {"error", nullptr}};
    } catch (const std::exception &error) {
        outcome.kind = Outcome::Failed;
        const Finding unreadable{1, std::string("cannot be read: ") + error.what(),
                                 rules::unreadable, Severity::Error};
        outcome.out = findingLine(arguments.format, path, unreadable);
        outcome.json = {{"path", path}, {"findings", findingsJson}, {"error", error.what()}};
    }
    return outcome;
}

}  // namespace cli
