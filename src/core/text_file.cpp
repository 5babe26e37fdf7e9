#include "text_file.h"

#include "quill_error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

// Big enough that a read costs few system calls; small enough that the sanitizers serve it from
// their pools instead of mapping fresh pages for every reader, which cut fuzzing speed tenfold.
constexpr std::size_t bufferSize = 64 * 1024;
constexpr char ctrlZ = 0x1A;
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Appends `length` bytes to `line`, leaving out every CR among them.
void appendWithoutCr(std::string &line, const char *bytes, std::size_t length)
{
    while (length > 0) {
        const auto *cr = static_cast<const char *>(std::memchr(bytes, '\r', length));
        if (!cr) {
            line.append(bytes, length);
            return;
        }
        line.append(bytes, std::size_t(cr - bytes));
        length -= std::size_t(cr - bytes) + 1;
        bytes = cr + 1;
    }
}

}  // namespace

LineReader::LineReader(const std::string &path)
    // Not zero-filled: a short unit should not pay for clearing the whole buffer.
    : buffer_(std::make_unique_for_overwrite<char[]>(bufferSize))
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        throwIoError(errno);
    struct stat status {};
    if (::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode))
        sizeHint_ = std::size_t(status.st_size);

    // Fill until three bytes are there or the file ends, then look for the mark.
    while (end_ < byteOrderMark.size() && fill()) {
    }
    if (std::string_view(buffer_.get(), end_).starts_with(byteOrderMark)) {
        startedWithByteOrderMark_ = true;
        pos_ = byteOrderMark.size();
    }
}

LineReader::~LineReader()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Moves unread bytes to the front and reads more behind them; false at the end of the file.
bool LineReader::fill()
{
    if (pos_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.get() + end_, bufferSize - end_);
        if (got > 0) {
            end_ += std::size_t(got);
            return true;
        }
        if (got == 0)
            return false;
        if (errno != EINTR)
            throwIoError(errno);
    }
}

void LineReader::skipRestOfPhysicalLine()
{
    for (;;) {
        const auto *lf = static_cast<const char *>(
            std::memchr(buffer_.get() + pos_, '\n', end_ - pos_));
        const char *from = buffer_.get() + pos_;
        noteNulBytes(from, lf ? std::size_t(lf - from) : end_ - pos_);
        if (lf) {
            pos_ = std::size_t(lf - buffer_.get()) + 1;
            return;
        }
        pos_ = end_;
        if (!fill())
            return;
    }
}

void LineReader::noteNulBytes(const char *bytes, std::size_t length)
{
    if (!sawNulByte_ && length > 0 && std::memchr(bytes, '\0', length))
        sawNulByte_ = true;
}

void refuseBinaryFile(const LineReader &reader)
{
    if (reader.sawNulByte())
        throw QuillError("This file holds NUL bytes: it is not a Pascal text unit");
}

void LineReader::skipToEnd()
{
    if (ended_)
        return;
    // Only a Ctrl-Z can end the input early, and only one that starts a line; one inside a line
    // drops the rest of that line. So look from Ctrl-Z to Ctrl-Z instead of from line to line.
    bool atLineStart = true;
    for (;;) {
        if (pos_ == end_ && !fill()) {
            ended_ = true;
            return;
        }
        const char *start = buffer_.get() + pos_;
        const auto *z = static_cast<const char *>(std::memchr(start, ctrlZ, end_ - pos_));
        noteNulBytes(start, z ? std::size_t(z - start) : end_ - pos_);
        if (!z) {
            atLineStart = buffer_[end_ - 1] == '\n';
            pos_ = end_;
            continue;
        }
        const bool zStartsLine = z == start ? atLineStart : z[-1] == '\n';
        if (zStartsLine) {
            ended_ = true;
            return;
        }
        pos_ = std::size_t(z - buffer_.get());
        skipRestOfPhysicalLine();
        atLineStart = true;
    }
}

