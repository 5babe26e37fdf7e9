/*
 * Finds the settings file that applies to a folder or unit by walking up from it to the root.
 * forUnit and forFolder reduce their argument to an absolute folder, and find climbs from there,
 * remembering the answer for each folder it passes. A file found is read once by readSettings,
 * which also prints its warnings to standard error.
 */
#include "team_settings.h"

#include "ini_file.h"
#include "settings_lint.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace cli {

namespace {

// What readIniValue gives for a key the file lacks: no value can hold a line break.
constexpr std::string_view missing = "\n";

std::optional<std::string> valueOf(const fs::path &path, std::string_view key)
{
    std::string value = quill::readIniValue(path.string(), settingsSection, key, missing);
    if (value == missing)
        return std::nullopt;
    return value;
}

// A key the file lacks leaves its field as SettingsFile initialises it. The text is read a second
// time as a whole, because settingsWarnings judges the raw file rather than single values.
std::unique_ptr<SettingsFile> readSettings(const fs::path &path)
{
    auto file = std::make_unique<SettingsFile>();
    file->path = path;
    file->folder = path.parent_path();
    file->company = valueOf(path, "company");
    file->project = valueOf(path, "project");
    file->dateFormat = valueOf(path, "date_format");
    if (const auto extensions = valueOf(path, "extensions"))
        file->extensions = splitList(*extensions);
    if (const auto exclude = valueOf(path, "exclude"))
        file->exclude = splitList(*exclude);
    std::ifstream stream(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(stream), {}};
    for (const std::string &warning : settingsWarnings(path, text))
        std::fprintf(stderr, "quillmark-cli: %s\n", warning.c_str());
    return file;
}

}  // namespace

// Blanks around items are trimmed and empty items dropped: "pas, ,inc," gives "pas" and "inc".
std::vector<std::string> splitList(const std::string &text)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(start, end - start);
        const auto first = item.find_first_not_of(" \t");
        const auto last = item.find_last_not_of(" \t");
        if (first != std::string::npos)
            items.push_back(item.substr(first, last - first + 1));
        start = end + 1;
    }
    return items;
}

// The path must be absolute, as the climb in find would otherwise stop at the first part of a
// relative one. Normalising is by text alone and does not resolve symbolic links.
const SettingsFile *TeamSettings::forFolder(const fs::path &folder)
{
    std::error_code error;
    fs::path absolute = fs::absolute(folder, error).lexically_normal();
    if (error)
        return nullptr;
    // The second condition spares the root, which has no file name either but no parent to go to.
    if (!absolute.has_filename() && absolute.has_relative_path())
        absolute = absolute.parent_path();  // "a/b/" as "a/b"
    return find(absolute);
}

const SettingsFile *TeamSettings::forUnit(const std::string &path)
{
    const fs::path unit(path);
    return forFolder(unit.has_parent_path() ? unit.parent_path() : fs::path("."));
}

// The nearest file wins outright; settings further up are not merged in.
const SettingsFile *TeamSettings::find(const fs::path &folder)
{
    if (const auto known = byFolder_.find(folder); known != byFolder_.end())
        return known->second;
    const SettingsFile *found = nullptr;
    std::error_code error;
    const fs::path candidate = folder / settingsFileName;
    if (fs::is_regular_file(candidate, error)) {
        // Each SettingsFile is held by pointer, so the addresses handed out and cached stay valid
        // while files_ grows.
        files_.push_back(readSettings(candidate));
        found = files_.back().get();
    } else if (folder.has_relative_path()) {
        found = find(folder.parent_path());
    }
    // A null answer is kept too, so folders without settings are not searched again. A settings
    // file that appears or changes after its folder was looked up goes unnoticed by this object.
    byFolder_.emplace(folder, found);
    return found;
}

}  // namespace cli
