#include "team_settings.h"

#include "ini_file.h"
#include "platform.h"
#include "quill_error.h"
#include "refusal_catalogue.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace quill {

namespace {

// What readIniValue gives for a key the file lacks: no value can hold a line break.
constexpr std::string_view missing = "\n";

std::optional<std::string> valueOf(const fs::path &path, std::string_view key)
{
    std::string value = readIniValue(path.string(), settingsSection, key, missing);
    if (value == missing)
        return std::nullopt;
    return value;
}

std::string lowerCase(std::string text)
{
    for (char &c : text)
        c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return text;
}

bool isPascalSourceExtension(std::string extension)
{
    if (extension.starts_with('.'))
        extension.erase(0, 1);
    return std::find(std::begin(pascalSourceExtensions), std::end(pascalSourceExtensions),
                     lowerCase(extension))
           != std::end(pascalSourceExtensions);
}

// A file that made adopt or entry write into anything but a Pascal source (a shell script, a
// build file) would break it: such a name is an error, never quietly left out.
void refuseOtherExtensions(const fs::path &path, const std::vector<std::string> &extensions)
{
    for (const std::string &extension : extensions) {
        if (!isPascalSourceExtension(extension)) {
            FailureFields fields;
            fields.path = path.string();
            fields.quoted = extension;
            throw QuillError(FailureKind::notPascalExtension, fields);
        }
    }
}

std::unique_ptr<SettingsFile> readSettings(const fs::path &path)
{
    auto file = std::make_unique<SettingsFile>();
    file->path = path;
    file->folder = path.parent_path();
    file->company = valueOf(path, "company");
    file->project = valueOf(path, "project");
    file->dateFormat = valueOf(path, "date_format");
    file->encoding = valueOf(path, "encoding");
    if (const auto extensions = valueOf(path, "extensions")) {
        file->extensions = splitList(*extensions);
        refuseOtherExtensions(path, *file->extensions);
    }
    if (const auto exclude = valueOf(path, "exclude"))
        file->exclude = splitList(*exclude);
    return file;
}

// Who else may have written the file or folder at `path`, or nobody.
std::optional<SettingsWriter> otherWriterOf(const fs::path &path)
{
    switch (platform::otherWritersOf(path.string())) {
    case platform::OtherWriters::none:
        return std::nullopt;
    case platform::OtherWriters::owner:
        return SettingsWriter::otherUser;
    case platform::OtherWriters::everybody:
        break;
    }
    return SettingsWriter::everybody;
}

}  // namespace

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

const SettingsFile *TeamSettings::forFolder(const fs::path &folder)
{
    std::error_code error;
    fs::path absolute = fs::absolute(folder, error).lexically_normal();
    if (error)
        return nullptr;
    if (!absolute.has_filename() && absolute.has_relative_path())
        absolute = absolute.parent_path();  // "a/b/" as "a/b"
    return find(absolute);
}

const SettingsFile *TeamSettings::forUnit(const std::string &path)
{
    const fs::path unit(path);
    return forFolder(unit.has_parent_path() ? unit.parent_path() : fs::path("."));
}

bool TeamSettings::trusted(const fs::path &file)
{
    // As git does with safe.directory: text another user could have put in the user's way is
    // not taken as the user's settings.
    std::string writableFolder;
    std::optional<SettingsWriter> writer = otherWriterOf(file);
    if (!writer) {
        writer = otherWriterOf(file.parent_path());
        if (writer)
            writableFolder = file.parent_path().string();
    }
    if (!writer)
        return true;
    warnings_.push_back(skippedSettingsWarning(file.string(), writableFolder, *writer));
    return false;
}

const SettingsFile *TeamSettings::find(const fs::path &folder)
{
    if (const auto known = byFolder_.find(folder); known != byFolder_.end())
        return known->second;
    const SettingsFile *found = nullptr;
    std::error_code error;
    const fs::path candidate = folder / settingsFileName;
    if (fs::is_regular_file(candidate, error) && trusted(candidate)) {
        files_.push_back(readSettings(candidate));
        found = files_.back().get();
    } else if (!fs::exists(folder / ".git", error) && folder.has_relative_path()) {
        // A work tree's settings are its own: the search ends at its top.
        found = find(folder.parent_path());
    }
    byFolder_.emplace(folder, found);
    return found;
}

}  // namespace quill
