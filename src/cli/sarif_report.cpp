/*
 * Builds the SARIF log from one table and one document: rules::all becomes the list of rules, then
 * each finding becomes a result that refers to its rule by position in that table. Paths below the
 * current folder are written relative to a base id, which the run maps to that folder; others
 * become whole file URIs. A missing key or a value of the wrong type in the input makes the JSON
 * library throw.
 */
#include "sarif_report.h"

#include "finding_rules.h"
#include "unified_diff.h"

#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace cli {

namespace {

constexpr const char *schema = "https://json.schemastore.org/sarif-2.1.0.json";
constexpr const char *sourceRoot = "%SRCROOT%";

// A path as the path part of a URI: letters, digits, "-._~/" as they are, every other byte
// (a blank, "%", "#", a byte of a letter beyond ASCII) percent-encoded. Windows's separators
// become slashes.
std::string uriPath(std::string_view path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // isalnum depends on the locale and may accept bytes from 0x80 up, so those are ruled out
        // separately.
        if (std::isalnum(byte) != 0 && byte < 0x80) {
            uri += c;
        } else if (c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            uri += c;
        } else if (c == '\\') {
            uri += '/';
        } else {
            // A blank, 0x20, gives hex[2] and hex[0]: "%20".
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 15];
        }
    }
    return uri;
}

std::string folderUri(const fs::path &folder)
{
    std::string path = folder.generic_string();
    if (!path.starts_with('/'))
        path.insert(0, "/");  // C:/src as /C:/src
    if (!path.ends_with('/'))
        path += '/';
    return "file://" + uriPath(path);
}

nlohmann::json artifactLocation(const std::string &unitPath)
{
    // Code scanning places a result by its path below the top of the tree: a unit outside the
    // current folder is named whole.
    const std::string path = cleanPath(unitPath);
    if (fs::path(path).is_absolute() || path.starts_with("../")) {
        const fs::path whole = fs::absolute(path).lexically_normal();
        return {{"uri", folderUri(whole.parent_path()) + uriPath(whole.filename().string())}};
    }
    return {{"uri", uriPath(path)}, {"uriBaseId", sourceRoot}};
}

// In these brace lists, pairs that begin with a string make an object; the extra braces around
// physicalLocation make locations an array of one.
nlohmann::json result(const nlohmann::json &location, const std::string &rule, int ruleIndex,
                      const std::string &level, const std::string &message, long line)
{
    return {{"ruleId", rule},
            {"ruleIndex", ruleIndex},
            {"level", level},
            {"message", {{"text", message}}},
            {"locations",
             {{{"physicalLocation",
                {{"artifactLocation", location},
                 {"region", {{"startLine", line}, {"startColumn", 1}}}}}}}}};
}

// The position has to match the order in which sarifLog lists the rules. An id not in the table
// gives -1, which SARIF takes as no index.
int indexOf(const std::string &rule)
{
    int index = 0;
    for (const rules::RuleText &text : rules::all) {
        if (rule == text.id)
            return index;
        ++index;
    }
    return -1;
}

}  // namespace

nlohmann::json sarifLog(const nlohmann::json &units)
{
    nlohmann::json rulesJson = nlohmann::json::array();
    for (const rules::RuleText &rule : rules::all) {
        rulesJson.push_back({{"id", rule.id},
                             {"shortDescription", {{"text", rule.summary}}},
                             {"help", {{"text", rule.help}}},
                             {"defaultConfiguration",
                              {{"level", rule.error ? "error" : "warning"}}}});
    }

    nlohmann::json results = nlohmann::json::array();
    for (const nlohmann::json &unit : units) {
        const nlohmann::json location = artifactLocation(unit.at("path").get<std::string>());
        for (const nlohmann::json &finding : unit.at("findings")) {
            const std::string rule = finding.at("rule");
            results.push_back(result(location, rule, indexOf(rule), finding.at("severity"),
                                     finding.at("message"), finding.at("line")));
        }
        if (unit.at("error").is_string()) {
            results.push_back(result(location, rules::unreadable, indexOf(rules::unreadable),
                                     "error",
                                     "cannot be read: " + unit.at("error").get<std::string>(),
                                     1));
        }
    }

    std::error_code error;
    const fs::path current = fs::current_path(error);
    nlohmann::json run = {
        {"tool",
         {{"driver",
           {{"name", "quillmark-cli"},
            {"version", QUILLMARK_VERSION},
            {"rules", rulesJson}}}}},
        {"columnKind", "unicodeCodePoints"},
        {"results", results}};
    // If the current folder cannot be found out, the base id stays unmapped and the log is still
    // made.
    if (!error)
        run["originalUriBaseIds"] = {{sourceRoot, {{"uri", folderUri(current)}}}};
    return {{"$schema", schema}, {"version", "2.1.0"}, {"runs", {run}}};
}

}  // namespace cli
