/*
 * Keeps a short list of unit paths in numbered keys of the settings file. No copy stays in memory:
 * add and remove read the list through paths, change it and hand the whole of it to store, which
 * writes only the keys that differ.
 */
#include "recent_units.h"

#include "ini_file.h"
#include "quill_error.h"
#include "unit_path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace window_model {
namespace {

constexpr std::string_view recentSection = "Recent";

// Keys count from one: index 0 is "Unit1" and index 7 is "Unit8".
std::string keyFor(int index)
{
    return "Unit" + std::to_string(index + 1);
}

}  // namespace

RecentUnits::RecentUnits(std::function<std::string()> settingsPath)
    : settingsPath(std::move(settingsPath))
{
}

std::vector<std::string> RecentUnits::paths() const
{
    const std::string file = settingsPath();
    std::vector<std::string> paths;
    for (int index = 0; index < capacity; ++index) {
        std::string path = quill::readIniValue(file, recentSection, keyFor(index));
        // Empty keys are skipped and a repeated path keeps its first place: A, empty, B, A reads
        // as A, B.
        if (!path.empty() && std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(std::move(path));
    }
    return paths;
}

void RecentUnits::add(const std::string &path)
{
    // A value is one line of the file: a name with a line break in it cannot be kept.
    if (path.find_first_of("\r\n") != std::string::npos)
        return;
    std::vector<std::string> list = paths();
    // Erasing first moves a known path to the front instead of doubling it: adding C to A, B, C
    // gives C, A, B.
    std::erase(list, path);
    list.insert(list.begin(), path);
    if (list.size() > std::size_t(capacity))
        list.resize(capacity);
    store(list);
}

void RecentUnits::remove(const std::string &path)
{
    std::vector<std::string> list = paths();
    if (std::erase(list, path) > 0)
        store(list);
}

void RecentUnits::store(const std::vector<std::string> &paths) const
{
    const std::string file = settingsPath();
    if (file.empty())
        return;
    // The configuration folder may not exist before the first save; made as the company's
    // save makes it, readable by the user alone.
    const std::filesystem::path folder = pathOf(file).parent_path();
    std::error_code error;
    // Permissions are set only on a folder created just now, so an existing one keeps its own. The
    // error_code overloads report a failure without throwing, and the write is still tried.
    if (!folder.empty() && !std::filesystem::exists(folder, error)
        && std::filesystem::create_directories(folder, error))
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
    try {
        for (int index = 0; index < capacity; ++index) {
            // Keys past the end of the list are emptied, so after three units shrink to two,
            // "Unit3" does not bring an old path back.
            const std::string wanted = std::size_t(index) < paths.size() ? paths[index] : "";
            const std::string key = keyFor(index);
            if (quill::readIniValue(file, recentSection, key) != wanted)
                quill::writeIniValue(file, recentSection, key, wanted);
        }
    } catch (const quill::QuillError &) {
    }
}

}  // namespace window_model
