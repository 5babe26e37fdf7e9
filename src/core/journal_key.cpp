/*
 * Keeps one 32-byte random key in a file under the user's configuration folder and hands it out as
 * raw bytes. The call for writing creates the folders and the key when they are missing, then
 * reads the key back from disk; the call for reading creates nothing and gives no reason when it
 * fails. Both go through readKey, so the same checks decide for both, and an unsound file is
 * refused, not replaced.
 */
#include "journal_key.h"

#include "company_setting.h"
#include "file_errors.h"
#include "platform.h"
#include "temp_file.h"

#include <cerrno>
#include <filesystem>

namespace quill {

namespace {

constexpr std::string_view keyFolder = "Quillmark";
constexpr std::string_view keyName = "journal-key";
constexpr std::size_t keyBytes = 32;

enum class KeyState { sound, missing, unsound };

// Reads the key from the open folder; a key that another user could have read or written is
// unsound, as is a file of the wrong kind or size.
KeyState readKey(const platform::Folder &folder, std::string &key)
{
    FileStatus status;
    // Only a not-found error counts as missing: after any other failure a key may exist, so none
    // is made.
    if (!platform::statAt(folder, std::string(keyName), status))
        return platform::lastError().kind == platform::ErrorKind::notFound ? KeyState::missing
                                                                            : KeyState::unsound;
    if (!status.isRegular() || status.size != std::int64_t(keyBytes)
        || !platform::isPrivate(status)
        || !platform::isThisUsersFile(folder, std::string(keyName), status))
        return KeyState::unsound;
    const platform::Descriptor file = platform::openAt(folder, std::string(keyName), false);
    // The key is overwritten from here on even if the read fails, so callers use it only when the
    // state is sound.
    key.assign(keyBytes, '\0');
    if (!file || !platform::readAllAt(file, key.data(), key.size(), 0))
        return KeyState::unsound;
    return KeyState::sound;
}

// A new key, written whole under a temporary name and then given the key's name unless
// another process gave it one first (then that key is the one).
bool makeKey(const platform::Folder &folder)
{
    unsigned char noise[keyBytes] {};
    if (!platform::randomBytes(noise, sizeof noise))
        return false;
    TempFile file(folder);
    if (!file.created())
        return false;
    const std::string_view bytes(reinterpret_cast<const char *>(noise), sizeof noise);
    // The bytes are flushed and the file closed before the rename, so the key's name never goes to
    // a half-written file.
    if (!platform::writeAll(file.file(), bytes) || !platform::syncFile(file.file()) || !file.close())
        return false;
    // Losing the race counts as success: the bytes made here are dropped and the caller reads the
    // other process's key.
    if (!file.renameUnlessTaken(std::string(keyName))
        && platform::lastError().kind != platform::ErrorKind::exists)
        return false;
    platform::syncFolder(folder);
    return true;
}

std::string keyFolderPath()
{
    const std::string config = userConfigFolder();
    if (config.empty())
        return {};
    return (std::filesystem::path(config) / keyFolder).string();
}

}  // namespace

std::string journalKeyPath()
{
    const std::string folder = keyFolderPath();
    return folder.empty() ? folder : (std::filesystem::path(folder) / keyName).string();
}

std::string journalKeyForWriting()
{
    const std::string folderPath = keyFolderPath();
    if (folderPath.empty())
        throwCannotCreate(std::string(keyName), ENOENT);
    const std::string path = journalKeyPath();
    std::filesystem::path partial;
    // Creates each level in turn, such as /home, /home/u, /home/u/.config; results go unchecked,
    // and a folder that could not be made shows when it is opened below.
    for (const auto &part : std::filesystem::path(folderPath)) {
        partial /= part;
        platform::createFolder(partial.string());
    }
    const platform::Folder folder = platform::openFolder(folderPath, false);
    if (!folder)
        throwCannotCreate(path, platform::lastError().number);
    std::string key;
    KeyState state = readKey(folder, key);
    if (state == KeyState::missing) {
        if (!makeKey(folder))
            throwCannotCreate(path, platform::lastError().number);
        state = readKey(folder, key);
    }
    // A key still missing after makeKey ends here too, with the same EACCES as an unsound one.
    if (state != KeyState::sound)
        throwCannotCreate(path, EACCES);
    return key;
}

std::optional<std::string> journalKeyForReading()
{
    const std::string folderPath = keyFolderPath();
    if (folderPath.empty())
        return std::nullopt;
    const platform::Folder folder = platform::openFolder(folderPath, false);
    std::string key;
    if (!folder || readKey(folder, key) != KeyState::sound)
        return std::nullopt;
    return key;
}

}  // namespace quill
