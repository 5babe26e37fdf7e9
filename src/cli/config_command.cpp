/*
 * Describes as text the settings that apply to one path, naming for each value whether it comes
 * from the settings file, the command line or a default. describeSettings looks up the settings
 * file once and builds the lines from it and the arguments; a null file means that none applies,
 * and each setting then falls back to its hint or default.
 */
#include "arguments.h"
#include "commands.h"
#include "git_tree.h"
#include "shown_text.h"
#include "team_settings.h"
#include "unit_discovery.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace cli {

namespace {

std::string joined(const std::vector<std::string> &items)
{
    std::string text;
    for (const std::string &item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

// Whether a run would leave out what git ignores: only where git can be asked.
std::string gitIgnoredUnits(const Arguments &arguments)
{
    if (arguments.noIgnore)
        return "searched (--no-ignore)";
    // Asking for the version is only a probe: the answer is dropped, and a GitError supplies the
    // reason shown for searching ignored units too.
    try {
        runGit({"--version"});
    } catch (const GitError &error) {
        return "searched (" + shownText(error.message) + ")";
    }
    return "skipped";
}

// For example, key "exclude", value "a, b" and source "command line" give "  exclude: a, b
// (command line)".
std::string line(const std::string &key, const std::string &value, const std::string &from)
{
    return "  " + key + ": " + shownText(value) + " (" + shownText(from) + ")\n";
}

}  // namespace

std::string describeSettings(const std::string &path, const Arguments &arguments,
                             quill::TeamSettings &settings)
{
    // With the error code, a path that cannot be examined does not throw here; it counts as no
    // folder and is looked up as a unit.
    std::error_code error;
    const quill::SettingsFile *file = fs::is_directory(path, error) ? settings.forFolder(path)
                                                             : settings.forUnit(path);
    const std::string fromFile = file ? file->path.string() : std::string();
    std::string text = shownPath(path) + "\n";
    text += "  settings file: " + (file ? shownText(fromFile) : std::string("none")) + "\n";

    // Serves only values from the settings file, since it names that file as their source; the
    // hint is printed when the value is absent.
    const auto field = [&](const char *key, const std::optional<std::string> &value,
                           const char *otherwise) {
        if (value)
            text += line(key, *value, fromFile);
        else
            text += "  " + std::string(key) + ": " + otherwise + "\n";
    };
    field("company", file ? file->company : std::nullopt, "not set (--company)");
    field("project", file ? file->project : std::nullopt, "not set (--project)");
    field("date_format", file ? file->dateFormat : std::nullopt,
          "not set (the pattern of the unit's newest entry, else yyyy-mm-dd)");
    field("encoding", file ? file->encoding : std::nullopt,
          "not set (8-bit units are read as windows-1252)");

    std::vector<std::string> extensions;
    // The first character, the dot of ".pas", is dropped for display. An extension must not be
    // empty, as substr(1) would throw.
    for (std::string extension : extensionsFor(file, {}))
        extensions.push_back(extension.substr(1));
    text += line("extensions", joined(extensions),
                 file && file->extensions ? fromFile : std::string("default"));
    // Extensions from the command line get a line of their own because each line names a single
    // source.
    if (!arguments.extraExtensions.empty())
        text += line("extensions", "+ " + joined(arguments.extraExtensions), "command line");

    if (file && !file->exclude.empty())
        text += line("exclude", joined(file->exclude), fromFile);
    if (!arguments.excludes.empty())
        text += line("exclude", joined(arguments.excludes), "command line");
    // Printed only when neither source gave a pattern, so it never stands beside an exclude line
    // from above.
    if ((!file || file->exclude.empty()) && arguments.excludes.empty())
        text += "  exclude: none\n";
    text += "  git-ignored units: " + gitIgnoredUnits(arguments) + "\n";
    return text;
}

}  // namespace cli
