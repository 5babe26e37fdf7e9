#include "company_setting.h"

#include "editing_state.h"
#include "ini_file.h"

#include <unistd.h>

namespace quill {

namespace {

constexpr std::string_view settingsExtension = ".INI";
constexpr std::string_view settingsSection = "Init";
constexpr std::string_view companyKey = "Company";
constexpr std::size_t longestCompany = 2047;

}  // namespace

std::string settingsPathFor(std::string_view executablePath)
{
    std::string path(executablePath);
    const auto last = path.find_last_of(".\\:/");
    if (last != std::string::npos && path[last] == '.')
        path.erase(last);
    path += settingsExtension;
    return path;
}

std::string runningExecutablePath()
{
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return {};
        if (std::size_t(length) < path.size()) {
            path.resize(std::size_t(length));
            break;
        }
        path.resize(path.size() * 2);
    }
    // An executable replaced while it runs (a rebuild, an update) is still the same program.
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted))
        path.erase(path.size() - deleted.size());
    return path;
}

std::string companySettingsPath()
{
    return settingsPathFor(runningExecutablePath());
}

void LoadCompany(EditingState &state, const std::string &settingsPath)
{
    const std::string stored = readIniValue(settingsPath, settingsSection, companyKey);
    state.edtComp = stored.substr(0, longestCompany);
}

void SaveCompany(const EditingState &state, const std::string &settingsPath)
{
    writeIniValue(settingsPath, settingsSection, companyKey, state.edtComp);
}

}  // namespace quill
