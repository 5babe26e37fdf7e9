/*
 * Turns one finding into a line of text for a terminal, a compiler-style log or a GitHub
 * annotation, or into a JSON object. The line forms pass path and message through the helpers for
 * shown text, and the GitHub form then escapes the result for its command syntax. Nothing is kept
 * between calls.
 */
#include "finding_printer.h"

#include "shown_text.h"
#include "unified_diff.h"

namespace cli {

namespace {

const char *severityName(Severity severity)
{
    return severity == Severity::Error ? "error" : "warning";
}

// A workflow command's text with the characters that would end or split it escaped, as
// GitHub's toolkit escapes them; a property value also escapes its separators.
std::string escapedForGithub(const std::string &text, bool property)
{
    // Built in one pass, so the "%" of an escape is not escaped again: "50%:" as a property
    // becomes "50%25%3A".
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '%': escaped += "%25"; break;
        case '\r': escaped += "%0D"; break;
        case '\n': escaped += "%0A"; break;
        case ':': escaped += property ? "%3A" : ":"; break;
        case ',': escaped += property ? "%2C" : ","; break;
        default: escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::string findingLine(OutputFormat format, const std::string &path, const Finding &finding)
{
    const std::string line = std::to_string(finding.line);
    switch (format) {
    case OutputFormat::Gcc:
        return shownPath(path) + ":" + line + ":1: " + severityName(finding.severity) + ": "
               + shownText(finding.message) + " [" + finding.rule + "]\n";
    case OutputFormat::Github:
        return std::string("::") + severityName(finding.severity)
               + " file=" + escapedForGithub(shownText(cleanPath(path)), true) + ",line="
               + line + ",col=1,title=" + escapedForGithub(finding.rule, true)
               + "::" + escapedForGithub(shownText(finding.message), false) + "\n";
    case OutputFormat::Text:
    // Json and Sarif have no line form here and get the plain text line.
    case OutputFormat::Json:
    case OutputFormat::Sarif:
        break;
    }
    return shownPath(path) + ":" + line + ": " + shownText(finding.message) + "\n";
}

nlohmann::json findingJson(const Finding &finding)
{
    // The message goes in as it is, without shownText; the JSON library does its own escaping when
    // the object is written out.
    return {{"line", finding.line},
            {"column", 1},
            {"severity", severityName(finding.severity)},
            {"rule", finding.rule},
            {"message", finding.message}};
}

}  // namespace cli
