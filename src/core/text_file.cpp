#include "text_file.h"

#include "large_buffer.h"
#include "quill_error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/openat2.h>
#include <optional>
#include <utility>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace quill {

namespace {

constexpr char ctrlZ = 0x1A;
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Closes a file descriptor on every path out of a function.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

[[noreturn]] void throwNotRegular()
{
    throw QuillError("This is not a regular file (a pipe, a device or a socket): "
                     "it is not a Pascal text unit");
}

[[noreturn]] void throwReplacedByLink(const std::string &path)
{
    throw QuillError(path + " was replaced by a symbolic link since it was opened: "
                            "nothing was written. Open it again.");
}

bool isNeitherFileNorFolder(const struct stat &status)
{
    return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

bool isSameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens `path` relative to `folder` without passing through any symbolic link, be it the last
// component or a folder on the way. Where the kernel has no openat2 (before Linux 5.6), only
// the last component is guarded.
int openWithoutLinks(int folder, const char *path, int flags)
{
    open_how how {};
    how.flags = std::uint64_t(flags);
    how.resolve = RESOLVE_NO_SYMLINKS;
    for (;;) {
        const long fd = ::syscall(SYS_openat2, folder, path, &how, sizeof how);
        if (fd >= 0)
            return int(fd);
        if (errno == ENOSYS)
            return ::openat(folder, path, flags | O_NOFOLLOW);
        if (errno != EINTR && errno != EAGAIN)
            return -1;
    }
}

// Refuses a pipe, device or socket by its name alone, so that the common case never even opens
// one: opening a device can have effects of its own (a tape rewinds, a modem line drops).
void refuseByName(const std::string &path, Links links)
{
    struct stat status {};
    const int found = links == Links::refuse ? ::lstat(path.c_str(), &status)
                                             : ::stat(path.c_str(), &status);
    if (found != 0)
        return;  // the open that follows reports the failure
    if (S_ISLNK(status.st_mode))
        throwReplacedByLink(path);
    if (isNeitherFileNorFolder(status))
        throwNotRegular();
}

int openForReading(const std::string &path, Links links)
{
    // Non-blocking, so that a pipe that took the file's place after refuseByName cannot hold the
    // window: the open returns at once and the fstat that follows refuses it.
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = links == Links::refuse ? openWithoutLinks(AT_FDCWD, path.c_str(), flags)
                                          : ::open(path.c_str(), flags);
    if (fd >= 0)
        return fd;
    const int error = errno;
    if (error == ELOOP && links == Links::refuse)
        throwReplacedByLink(path);
    // A socket cannot be opened at all (ENXIO); only its status tells what it is.
    struct stat status {};
    if ((error == ENXIO || error == ENODEV) && ::stat(path.c_str(), &status) == 0
        && isNeitherFileNorFolder(status))
        throwNotRegular();
    throwIoError(error);
}

std::string realPathOf(const std::string &path)
{
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// The path of the file open at `fd`, taken from the file itself where /proc tells it, so that
// a rename of the path between the open and this call cannot send it elsewhere.
std::string resolvedPathOf(int fd, const struct stat &status, const std::string &given)
{
    const auto isTheFile = [&status](const std::string &candidate) {
        struct stat found {};
        return !candidate.empty() && ::stat(candidate.c_str(), &found) == 0
               && isSameFile(found, status);
    };
    char link[PATH_MAX];
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(procPath.c_str(), link, sizeof link);
    if (length > 0 && std::size_t(length) < sizeof link && link[0] == '/') {
        // The kernel marks a file removed meanwhile so; only then is the name worth a look.
        const std::string found(link, std::size_t(length));
        if (!found.ends_with(" (deleted)") || isTheFile(found))
            return found;
    }
    const std::string real = realPathOf(given);
    if (!real.empty())
        return real;
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(given, ignored);
    return absolute.empty() ? given : absolute.string();
}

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

void FileSnapshot::Release::operator()(char *bytes) const
{
    if (mappedLength > 0)
        ::munmap(bytes, mappedLength);
    else
        delete[] bytes;
}

// A large file is read into memory asked for huge pages: every fresh 4 KiB page costs a fault
// on its first touch, which made reading a large unit whole take twice as long as reading it
// through a small buffer. Where the system gives no huge pages this is plain memory.
FileSnapshot::Memory FileSnapshot::allocate(std::size_t capacity)
{
    constexpr std::size_t hugePage = 2 * 1024 * 1024;
    if (capacity >= hugePage) {
        const std::size_t length = (capacity + hugePage - 1) / hugePage * hugePage;
        void *bytes = ::mmap(nullptr, length, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (bytes != MAP_FAILED) {
            ::madvise(bytes, length, MADV_HUGEPAGE);
            return Memory(static_cast<char *>(bytes), Release{length});
        }
    }
    return Memory(new char[capacity], Release{0});
}

namespace {

// Opens a regular file for reading and takes its status; refuses anything else with the texts
// FileSnapshot names.
int openRegularFile(const std::string &path, Links links, struct stat &status)
{
    refuseByName(path, links);
    Descriptor file(openForReading(path, links));
    if (::fstat(file.get(), &status) != 0)
        throwIoError(errno);
    if (S_ISDIR(status.st_mode))
        throwIoError(EISDIR);
    if (!S_ISREG(status.st_mode))
        throwNotRegular();
    return file.release();
}

// Reads into `buffer` until it is full or the file ends; the bytes read.
std::size_t readUpTo(int fd, char *buffer, std::size_t length)
{
    std::size_t got = 0;
    while (got < length) {
        const ssize_t read = ::read(fd, buffer + got, length - got);
        if (read > 0)
            got += std::size_t(read);
        else if (read == 0)
            break;
        else if (errno != EINTR)
            throwIoError(errno);
    }
    return got;
}

}  // namespace

FileStart::FileStart(const std::string &path, std::size_t keptBytes)
{
    struct stat status {};
    Descriptor file(openRegularFile(path, Links::follow, status));
    // The whole file when it fits, with a byte more so that the read finds its end.
    const std::size_t wanted = std::min(std::size_t(status.st_size) + 1, keptBytes);
    reserveLarge(start_, wanted);
    start_.resize(wanted);
    start_.resize(readUpTo(file.get(), start_.data(), wanted));
    whole_ = start_.size() < wanted;
    resolvedPath_ = resolvedPathOf(file.get(), status, path);
    file_ = file.release();
}

FileStart::~FileStart()
{
    ::close(file_);
}

bool FileStart::restHoldsNulOrCtrlZ()
{
    if (whole_)
        return false;
    // A piece at a time into one small buffer: only looked at, never kept.
    std::string piece(restPieceBytes, '\0');
    for (;;) {
        const std::size_t got = readUpTo(file_, piece.data(), piece.size());
        const std::string_view read(piece.data(), got);
        if (read.find('\0') != std::string_view::npos
            || read.find(ctrlZ) != std::string_view::npos)
            return true;
        if (got < piece.size())
            return false;
    }
}

FileSnapshot::FileSnapshot(const std::string &path, Links links)
{
    const Descriptor file(openRegularFile(path, links, status_));

    // One byte more than the file's size, so that the read that finds the end needs no second
    // buffer; a file that grew meanwhile is read to its new end all the same.
    std::size_t capacity = std::size_t(status_.st_size) + 1;
    data_ = allocate(capacity);
    for (;;) {
        if (size_ == capacity) {
            Memory larger = allocate(capacity * 2);
            std::memcpy(larger.get(), data_.get(), size_);
            data_ = std::move(larger);
            capacity *= 2;
        }
        const std::size_t room = capacity - size_;
        const std::size_t got = readUpTo(file.get(), data_.get() + size_, room);
        size_ += got;
        if (got < room)
            break;
    }
    resolvedPath_ = resolvedPathOf(file.get(), status_, path);
}

LineReader::LineReader(std::string_view bytes) : bytes_(bytes)
{
    if (bytes_.starts_with(byteOrderMark)) {
        startedWithByteOrderMark_ = true;
        pos_ = byteOrderMark.size();
    }
    startsWithCtrlZ_ = bytes_.size() > pos_ + 1 && bytes_[pos_] == ctrlZ;
}

LineReader::LineReader(const std::string &path)
    : LineReader(std::make_unique<FileSnapshot>(path))
{
}

LineReader::LineReader(std::unique_ptr<FileSnapshot> snapshot) : LineReader(snapshot->bytes())
{
    snapshot_ = std::move(snapshot);
}

LineReader::~LineReader() = default;

void LineReader::noteNulBytes(const char *bytes, std::size_t length)
{
    if (!sawNulByte_ && length > 0 && std::memchr(bytes, '\0', length))
        sawNulByte_ = true;
}

void LineReader::skipRestOfPhysicalLine()
{
    const char *from = bytes_.data() + pos_;
    const std::size_t available = bytes_.size() - pos_;
    const auto *lf = static_cast<const char *>(std::memchr(from, '\n', available));
    noteNulBytes(from, lf ? std::size_t(lf - from) : available);
    pos_ = lf ? std::size_t(lf - bytes_.data()) + 1 : bytes_.size();
}

bool LineReader::next(std::string &line)
{
    line.clear();
    if (ended_ || pos_ == bytes_.size() || bytes_[pos_] == ctrlZ) {
        ended_ = true;
        return false;
    }
    const char *start = bytes_.data() + pos_;
    const std::size_t available = bytes_.size() - pos_;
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
    pos_ += lf ? segment + 1 : segment;
    return true;
}

void LineReader::skipToEnd()
{
    // Only a Ctrl-Z can end the input early, and only one that starts a line; one inside a line
    // drops the rest of that line. So look from Ctrl-Z to Ctrl-Z instead of from line to line.
    while (!ended_) {
        if (pos_ == bytes_.size()) {
            ended_ = true;
            break;
        }
        const char *start = bytes_.data() + pos_;
        const std::size_t available = bytes_.size() - pos_;
        const auto *z = static_cast<const char *>(std::memchr(start, ctrlZ, available));
        noteNulBytes(start, z ? std::size_t(z - start) : available);
        if (!z) {
            pos_ = bytes_.size();
        } else if (z == start || z[-1] == '\n') {
            // pos_ always stands at a line start here, so a mark right there starts one too.
            pos_ = std::size_t(z - bytes_.data());
            ended_ = true;
        } else {
            pos_ = std::size_t(z - bytes_.data());
            skipRestOfPhysicalLine();
        }
    }
}

void refuseNonTextFile(const LineReader &reader)
{
    if (reader.sawNulByte())
        throw QuillError("This file holds NUL bytes: it is not a Pascal text unit");
    if (reader.startsWithCtrlZ())
        throw QuillError("This file starts with a Ctrl-Z byte: it is not a Pascal text unit");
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

[[noreturn]] void throwChangedMeanwhile(const std::string &path)
{
    throw QuillError(path + " was changed by another program during the save: "
                            "nothing was written. Save it again.");
}

// The same file with the same bytes as far as its status tells: a program that wrote to it or
// put another file in its place changed its size, its modification time or its identity.
bool isUnchanged(const struct stat &now, const struct stat &then)
{
    return isSameFile(now, then) && now.st_size == then.st_size
           && now.st_mtim.tv_sec == then.st_mtim.tv_sec
           && now.st_mtim.tv_nsec == then.st_mtim.tv_nsec;
}

// Where the bytes have to go: through symbolic links to the file itself, or the path as given
// when there is no such file yet.
std::string resolvedTarget(const std::string &path)
{
    const std::string real = realPathOf(path);
    return real.empty() ? path : real;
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

// Large writes go out a mebibyte at a time: handed a whole unit of tens of megabytes in one
// call, the kernel takes several times as long to copy it into its cache.
constexpr std::size_t writeChunkBytes = std::size_t(1) << 20;

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written =
            ::write(fd, bytes.data(), std::min(bytes.size(), writeChunkBytes));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

bool writeAllAt(int fd, std::string_view bytes, off_t offset)
{
    while (!bytes.empty()) {
        const ssize_t written =
            ::pwrite(fd, bytes.data(), std::min(bytes.size(), writeChunkBytes), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(std::size_t(written));
        offset += written;
    }
    return true;
}

std::string randomName()
{
    static constexpr std::string_view letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char noise[6] {};
    if (::getrandom(noise, sizeof noise, GRND_NONBLOCK) != ssize_t(sizeof noise)) {
        // Only uniqueness matters here; O_EXCL settles any clash.
        auto seed = std::uint64_t(std::time(nullptr)) ^ std::uint64_t(::getpid()) << 20
                    ^ std::uint64_t(std::clock());
        for (auto &byte : noise) {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            byte = static_cast<unsigned char>(seed >> 56);
        }
    }
    std::string name = ".quillmark-";
    for (const unsigned char byte : noise)
        name += letters[byte % letters.size()];
    return name;
}

// The folder a file is replaced in. Every later step names files relative to it, so that a
// folder on the way swapped for another meanwhile cannot send the new file elsewhere.
int openFolder(const std::string &folder, bool withoutLinks)
{
    for (const int kind : {O_RDONLY, O_PATH}) {
        // A folder that may be written but not listed still takes a new file; it cannot be
        // flushed by a descriptor that only names it, which syncFolder forgives.
        const int flags = kind | O_DIRECTORY | O_CLOEXEC;
        const int fd = withoutLinks ? openWithoutLinks(AT_FDCWD, folder.c_str(), flags)
                                    : ::open(folder.c_str(), flags);
        if (fd >= 0 || errno != EACCES)
            return fd;
    }
    return -1;
}

// A new file beside the one to replace, removed again unless it was renamed into place.
class ReplacementFile {
public:
    explicit ReplacementFile(int folder) : folder_(folder)
    {
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            name_ = randomName();
            fd_ = ::openat(folder_, name_.c_str(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
        created_ = fd_ >= 0;
    }
    ~ReplacementFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (created_ && !renamed_)
            ::unlinkat(folder_, name_.c_str(), 0);
    }
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    bool created() const { return created_; }
    int fd() const { return fd_; }

    // Closing can be the first moment a delayed write error shows.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    bool renameOver(const std::string &name)
    {
        renamed_ = ::renameat(folder_, name_.c_str(), folder_, name.c_str()) == 0;
        return renamed_;
    }

private:
    int folder_;
    std::string name_;
    int fd_ = -1;
    bool created_ = false;
    bool renamed_ = false;
};

// The names of a file's extended attributes, NUL-separated; nullopt when they cannot be read.
std::optional<std::string> attributeNames(int fd)
{
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? std::optional<std::string>("") : std::nullopt;
        std::string names(std::size_t(size), '\0');
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.resize(std::size_t(got));
            return names;
        }
        if (errno != ERANGE)  // another program added one meanwhile: ask again
            return std::nullopt;
    }
}

std::optional<std::string> attributeValue(int fd, const char *name)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0)
            return std::nullopt;
        std::string value(std::size_t(size), '\0');
        const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(std::size_t(got));
            return value;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}

template <typename Action>
bool forEachName(const std::string &names, Action action)
{
    for (std::size_t start = 0; start < names.size();) {
        const std::size_t end = std::min(names.find('\0', start), names.size());
        if (end > start && !action(names.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

// Gives `to` exactly the extended attributes of `from`, POSIX ACLs (system.posix_acl_*) among
// them: the ones it has, and none that it lacks (a new file takes a folder's default ACL).
// False when one of them cannot be read or set.
bool copyAttributes(int from, int to)
{
    const std::optional<std::string> wanted = attributeNames(from);
    const std::optional<std::string> present = attributeNames(to);
    if (!wanted || !present)
        return false;
    const auto isWanted = [&wanted](const std::string &name) {
        return !forEachName(*wanted, [&name](const std::string &other) { return other != name; });
    };
    const bool extraRemoved = forEachName(*present, [&](const std::string &name) {
        return isWanted(name) || ::fremovexattr(to, name.c_str()) == 0;
    });
    return extraRemoved && forEachName(*wanted, [&](const std::string &name) {
        const std::optional<std::string> value = attributeValue(from, name.c_str());
        return value && ::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) == 0;
    });
}

// Gives the new file the old one's owner and group, as far as the system lets this user.
// False when they could not both be given.
bool copyOwner(int fd, const struct stat &old)
{
    return ::fchown(fd, old.st_uid, old.st_gid) == 0;
}

bool fallocateWhole(int fd, off_t size)
{
    for (;;) {
        if (::fallocate(fd, 0, 0, size) == 0)
            return true;
        if (errno == EOPNOTSUPP || errno == ENOSYS)
            return true;  // no way to claim the room first here; the writes still check
        if (errno != EINTR)
            return false;
    }
}

bool writeInPlace(int fd, std::initializer_list<std::string_view> parts, off_t newSize,
                  off_t oldSize)
{
    // Claiming the room first makes a full disk show before a byte of the file is overwritten.
    if (std::max(newSize, oldSize) > 0 && !fallocateWhole(fd, std::max(newSize, oldSize)))
        return false;
    off_t offset = 0;
    for (const std::string_view part : parts) {
        if (!writeAllAt(fd, part, offset))
            return false;
        offset += off_t(part.size());
    }
    return ::ftruncate(fd, newSize) == 0 && ::fsync(fd) == 0;
}

// Writes over the file itself, keeping its inode and so its hard links, owner and attributes.
// On a failure the old bytes go back, so that the file is never left cut.
void overwriteInPlace(int fd, std::initializer_list<std::string_view> parts,
                      std::string_view oldBytes)
{
    off_t newSize = 0;
    for (const std::string_view part : parts)
        newSize += off_t(part.size());
    if (writeInPlace(fd, parts, newSize, off_t(oldBytes.size())))
        return;
    [[maybe_unused]] const bool restored = writeAllAt(fd, oldBytes, 0)
                                           && ::ftruncate(fd, off_t(oldBytes.size())) == 0
                                           && ::fsync(fd) == 0;
    throwStreamWriteError();
}

// Makes the rename itself survive a crash; a folder that cannot be synced is no reason to fail.
void syncFolder(int folder)
{
    ::fsync(folder);
}

}  // namespace

void replaceFileContents(const std::string &path, std::string_view bytes,
                         const FileSnapshot *before)
{
    replaceFileContents(path, {bytes}, before);
}

void replaceFileContents(const std::string &path, std::initializer_list<std::string_view> parts,
                         const FileSnapshot *before)
{
    const std::filesystem::path target = before ? path : resolvedTarget(path);
    const std::string name = target.filename().string();
    const std::string folderPath = target.has_parent_path() ? target.parent_path().string() : ".";

    const Descriptor folder(openFolder(folderPath, before != nullptr));
    if (!folder) {
        if (before && errno == ELOOP)
            throwReplacedByLink(path);
        throwCannotCreate(path, errno);
    }

    // Renaming needs only the folder's permission: ask the file itself whether it may be
    // written, without truncating it, so that a read-only file stays read-only. Never through
    // a symbolic link: one standing here now was not there when the target was settled.
    struct stat old {};
    const Descriptor existing(::openat(folder.get(), name.c_str(),
                                       O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!existing) {
        const int error = errno;
        if (before && ::fstatat(folder.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISLNK(old.st_mode))
            throwReplacedByLink(path);
        if (before && error == ENOENT)
            throwChangedMeanwhile(path);
        if (error != ENOENT)
            throwCannotCreate(path, error);
    } else {
        if (::fstat(existing.get(), &old) != 0)
            throwCannotCreate(path, errno);
        // Devices and pipes cannot be replaced by a renamed file.
        if (!S_ISREG(old.st_mode))
            throwCannotCreate(path, EINVAL);
        if (before && !isUnchanged(old, before->status()))
            throwChangedMeanwhile(path);
    }

    ReplacementFile replacement(folder.get());
    if (!replacement.created())
        throwCannotCreate(path, errno);

    // A new file can carry neither the old one's other names nor an owner, group or attribute
    // this user may not give; with the old bytes at hand the file is written in place instead.
    bool inPlace = before && existing && old.st_nlink > 1;
    if (existing && !inPlace && !copyOwner(replacement.fd(), old)) {
        if (before) {
            inPlace = true;
        } else {
            // Only root may give a file away; keeping the group alone may still be allowed.
            [[maybe_unused]] const int groupKept =
                ::fchown(replacement.fd(), uid_t(-1), old.st_gid);
        }
    }
    if (existing && !inPlace && !copyAttributes(existing.get(), replacement.fd()) && before)
        inPlace = true;
    // After the attributes: an ACL set there also sets the permission bits.
    const mode_t mode = existing ? old.st_mode & 07777 : 0666 & ~currentUmask();
    if (!inPlace && ::fchmod(replacement.fd(), mode) != 0)
        throwCannotCreate(path, errno);

    for (const std::string_view part : parts) {
        if (!writeAll(replacement.fd(), part))
            throwStreamWriteError();
    }
    if (::fsync(replacement.fd()) != 0 || !replacement.close())
        throwStreamWriteError();

    if (inPlace) {
        // Looked at again: flushing the new file took time another program may have used.
        if (::fstat(existing.get(), &old) != 0 || !isUnchanged(old, before->status()))
            throwChangedMeanwhile(path);
        overwriteInPlace(existing.get(), parts, before->bytes());
        return;
    }
    if (!replacement.renameOver(name))
        throwCannotCreate(path, errno);
    syncFolder(folder.get());
}

bool endsLinesWithLfAlone(std::string_view bytes)
{
    return bytes.find('\n') != std::string_view::npos
           && bytes.find("\r\n") == std::string_view::npos;
}

}  // namespace quill