bool LineReader::next(std::string &line)
{
    line.clear();
    if (ended_)
        return false;

    bool atLineStart = true;
    for (;;) {
        if (pos_ == end_ && !fill()) {
            ended_ = true;
            return !atLineStart;
        }
        const char *start = buffer_.get() + pos_;
        if (atLineStart && *start == ctrlZ) {
            ended_ = true;
            return false;
        }
        atLineStart = false;

        const std::size_t available = end_ - pos_;
        const auto *lf = static_cast<const char *>(std::memchr(start, '\n', available));
        const std::size_t segment = lf ? std::size_t(lf - start) : available;
        const auto *z = static_cast<const char *>(std::memchr(start, ctrlZ, segment));
        noteNulBytes(start, z ? std::size_t(z - start) : segment);
        if (z) {
            appendWithoutCr(line, start, std::size_t(z - start));
            pos_ += std::size_t(z - start);
            skipRestOfPhysicalLine();
            return true;
        }
        appendWithoutCr(line, start, segment);
        if (lf) {
            pos_ += segment + 1;
            return true;
        }
        pos_ = end_;
    }
}

namespace {

[[noreturn]] void throwCannotCreate(const std::string &path, int errorNumber)
{
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(path, ignored);
    throw QuillError("Cannot create file \"" + (full.empty() ? path : full.string()) + "\". "
                     + systemErrorText(errorNumber));
}

[[noreturn]] void throwStreamWriteError()
{
    throw QuillError("Stream write error");
}

// Where the bytes have to go: through symbolic links to the file itself, or the path as given
// when there is no such file yet.
std::string resolvedTarget(const std::string &path)
{
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

// The process umask, read without changing it (umask() can only be read by setting it).
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Umask:"))
            return mode_t(std::stoul(line.substr(6), nullptr, 8));
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

// A new file beside the one to replace, removed again unless it was renamed into place.
class ReplacementFile {
public:
    explicit ReplacementFile(const std::string &target)
    {
        const std::filesystem::path folder = std::filesystem::path(target).parent_path();
        folder_ = folder.empty() ? "." : folder.string();
        path_ = folder_ + "/.quillmark-XXXXXX";
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
        created_ = fd_ >= 0;
    }
    ~ReplacementFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (created_ && !renamed_)
            ::unlink(path_.c_str());
    }
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    bool created() const { return created_; }
    int fd() const { return fd_; }
    const std::string &folder() const { return folder_; }

    // Closing can be the first moment a delayed write error shows.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    bool renameOver(const std::string &target)
    {
        renamed_ = ::rename(path_.c_str(), target.c_str()) == 0;
        return renamed_;
    }

private:
    std::string folder_;
    std::string path_;
    int fd_ = -1;
    bool created_ = false;
    bool renamed_ = false;
};

// Makes the rename itself survive a crash; a folder that cannot be synced is no reason to fail.
void syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void replaceFileContents(const std::string &path, std::string_view bytes)
{
    replaceFileContents(path, {bytes});
}

void replaceFileContents(const std::string &path, std::initializer_list<std::string_view> parts)
{
    const std::string target = resolvedTarget(path);

    // Renaming needs only the folder's permission: ask the file itself whether it may be
    // written, without truncating it, so that a read-only unit stays read-only.
    struct stat old {};
    bool exists = false;
    const int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (probe >= 0) {
        exists = ::fstat(probe, &old) == 0;
        ::close(probe);
        // Devices and pipes cannot be replaced by a renamed file.
        if (exists && !S_ISREG(old.st_mode))
            throwCannotCreate(path, EINVAL);
    } else if (errno != ENOENT) {
        throwCannotCreate(path, errno);
    }

    ReplacementFile replacement(target);
    if (!replacement.created())
        throwCannotCreate(path, errno);

    if (exists && ::fchown(replacement.fd(), old.st_uid, old.st_gid) != 0) {
        // Only root may give a file away; keeping the group alone may still be allowed.
        [[maybe_unused]] const int groupKept = ::fchown(replacement.fd(), uid_t(-1), old.st_gid);
    }
    const mode_t mode = exists ? old.st_mode & 07777 : 0666 & ~currentUmask();
    if (::fchmod(replacement.fd(), mode) != 0)
        throwCannotCreate(path, errno);

    for (const std::string_view part : parts) {
        if (!writeAll(replacement.fd(), part))
            throwStreamWriteError();
    }
    if (::fsync(replacement.fd()) != 0 || !replacement.close())
        throwStreamWriteError();

    if (!replacement.renameOver(target))
        throwCannotCreate(path, errno);
    syncFolder(replacement.folder());
}

}  // namespace quill
