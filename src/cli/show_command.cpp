#include "arguments.h"
#include "commands.h"
#include "editing_state.h"
#include "head_form.h"
#include "shown_text.h"
#include "unit_reader.h"
#include "unit_steps.h"
#include "unit_text.h"

#include <exception>

namespace cli {

namespace {

constexpr const char *adoptHint = "quillmark-cli adopt puts a Copyright/ID block in front of it";

void describe(const std::string &path, const quill::EditingState &state, UnitOutcome &outcome)
{
    std::string &out = outcome.out;
    out += shownPath(path) + "\n";
    // Fields taken from someone else's text would be nonsense: the head is named for what it is.
    if (state.foreignHead) {
        out += "  head: in another form: "
               + shownText(quill::foreignHeadLineText(*state.foreignHead)) + "\n";
        out += std::string("  (") + adoptHint + ")\n";
        return;
    }
    out += "  project: " + shownText(state.project) + "\n";
    out += "  year:    " + shownText(state.year) + "\n";
    out += "  company: " + shownText(state.company) + "\n";
    const auto lines = state.changeLog.splitLines();
    out += lines.empty() ? "  change log: none\n" : "  change log:\n";
    for (const std::string &line : lines)
        out += "    " + shownText(line) + "\n";
}

// JSON is UTF-8: the unit's bytes are decoded as the window decodes them, so that a
// Windows-1252 unit shows its own characters.
void describeJson(const std::string &path, const quill::EditingState &state,
                  UnitOutcome &outcome)
{
    const auto lines = state.changeLog.splitLines();
    std::vector<std::string_view> readBytes{state.changeLog.text()};
    for (const std::string &line : state.head.lines())
        readBytes.emplace_back(line);
    if (state.foreignHead)
        readBytes.emplace_back(state.foreignHead->text);
    const unit_text::Encoding encoding = unit_text::encodingOf(readBytes);
    const auto text = [encoding](std::string_view bytes) {
        return unit_text::asUtf8(bytes, encoding);
    };
    if (state.foreignHead) {
        const nlohmann::json foreign = {
            {"line", state.foreignHead->line},
            {"message", text(quill::foreignHeadLineText(*state.foreignHead))},
            {"adopt", adoptHint}};
        outcome.json = {{"path", path},       {"project", nullptr},   {"year", nullptr},
                        {"company", nullptr}, {"encoding", unit_text::encodingName(encoding)},
                        {"changelog", nullptr}, {"foreign_head", foreign}, {"error", nullptr}};
        return;
    }
    nlohmann::json changeLog = nlohmann::json::array();
    for (const std::string &line : lines)
        changeLog.push_back(text(line));
    outcome.json = {{"path", path},
                    {"project", text(state.project)},
                    {"year", text(state.year)},
                    {"company", text(state.company)},
                    {"encoding", unit_text::encodingName(encoding)},
                    {"changelog", changeLog},
                    {"foreign_head", nullptr},
                    {"error", nullptr}};
}

}  // namespace

UnitOutcome showUnit(const std::string &path, const Arguments &arguments)
{
    UnitOutcome outcome;
    try {
        quill::EditingState state;
        state.unitPath = path;
        quill::readUnit(state);
        reportNotices(state.notices, outcome);
        if (arguments.json())
            describeJson(path, state, outcome);
        else
            describe(path, state, outcome);
    } catch (const std::exception &error) {
        outcome = {};
        outcome.kind = Outcome::Failed;
        outcome.err = lineAbout(path, error.what());
        outcome.json = {{"path", path},          {"project", nullptr}, {"year", nullptr},
                        {"company", nullptr},    {"encoding", nullptr}, {"changelog", nullptr},
                        {"foreign_head", nullptr}, {"error", error.what()}};
    }
    return outcome;
}

}  // namespace cli
