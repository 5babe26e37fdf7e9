#include "temp_file.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

namespace quill {

namespace {

constexpr std::string_view tempPrefix = ".quillmark-";
constexpr std::size_t randomLetters = 6;
// An earlier version's temporary file is written and renamed within moments of its last
// change; one unchanged for this long belongs to no running save.
constexpr std::time_t legacyStaleSeconds = 10 * 60;

std::string randomLettersText()
{
    static constexpr std::string_view letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char noise[randomLetters] {};
    if (!platform::randomBytes(noise, sizeof noise)) {
        // Only uniqueness matters here; the exclusive create settles any clash.
        auto seed = std::uint64_t(std::time(nullptr)) ^ std::uint64_t(platform::processId()) << 20
                    ^ std::uint64_t(std::clock());
        for (auto &byte : noise) {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            byte = static_cast<unsigned char>(seed >> 56);
        }
    }
    std::string text;
    for (const unsigned char byte : noise)
        text += letters[byte % letters.size()];
    return text;
}

bool isRandomPart(std::string_view text)
{
    if (text.size() != randomLetters)
        return false;
    for (const char letter : text) {
        if (!std::isalnum(static_cast<unsigned char>(letter)))
            return false;
    }
    return true;
}

// What a name of this program's temporary files tells: the process that made it, or 0 for a
// name of an earlier version; nullopt for a name that is no such file's.
std::optional<long> tempFileMaker(std::string_view name)
{
    if (!name.starts_with(tempPrefix))
        return std::nullopt;
    name.remove_prefix(tempPrefix.size());
    if (isRandomPart(name))
        return 0;
    const auto dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || !isRandomPart(name.substr(dash + 1)))
        return std::nullopt;
    long maker = 0;
    const auto digits = name.substr(0, dash);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), maker);
    if (error != std::errc() || end != digits.data() + digits.size() || maker <= 0)
        return std::nullopt;
    return maker;
}

}  // namespace

TempFile::TempFile(platform::Folder folder) : folder_(std::move(folder))
{
    const std::string stem =
        std::string(tempPrefix) + std::to_string(platform::processId()) + "-";
    for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
        name_ = stem + randomLettersText();
        file_ = platform::createNewAt(folder_, name_, 0600);
        if (!file_ && platform::lastError().kind != platform::ErrorKind::exists)
            break;
    }
    created_ = bool(file_);
    // Held until the file is renamed or removed: a sweep in another process leaves it alone.
    if (created_)
        platform::tryLock(file_, true);
}

TempFile::~TempFile()
{
    discard();
}

bool TempFile::close()
{
    return platform::closeReportingErrors(file_);
}

bool TempFile::renameOver(const std::string &name)
{
    gone_ = platform::renameAt(folder_, name_, name);
    return gone_;
}

bool TempFile::renameUnlessTaken(const std::string &name)
{
    gone_ = platform::renameUnlessTaken(folder_, name_, name);
    return gone_;
}

bool TempFile::exchangeWith(const std::string &name)
{
    return platform::exchangeAt(folder_, name_, name);
}

void TempFile::discard()
{
    if (created_ && !gone_)
        platform::removeAt(folder_, name_);
    gone_ = true;
    file_.reset();
}

int sweepStaleTempFiles(const platform::Folder &folder)
{
    int removed = 0;
    for (const std::string &name : platform::namesIn(folder)) {
        const std::optional<long> maker = tempFileMaker(name);
        if (!maker)
            continue;
        // The file of a process that still runs is never stale, and is left unopened: a save
        // swaps its new file with the unit and then holds the old one under this name with a
        // lease, which any open breaks and which makes that save give up as if another program
        // had written to the unit.
        if (*maker != 0 && platform::processRuns(*maker))
            continue;
        // Opened, not followed: a link of that name is nobody's temporary file.
        const platform::Descriptor file = platform::openAt(folder, name, true);
        FileStatus status;
        if (!file || !platform::statOf(file, status))
            continue;
        // A save in progress holds the lock; while its file is made and not yet locked, the
        // process its name carries still runs.
        if (platform::tryLock(file, true) == platform::LockResult::heldElsewhere)
            continue;
        const bool stale = *maker != 0
                           || std::time(nullptr) - status.modified.seconds > legacyStaleSeconds;
        if (stale && platform::removeAt(folder, name))
            ++removed;
    }
    return removed;
}

int sweepStaleTempFilesIn(const std::string &path)
{
    const platform::Folder folder = platform::openFolder(path, true);
    return folder ? sweepStaleTempFiles(folder) : 0;
}

}  // namespace quill
