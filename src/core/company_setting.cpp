#include "company_setting.h"

#include "editing_state.h"
#include "ini_file.h"
#include "platform.h"
#include "utf8_text.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace quill {

namespace {

constexpr std::string_view settingsExtension = ".INI";
constexpr std::string_view settingsSection = "Init";
constexpr std::string_view companyKey = "Company";
constexpr std::size_t longestCompany = 2047;
constexpr std::string_view userSettingsFolder = "Quillmark";

void createMissingFolders(const std::filesystem::path &folder)
{
    // Folders that exist are passed; a folder that could not be made shows as the write's own
    // refusal, which names the settings file.
    std::filesystem::path partial;
    for (const auto &part : folder) {
        partial /= part;
        platform::createFolder(partial.string());
    }
}

// The stored value cut after 2047 bytes, as the settings were always read; a value in UTF-8 is
// cut before the character that would be split, so that the field never shows half of one.
std::string cutCompany(std::string value)
{
    if (value.size() <= longestCompany)
        return value;
    std::size_t cut = longestCompany;
    if (isValidUtf8(value)) {
        while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
            --cut;
    }
    value.resize(cut);
    return value;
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
    return platform::programPath();
}

std::string userConfigFolder()
{
    return platform::userConfigFolder();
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
    // An installed program never gets a file beside itself, not even from root (who may write
    // anywhere, and whose file would outlive the package). Installed: its folder is one of the
    // system's program folders, or one the user may not write.
    const std::string beside = settingsPathFor(executablePath);
    const std::filesystem::path folder = std::filesystem::path(beside).parent_path();
    const std::string folderText = folder.lexically_normal().string() + "/";
    constexpr std::string_view systemFolders[] = {"/usr/", "/opt/", "/bin/", "/sbin/", "/snap/"};
    const bool installed =
        std::any_of(std::begin(systemFolders), std::end(systemFolders),
                    [&](std::string_view system) { return folderText.starts_with(system); })
        || !platform::mayCreateFilesIn(folder.empty() ? "." : folder.string());
    if (!installed)
        return beside;
    const std::string user = userSettingsPathFor(executablePath);
    return user.empty() ? beside : user;
}

std::string companySettingsPath()
{
    return settingsPathChosenFor(runningExecutablePath());
}

void loadCompany(EditingState &state, const std::string &settingsPath)
{
    std::string stored = readIniValue(settingsPath, settingsSection, companyKey);
    // The value is a C string to the program that wrote it: a NUL ends it, and it must never
    // reach a unit.
    stored.resize(std::min(stored.find('\0'), stored.size()));
    state.company = cutCompany(std::move(stored));
}

void saveCompany(const EditingState &state, const std::string &settingsPath)
{
    createMissingFolders(std::filesystem::path(settingsPath).parent_path());
    writeIniValue(settingsPath, settingsSection, companyKey, state.company);
}

}  // namespace quill
