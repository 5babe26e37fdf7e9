#include "platform.h"
#include "system_path.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <linux/openat2.h>
#include <optional>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

extern char **environ;

namespace quill::platform {

SystemError lastError()
{
    const int number = errno;
    switch (number) {
    case ENOENT: return {ErrorKind::notFound, number};
    case EACCES:
    case EPERM: return {ErrorKind::accessDenied, number};
    case EEXIST: return {ErrorKind::exists, number};
    case ENOSPC: return {ErrorKind::noSpace, number};
    case EISDIR: return {ErrorKind::isFolder, number};
    case ENOTDIR: return {ErrorKind::notAFolder, number};
    case EMFILE:
    case ENFILE: return {ErrorKind::tooManyOpen, number};
    case ELOOP: return {ErrorKind::throughLink, number};
    default: return {ErrorKind::other, number};
    }
}

void Descriptor::reset()
{
    if (system_ != none)
        ::close(int(system_));
    system_ = none;
}

// A Descriptor holds a file descriptor.
struct SystemHandle {
    static int of(const Descriptor &file) { return int(file.system_); }
    static Descriptor owning(int fd)
    {
        Descriptor file;
        if (fd >= 0)
            file.system_ = fd;
        return file;
    }
    static int release(Descriptor &file) { return int(std::exchange(file.system_, Descriptor::none)); }
};

namespace {

int fdOf(const Descriptor &file)
{
    return SystemHandle::of(file);
}

int fdOf(const Folder &folder)
{
    return SystemHandle::of(folder.handle());
}

Descriptor owning(int fd)
{
    return SystemHandle::owning(fd);
}

bool isNeitherFileNorFolder(const struct stat &status)
{
    return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

FileKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::regular;
    if (S_ISDIR(mode))
        return FileKind::folder;
    if (S_ISLNK(mode))
        return FileKind::link;
    return FileKind::other;
}

FileTime timeOf(const struct timespec &time)
{
    return {std::int64_t(time.tv_sec), std::int64_t(time.tv_nsec)};
}

FileStatus statusOf(const struct stat &status)
{
    FileStatus result;
    result.identity = {std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
    result.kind = kindOf(status.st_mode);
    result.size = std::int64_t(status.st_size);
    result.modified = timeOf(status.st_mtim);
    result.changed = timeOf(status.st_ctim);
    result.linkCount = std::uint64_t(status.st_nlink);
    result.owner = std::uint32_t(status.st_uid);
    result.group = std::uint32_t(status.st_gid);
    result.permissions = std::uint32_t(status.st_mode & 07777);
    return result;
}

// The system's status turned into the core's; false, errno telling why, when there is none.
bool filled(int found, const struct stat &status, FileStatus &result)
{
    if (found != 0)
        return false;
    result = statusOf(status);
    return true;
}

bool isSameFile(const struct stat &a, const FileStatus &b)
{
    return FileIdentity{std::uint64_t(a.st_dev), std::uint64_t(a.st_ino)} == b.identity;
}

// Fails a call of this seam with `number` in errno, where lastError() finds it.
template <typename Result>
Result failWith(int number, Result result)
{
    errno = number;
    return result;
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
// What is refused, when something is.
std::optional<ErrorKind> refusedByName(const std::string &path, bool withoutLinks)
{
    struct stat status {};
    const int found = withoutLinks ? ::lstat(path.c_str(), &status)
                                   : ::stat(path.c_str(), &status);
    if (found != 0)
        return std::nullopt;  // the open that follows reports the failure
    if (S_ISLNK(status.st_mode))
        return ErrorKind::throughLink;
    if (isNeitherFileNorFolder(status))
        return ErrorKind::notRegular;
    return std::nullopt;
}


// How long an open waits for another save's lease on the file to go: a save holds one for the
// moments of its last check and rename; the kernel itself ends a lease after 45 seconds.
constexpr int leaseWaitMilliseconds = 10'000;

// Opens for reading, or for reading and writing; -1 with errno on a failure.
int openPath(const std::string &path, bool withoutLinks, bool forWriting)
{
    // Non-blocking, so that a pipe that took the file's place after refuseByName cannot hold the
    // window: the open returns at once and the fstat that follows refuses it.
    const int flags = (forWriting ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (int waited = 0;; ++waited) {
        const int fd = withoutLinks ? openWithoutLinks(AT_FDCWD, path.c_str(), flags)
                                    : ::open(path.c_str(), flags);
        // A regular file answers EWOULDBLOCK only while a lease on it is being broken.
        if (fd >= 0 || errno != EWOULDBLOCK || waited >= leaseWaitMilliseconds)
            return fd;
        ::usleep(1000);
    }
}

std::optional<ErrorKind> openFailureKind(const std::string &path, bool withoutLinks, int error)
{
    if (error == ELOOP && withoutLinks)
        return ErrorKind::throughLink;
    // A socket cannot be opened at all (ENXIO); only its status tells what it is.
    struct stat status {};
    if ((error == ENXIO || error == ENODEV) && ::stat(path.c_str(), &status) == 0
        && isNeitherFileNorFolder(status))
        return ErrorKind::notRegular;
    return std::nullopt;
}

// Errors of an open for writing after which an open for reading may still succeed.
bool mayStillBeRead(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY
           || error == EISDIR;
}

}  // namespace

OpenedFile openRegularFile(const std::string &path, bool withoutLinks, Access access)
{
    if (const std::optional<ErrorKind> refused = refusedByName(path, withoutLinks))
        return OpenedFile::failed(*refused, *refused == ErrorKind::throughLink ? ELOOP : ENXIO);
    bool forWriting = access == Access::readWriteWherePermitted;
    int fd = openPath(path, withoutLinks, forWriting);
    if (fd < 0 && forWriting && mayStillBeRead(errno)) {
        forWriting = false;
        fd = openPath(path, withoutLinks, false);
    }
    if (fd < 0) {
        const int error = errno;
        if (const std::optional<ErrorKind> kind = openFailureKind(path, withoutLinks, error))
            return OpenedFile::failed(*kind, error);
        const ErrorKind kind = lastError().kind;
        return OpenedFile::failed(kind == ErrorKind::throughLink ? ErrorKind::other : kind, error);
    }
    Descriptor file = owning(fd);
    struct stat found {};
    if (::fstat(fd, &found) != 0)
        return OpenedFile::failed(ErrorKind::other, errno);
    return OpenedFile::ifRegular(std::move(file), statusOf(found), forWriting);
}

std::int64_t readAt(const Descriptor &file, char *buffer, std::size_t length, std::int64_t offset)
{
    const int fd = fdOf(file);
    std::size_t got = 0;
    while (got < length) {
        const ssize_t read = ::pread(fd, buffer + got, length - got, off_t(offset) + off_t(got));
        if (read > 0)
            got += std::size_t(read);
        else if (read == 0)
            break;
        else if (errno != EINTR)
            return -1;
    }
    return std::int64_t(got);
}

std::pair<std::string, std::string> folderAndName(const std::string &path)
{
    const std::filesystem::path file(path);
    return {file.has_parent_path() ? file.parent_path().string() : ".",
            file.filename().string()};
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

std::string resolvedPathOf(const Descriptor &file, const FileStatus &status, const std::string &given)
{
    const int fd = fdOf(file);
    const auto isTheFile = [&status](const std::string &candidate) {
        struct stat found {};
        return !candidate.empty() && ::stat(candidate.c_str(), &found) == 0
               && isSameFile(found, status);
    };
    // Taken from the file itself where /proc tells it, so that a rename of the path between the
    // open and this call cannot send it elsewhere.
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

bool namesFile(const std::string &path, bool withoutLinks, const FileStatus &status)
{
    struct stat named {};
    const int found = withoutLinks ? ::lstat(path.c_str(), &named)
                                   : ::stat(path.c_str(), &named);
    return found == 0 && isSameFile(named, status);
}

void askForHugePages(char *bytes, std::size_t length)
{
    // Only the whole pages inside the range: the advice is given per page.
    const auto pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes);
    const std::uintptr_t first = (begin + pageSize - 1) / pageSize * pageSize;
    const std::uintptr_t last = (begin + length) / pageSize * pageSize;
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}

FileTime wallClockNow()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return timeOf(now);
}

std::tm localTime(std::time_t time)
{
    std::tm local {};
    ::localtime_r(&time, &local);
    return local;
}

Folder openFolder(const std::string &folder, bool withoutLinks)
{
    for (const int kind : {O_RDONLY, O_PATH}) {
        // A folder that may be written but not listed still takes a new file; it cannot be
        // flushed by a descriptor that only names it, which syncFolder forgives.
        const int flags = kind | O_DIRECTORY | O_CLOEXEC;
        const int fd = withoutLinks ? openWithoutLinks(AT_FDCWD, folder.c_str(), flags)
                                    : ::open(folder.c_str(), flags);
        if (fd >= 0)
            return Folder(owning(fd), folder);
        if (errno != EACCES)
            break;
    }
    return Folder();
}

std::vector<std::string> namesIn(const Folder &folder)
{
    std::vector<std::string> names;
    // fdopendir takes the descriptor over; the caller keeps its own.
    const int listed = ::openat(fdOf(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return names;
    DIR *entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return names;
    }
    while (const dirent *entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(entries);
    return names;
}

Descriptor openForWritingAt(const Folder &folder, const std::string &name)
{
    return owning(::openat(fdOf(folder), name.c_str(),
                           O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
}

Descriptor openAt(const Folder &folder, const std::string &name, bool forWriting)
{
    const int flags = (forWriting ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW
                      | O_CLOEXEC;
    Descriptor file = owning(::openat(fdOf(folder), name.c_str(), flags));
    struct stat status {};
    if (file && (::fstat(fdOf(file), &status) != 0 || !S_ISREG(status.st_mode)))
        return failWith(EINVAL, Descriptor());
    return file;
}

Descriptor createNewAt(const Folder &folder, const std::string &name,
                       std::uint32_t permissions)
{
    return owning(::openat(fdOf(folder), name.c_str(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(permissions)));
}

bool statOf(const Descriptor &file, FileStatus &status)
{
    const int fd = fdOf(file);
    struct stat found {};
    return filled(::fstat(fd, &found), found, status);
}

bool statPath(const std::string &path, FileStatus &status)
{
    struct stat found {};
    return filled(::stat(path.c_str(), &found), found, status);
}

bool statAt(const Folder &folder, const std::string &name, FileStatus &status)
{
    struct stat found {};
    return filled(::fstatat(fdOf(folder), name.c_str(), &found, AT_SYMLINK_NOFOLLOW), found,
                  status);
}

bool removeAt(const Folder &folder, const std::string &name)
{
    return ::unlinkat(fdOf(folder), name.c_str(), 0) == 0;
}

bool renameAt(const Folder &folder, const std::string &from, const std::string &to)
{
    return ::renameat(fdOf(folder), from.c_str(), fdOf(folder), to.c_str()) == 0;
}

bool renamesOverOpenFiles()
{
    return true;
}

void syncFolder(const Folder &folder)
{
    ::fsync(fdOf(folder));
}

namespace {

// Large writes go out a mebibyte at a time: handed a whole unit of tens of megabytes in one
// call, the kernel takes several times as long to copy it into its cache.
constexpr std::size_t writeChunkBytes = std::size_t(1) << 20;

}  // namespace

bool writeAll(const Descriptor &file, std::string_view bytes)
{
    const int fd = fdOf(file);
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

bool writeAllAt(const Descriptor &file, std::string_view bytes, std::int64_t offset)
{
    const int fd = fdOf(file);
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(),
                                         std::min(bytes.size(), writeChunkBytes), off_t(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(std::size_t(written));
        offset += written;
    }
    return true;
}

bool claimRoom(const Descriptor &file, std::int64_t size)
{
    const int fd = fdOf(file);
    if (size <= 0)
        return true;
    for (;;) {
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) == 0)
            return true;
        if (errno == EOPNOTSUPP || errno == ENOSYS)
            return true;  // no way to claim the room first here; the writes still check
        if (errno != EINTR)
            return false;
    }
}

bool truncateTo(const Descriptor &file, std::int64_t size)
{
    const int fd = fdOf(file);
    return ::ftruncate(fd, off_t(size)) == 0;
}

bool syncFile(const Descriptor &file)
{
    const int fd = fdOf(file);
    return ::fsync(fd) == 0;
}

bool syncFileSystemOf(const Folder &folder)
{
    // syncfs reports the write errors of the whole file system since `folder` was opened.
    return ::syncfs(fdOf(folder)) == 0;
}

std::size_t openFileLimit()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1024;
    return std::size_t(limit.rlim_cur);
}

bool closeReportingErrors(Descriptor &file)
{
    return ::close(SystemHandle::release(file)) == 0;
}

namespace {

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

}  // namespace

bool copyAttributes(const Descriptor &fromFile, const Descriptor &toFile)
{
    const int from = fdOf(fromFile);
    const int to = fdOf(toFile);
    const std::optional<std::string> wanted = attributeNames(from);
    const std::optional<std::string> present = attributeNames(to);
    if (!wanted || !present)
        return false;
    const auto isWanted = [&wanted](const std::string &name) {
        return !forEachName(*wanted, [&name](const std::string &other) { return other != name; });
    };
    // A new file takes a folder's default ACL: what the old file lacks goes.
    const bool extraRemoved = forEachName(*present, [&](const std::string &name) {
        return isWanted(name) || ::fremovexattr(to, name.c_str()) == 0;
    });
    return extraRemoved && forEachName(*wanted, [&](const std::string &name) {
        const std::optional<std::string> value = attributeValue(from, name.c_str());
        return value && ::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) == 0;
    });
}

bool copyOwner(const Descriptor &file, const FileStatus &old)
{
    const int fd = fdOf(file);
    return ::fchown(fd, uid_t(old.owner), gid_t(old.group)) == 0;
}

void keepGroup(const Descriptor &file, const FileStatus &old)
{
    const int fd = fdOf(file);
    // Only root may give a file away; keeping the group alone may still be allowed.
    [[maybe_unused]] const int kept = ::fchown(fd, uid_t(-1), gid_t(old.group));
}

bool setMode(const Descriptor &file, std::uint32_t permissions)
{
    const int fd = fdOf(file);
    return ::fchmod(fd, mode_t(permissions)) == 0;
}

std::uint32_t currentUmask()
{
    // umask() can only be read by setting it, which another thread would see meanwhile.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Umask:"))
            return std::uint32_t(std::stoul(line.substr(6), nullptr, 8));
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return std::uint32_t(mask);
}

LockResult tryLock(const Descriptor &file, bool exclusive)
{
    const int fd = fdOf(file);
    // Open file description locks: held by the open file, so that two threads of one process
    // (the command line saves several units at once) exclude each other as two processes do,
    // and closing another descriptor of the same file does not let the lock go.
    struct flock lock {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return LockResult::taken;
        if (errno == EAGAIN || errno == EACCES)
            return LockResult::heldElsewhere;
        if (errno != EINTR)
            return LockResult::unsupported;
    }
}

LeaseResult takeWriteLease(const Descriptor &file)
{
    const int fd = fdOf(file);
    // The break is told by a signal to the lease's owner, which lease_setup makes this process:
    // first a signal whose default is to be ignored, then no owner at all, so that a break
    // never ends the program. leaseUnbroken asks the lease itself.
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0)
        return LeaseResult::unavailable;
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0)
        return errno == EAGAIN ? LeaseResult::openElsewhere : LeaseResult::unavailable;
    ::fcntl(fd, F_SETOWN, 0);
    return LeaseResult::taken;
}

bool leaseUnbroken(const Descriptor &file)
{
    const int fd = fdOf(file);
    // While a break is under way the lease reads as the type it is being broken to.
    return ::fcntl(fd, F_GETLEASE) == F_WRLCK;
}

void releaseLease(const Descriptor &file)
{
    const int fd = fdOf(file);
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
}

bool exchangeAt(const Folder &folder, const std::string &a, const std::string &b)
{
    return ::syscall(SYS_renameat2, fdOf(folder), a.c_str(), fdOf(folder), b.c_str(),
                     RENAME_EXCHANGE)
           == 0;
}

long processId()
{
    return long(::getpid());
}

bool processRuns(long id)
{
    return id > 0 && (::kill(pid_t(id), 0) == 0 || errno == EPERM);
}

bool randomBytes(unsigned char *bytes, std::size_t length)
{
    return ::getrandom(bytes, length, GRND_NONBLOCK) == ssize_t(length);
}

namespace {

std::string readAll(int fd)
{
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, std::size_t(got));
        else if (got == 0 || errno != EINTR)
            return text;
    }
}

}  // namespace

// Standard error goes to a file of its own so that the two pipes cannot block each other.
std::optional<ProgramRun> runProgram(const std::string &program,
                                     const std::vector<std::string> &arguments,
                                     std::string &failure)
{
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // Kept from every other program started meanwhile on another thread: a copy of this pipe's
    // end in one of them would hold back the end of this one's output until that one ended.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        failure = std::strerror(errno);
        return std::nullopt;
    }
    FILE *err = std::tmpfile();
    if (err)
        ::fcntl(fileno(err), F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (err)
        posix_spawn_file_actions_adddup2(&actions, fileno(err), STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(),
                                     environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        if (err)
            std::fclose(err);
        failure = std::strerror(spawned);
        return std::nullopt;
    }
    ProgramRun result;
    result.out = readAll(out[0]);
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (err) {
        std::rewind(err);
        result.err = readAll(fileno(err));
        std::fclose(err);
        while (!result.err.empty() && (result.err.back() == '\n' || result.err.back() == '\r'))
            result.err.pop_back();
    }
    return result;
}

std::vector<std::string> programArguments(int argc, char **argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void writeStandardStreamsAsBytes() {}

void readStandardInputAsBytes() {}

std::string withForwardSlashes(std::string path)
{
    return path;
}

std::string withSystemSeparators(std::string path)
{
    return path;
}

std::string programPath()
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

namespace {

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

}  // namespace

std::string userConfigFolder()
{
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); isAbsolute(config))
        return config;
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

bool mayCreateFilesIn(const std::string &folder)
{
    // Effective ids, as the write itself uses them (access() would ask for the real ones, which
    // differ in a set-user-ID program). Creating a file needs both write and search
    // permission; a read-only file system answers no as well, even to root.
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

void createFolder(const std::string &folder)
{
    // Folders that exist answer EEXIST (or EACCES above a folder one may not search).
    ::mkdir(folder.c_str(), 0700);
}

bool linkStatusOf(const std::string &path, FileStatus &status)
{
    struct stat found {};
    return filled(::lstat(path.c_str(), &found), found, status);
}

std::optional<std::string> linkTargetOf(const std::string &path)
{
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || std::size_t(length) >= target.size())
        return std::nullopt;
    target.resize(std::size_t(length));
    return target;
}

namespace {

bool isTrustedOwner(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

}  // namespace

bool isThisUsersFile(const Folder &, const std::string &, const FileStatus &status)
{
    return status.owner == ::geteuid();
}

bool ownsOrAdministers(const FileStatus &unit)
{
    return unit.owner == ::geteuid() || ::geteuid() == 0;
}

bool othersMayReplaceFilesIn(const Folder &folder)
{
    struct stat status {};
    if (::fstat(fdOf(folder), &status) != 0 || !isTrustedOwner(status.st_uid))
        return true;
    return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0;
}

bool isPrivate(const FileStatus &status)
{
    return (status.permissions & (S_IRWXG | S_IRWXO)) == 0;
}

bool keyedDigest(std::string_view key, std::string_view bytes, unsigned char (&digest)[32])
{
    unsigned int length = 0;
    return ::HMAC(::EVP_sha256(), key.data(), int(key.size()),
                  reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), digest,
                  &length)
           && length == sizeof digest;
}

bool renameUnlessTaken(const Folder &folder, const std::string &from, const std::string &to)
{
    const int fd = fdOf(folder);
    if (::syscall(SYS_renameat2, fd, from.c_str(), fd, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a second name, which fails when taken, then the first
    // one goes.
    if (::linkat(fd, from.c_str(), fd, to.c_str(), 0) != 0)
        return false;
    ::unlinkat(fd, from.c_str(), 0);
    return true;
}

bool isTrustedLink(const std::string &folder, const FileStatus &linkStatus)
{
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) != 0 || !isTrustedOwner(folderStatus.st_uid))
        return false;
    if ((folderStatus.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return true;
    // In a sticky folder only an entry's owner (or the folder's) may rename or remove it.
    return (folderStatus.st_mode & S_ISVTX) != 0 && isTrustedOwner(uid_t(linkStatus.owner));
}

OtherWriters otherWritersOf(const std::string &path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return OtherWriters::none;
    if (!isTrustedOwner(status.st_uid))
        return OtherWriters::owner;
    return (status.st_mode & S_IWOTH) != 0 ? OtherWriters::everybody : OtherWriters::none;
}

}  // namespace quill::platform
