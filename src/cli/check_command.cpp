#include "head_form.h"
#include "arguments.h"
#include "commands.h"
#include "editing_state.h"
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
    std::vector<Finding> findings;
    if (arguments.year) {
        const int year = *parseYear(*arguments.year);
        const auto range = parseYearField(state.year);
        if (!range) {
            findings.push_back({5, "the year field \"" + state.year + "\" is not a year or "
                                   "a range of years (YYYY or YYYY-YYYY)"});
        } else if (!covers(*range, year)) {
            findings.push_back({5, "the year \"" + state.year + "\" does not cover "
                                   + *arguments.year + " (quillmark-cli set --extend-year "
                                   "extends it)"});
        }
    }
    if (arguments.company && state.company != *arguments.company) {
        findings.push_back({5, "the company is \"" + state.company + "\", not \""
                               + *arguments.company + "\" (quillmark-cli set --company "
                               "changes it)"});
    }
    return findings;
}

std::vector<Finding> findingsOf(const std::string &path, const Arguments &arguments,
                                UnitOutcome &outcome)
{
    quill::EditingState state;
    state.unitPath = path;
    quill::readUnit(state);
    reportNotices(state.notices, outcome);
    if (auto problem = headProblem(quill::readUnitHead(path)))
        return {*problem};

    std::vector<Finding> findings;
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
            outcome.out += findingLine(path, finding);
            findingsJson.push_back({{"line", finding.line}, {"message", finding.message}});
        }
        outcome.json = {{"path", path}, {"findings", findingsJson}, {"error", nullptr}};
    } catch (const std::exception &error) {
        outcome.kind = Outcome::Failed;
        outcome.out = findingLine(path, {1, std::string("cannot be read: ") + error.what()});
        outcome.json = {{"path", path}, {"findings", findingsJson}, {"error", error.what()}};
    }
    return outcome;
}

}  // namespace cli
