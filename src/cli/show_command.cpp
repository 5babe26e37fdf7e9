/*
 * Reads one unit and reports its head fields and change log, either as text or as JSON. showUnit
 * fills an EditingState, passes its notices on, and hands the state to describe or describeJson,
 * which write to outcome.out or outcome.json. Nothing is printed here: the result travels back in
 * the UnitOutcome. An exception on the way is turned into a Failed outcome, so that one bad unit
 * does not end the caller's work.
 */
#include "arguments.h"
#include "commands.h"
#include "editing_state.h"
#include "head_form.h"
#include "shown_text.h"
#include "unit_reader.h"
#include "unit_steps.h"

#include <exception>

namespace cli {

namespace {

constexpr const char *adoptHint = "quillmark-cli adopt puts a Copyright/ID block in front of it";

// Text from the unit goes through printable first and shownText second. The order matters:
// shownText escapes each byte that is not UTF-8, so undecoded Windows-1252 letters would come out
// as octal escapes.
void describe(const std::string &path, const quill::EditingState &state, UnitOutcome &outcome)
{
    std::string &out = outcome.out;
    out += shownPath(path) + "\n";
    // Fields taken from someone else's text would be nonsense: the head is named for what it is.
    if (state.foreignHead) {
        out += "  head: in another form: "
               + shownText(printable(state, quill::foreignHeadLineText(*state.foreignHead))) + "\n";
        out += std::string("  (") + adoptHint + ")\n";
        return;
    }
    out += "  project: " + shownText(printable(state, state.project)) + "\n";
    out += "  year:    " + shownText(printable(state, state.year)) + "\n";
    out += "  company: " + shownText(printable(state, state.company)) + "\n";
    out += "  encoding: " + state.encoding->name() + (state.encoding->mixed ? " (mixed)" : "")
           + "\n";
    const auto lines = state.changeLog.splitLines();
    out += lines.empty() ? "  change log: none\n" : "  change log:\n";
    for (const std::string &line : lines)
        out += "    " + shownText(printable(state, line)) + "\n";
}

// JSON is UTF-8: the unit's bytes are decoded in the encoding the core decided for the unit, so
// that a Windows-1252 unit shows its own characters.
void describeJson(const std::string &path, const quill::EditingState &state,
                  UnitOutcome &outcome)
{
    const auto lines = state.changeLog.splitLines();
    const std::string encoding = state.encoding->name();
    const auto text = [&state](std::string_view bytes) { return printable(state, bytes); };
    if (state.foreignHead) {
        const nlohmann::json foreign = {
            {"line", state.foreignHead->line},
            {"message", text(quill::foreignHeadLineText(*state.foreignHead))},
            {"adopt", adoptHint}};
        // The same eight keys are written here, for a unit in the tool's form and for a failure,
        // with null where there is nothing to tell. A key added to one of the three objects
        // belongs in the others too.
        outcome.json = {{"path", path},       {"project", nullptr},   {"year", nullptr},
                        {"company", nullptr}, {"encoding", encoding},
                        {"changelog", nullptr}, {"foreign_head", foreign}, {"error", nullptr}};
        return;
    }
    // Made an array explicitly: a default json value is null, so a unit without a change log would
    // give null, which stands for a foreign head or a failure, instead of [].
    nlohmann::json changeLog = nlohmann::json::array();
    for (const std::string &line : lines)
        changeLog.push_back(text(line));
    outcome.json = {{"path", path},
                    {"project", text(state.project)},
                    {"year", text(state.year)},
                    {"company", text(state.company)},
                    {"encoding", encoding},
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
        readUnitAs(state, arguments, outcome);
        reportNotices(state.notices, outcome);
        if (arguments.json())
            describeJson(path, state, outcome);
        else
            describe(path, state, outcome);
    } catch (const std::exception &error) {
        // Taken before the reset below, which would clear the encoding the message is decoded
        // with.
        const std::string message = printableMessage(error.what(), outcome.encoding);
        // Drops whatever was gathered before the exception, notices and half-written text
        // included, so that a failed unit carries its error alone. The message is set both as a
        // line and as JSON, whichever format was asked for.
        outcome = {};
        outcome.kind = Outcome::Failed;
        outcome.err = lineAbout(path, message);
        outcome.json = {{"path", path},          {"project", nullptr}, {"year", nullptr},
                        {"company", nullptr},    {"encoding", nullptr}, {"changelog", nullptr},
                        {"foreign_head", nullptr}, {"error", message}};
    }
    return outcome;
}

}  // namespace cli
