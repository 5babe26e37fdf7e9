#include "company_setting.h"

#include "editing_state.h"
#include "ini_file.h"

#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

constexpr std::string_view settingsExtension = ".INI";
constexpr std::string_view settingsSection = "Init";
constexpr std::string_view companyKey = "Company";
constexpr std::size_t longestCompany = 2047;
constexpr std::string_view userSettingsFolder = "Quillmark";

bool isAbsolute(const char *path)
{
    return path && path[0] == '/';
}

std::string homeFolder()
{
    if (const char *home = std::getenv("HOME"); isAbsolute(home))
        return home;
    if (const passwd *user = ::getpwuid(::getuid()); user && isAbsolute(user->pw_dir))
        return user->pw_dir;
    return {};
}

// Effective ids, as the write itself uses them (access() would ask for the real ones, which
// differ in a set-user-ID program). Creating a file needs both write and search permission; a
// read-only file system answers no as well, even to root.
bool canCreateFilesIn(const std::filesystem::path &folder)
{
    const std::string name = folder.empty() ? std::string(".") : folder.string();
    return ::faccessat(AT_FDCWD, name.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

void createMissingFolders(const std::filesystem::path &folder)
{
    // Folders that exist answer EEXIST (or EACCES above a folder one may not search); a folder
    // that could not be made shows as the write's own refusal, which names the settings file.
    std::filesystem::path partial;
    for (const auto &part : folder) {
        partial /= part;
        ::mkdir(partial.c_str(), 0700);
    }
}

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

std::string userConfigFolder()
{
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); isAbsolute(config))
        return config;
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

std::string userSettingsPathFor(std::string_view executablePath)
{
    const std::string folder = userConfigFolder();
    if (folder.empty())
        return {};
    const auto fileName = std::filesystem::path(settingsPathFor(executablePath)).filename();
    return (std::filesystem::path(folder) / userSettingsFolder / fileName).string();
}

std::string settingsPathChosenFor(std::string_view executablePath)
{
    const std::string beside = settingsPathFor(executablePath);
    std::error_code ignored;
    const bool besideExists = std::filesystem::exists(std::filesystem::symlink_status(beside,
                                                                                      ignored));
    if (besideExists || canCreateFilesIn(std::filesystem::path(beside).parent_path()))
        return beside;
    const std::string user = userSettingsPathFor(executablePath);
    return user.empty() ? beside : user;
}

std::string companySettingsPath()
{
    return settingsPathChosenFor(runningExecutablePath());
}

void LoadCompany(EditingState &state, const std::string &settingsPath)
{
    const std::string stored = readIniValue(settingsPath, settingsSection, companyKey);
    state.edtComp = stored.substr(0, longestCompany);
}

void SaveCompany(const EditingState &state, const std::string &settingsPath)
{
    createMissingFolders(std::filesystem::path(settingsPath).parent_path());
    writeIniValue(settingsPath, settingsSection, companyKey, state.edtComp);
}

}  // namespace quill
