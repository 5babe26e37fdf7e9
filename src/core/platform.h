#pragma once

// What the core asks of the operating system, in the core's own terms. platform_linux.cpp is
// the one file that makes system calls; a port to another system gives these functions a file
// of its own and leaves the rest of the core as it is.
//
// The seam speaks the core's own terms: a file's status is a FileStatus (file_status.h), a
// failure is a SystemError (a kind and the number its text shows), never errno nor a system's
// struct stat, and an open file is a Descriptor, never a system's number or handle. Functions
// that return a Descriptor give an empty one, and those that return bool give false, with
// lastError() telling why; the core alone words what the user reads (the refusal catalogue):
// nothing here throws a user's text. platform_windows.cpp gives the same functions on Windows,
// where a Descriptor holds the file's HANDLE.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include "file_status.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quill::platform {

// Why a call of this seam failed, as far as the core tells failures apart.
enum class ErrorKind {
    notFound,
    accessDenied,
    exists,
    // Another program holds the file open without sharing it (Windows).
    inUse,
    noSpace,
    isFolder,
    // A name on the way to the file is no folder.
    notAFolder,
    // The process or the system has no descriptor or handle left.
    tooManyOpen,
    // A symbolic link stood on a path opened without links.
    throughLink,
    // A pipe, device or socket where a regular file was asked for.
    notRegular,
    other,
};

struct SystemError {
    ErrorKind kind = ErrorKind::other;
    // The number the "I/O error" and "Cannot create file" texts show: the C library's error
    // number, on Windows the one that stands for the system's error.
    int number = 0;
};

// The failure of this thread's last failed call of this seam.
SystemError lastError();

// An open file or folder, closed on every path out of a function. What the system holds it
// by (a file descriptor on Linux, a HANDLE on Windows) stays inside the platform files.
class Descriptor {
public:
    Descriptor() = default;
    ~Descriptor() { reset(); }
    Descriptor(Descriptor &&other) noexcept : system_(std::exchange(other.system_, none)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other) {
            reset();
            system_ = std::exchange(other.system_, none);
        }
        return *this;
    }

    explicit operator bool() const { return system_ != none; }
    void reset();

private:
    // The platform file's own way to what the system holds the file by.
    friend struct SystemHandle;
    // Neither a descriptor nor a handle (INVALID_HANDLE_VALUE is -1 as well).
    static constexpr std::intptr_t none = -1;
    std::intptr_t system_ = none;
};

// An open folder, the names in which are reached through it, so that a folder renamed or put in
// its place meanwhile is not the one written. Copies share the one open folder, closed with
// the last of them.
class Folder {
public:
    Folder() = default;
    Folder(Descriptor handle, std::string path)
        : open_(std::make_shared<const Open>(Open{std::move(handle), std::move(path)}))
    {
    }

    explicit operator bool() const { return open_ && open_->handle; }
    const Descriptor &handle() const
    {
        static const Descriptor none;
        return open_ ? open_->handle : none;
    }
    // The path the folder was opened by, as the system names it: Windows, which has no
    // openat, reaches the names in the folder by it.
    const std::string &path() const
    {
        static const std::string none;
        return open_ ? open_->path : none;
    }

private:
    struct Open {
        Descriptor handle;
        std::string path;
    };
    std::shared_ptr<const Open> open_;
};

// --- Opening and reading a unit

// Whether the file may also be written through the descriptor openRegularFile gives.
enum class Access {
    read,
    // For reading and writing where this user may write the file, for reading only otherwise.
    readWriteWherePermitted,
};

struct OpenedFile {
    // Empty when the open failed or was refused; `error` tells why.
    Descriptor file;
    FileStatus status;
    // Whether `file` may write.
    bool writable = false;
    SystemError error;

    static OpenedFile failed(ErrorKind kind, int number)
    {
        OpenedFile opened;
        opened.error = {kind, number};
        return opened;
    }

    // The file open at `file` whose status is `status`, when it is a regular file: a folder
    // shows as "I/O error 21" (EISDIR), as reading one does on Linux.
    static OpenedFile ifRegular(Descriptor file, const FileStatus &status, bool writable)
    {
        if (status.isFolder())
            return failed(ErrorKind::isFolder, EISDIR);
        if (!status.isRegular())
            return failed(ErrorKind::notRegular, ENXIO);
        OpenedFile opened;
        opened.file = std::move(file);
        opened.status = status;
        opened.writable = writable;
        return opened;
    }
};

// Opens a regular file and takes its status. Refuses anything else: ErrorKind::notRegular for a
// pipe, device or socket (refused by its name, before any open), ErrorKind::isFolder for a
// folder, ErrorKind::throughLink when a symbolic link stands on the path and `withoutLinks` is
// given, ErrorKind::inUse when another program holds it unshared.
OpenedFile openRegularFile(const std::string &path, bool withoutLinks, Access access);

// Reads into `buffer` from `offset` on until it is full or the file ends, leaving the file's
// position where it was: the bytes read, or -1 when a read failed (lastError() tells why).
std::int64_t readAt(const Descriptor &file, char *buffer, std::size_t length, std::int64_t offset);

// Reads `length` bytes from `offset` on; false when the file ends first or a read fails.
inline bool readAllAt(const Descriptor &file, char *buffer, std::size_t length,
                      std::int64_t offset)
{
    return readAt(file, buffer, length, offset) == std::int64_t(length);
}

// The path of the file open at `file` as an absolute path without symbolic links, taken from the
// file itself where the system tells it; `given` is the path it was opened by.
std::string resolvedPathOf(const Descriptor &file, const FileStatus &status,
                           const std::string &given);

// The folder a path names its file in ("." for a bare name) and the file's name. On Windows
// std::filesystem reads a narrow string in the ANSI code page: this keeps UTF-8 names whole.
std::pair<std::string, std::string> folderAndName(const std::string &path);

// `path` as an absolute path without symbolic links; empty when it leads nowhere.
std::string realPathOf(const std::string &path);

// Whether `path` (through symbolic links, or with `withoutLinks` not through a link as its last
// component) names the file whose status is `status`.
bool namesFile(const std::string &path, bool withoutLinks, const FileStatus &status);

// Asks the system to back the memory from `bytes` on with huge pages where it can; memory not
// touched yet then costs one fault per huge page instead of one per page. A hint: it may do
// nothing.
void askForHugePages(char *bytes, std::size_t length);

// The wall clock, as file modification times are given.
FileTime wallClockNow();
// `time` in the user's time zone.
std::tm localTime(std::time_t time);

// --- Folders and the files in them

// The folder a file is replaced in, opened so that names relative to it stay in it; with
// `withoutLinks`, through no symbolic link. A folder that may be written but not listed is
// opened all the same (it cannot be flushed then).
Folder openFolder(const std::string &folder, bool withoutLinks);

// The names in a folder, "." and ".." left out; empty when it cannot be listed.
std::vector<std::string> namesIn(const Folder &folder);

// Opens an existing file in `folder` for writing, without truncating it, through no symbolic
// link and without blocking on a pipe.
Descriptor openForWritingAt(const Folder &folder, const std::string &name);

// Opens an existing regular file in `folder` through no symbolic link, for reading or (with
// `forWriting`) for reading and writing.
Descriptor openAt(const Folder &folder, const std::string &name, bool forWriting);

// Creates a new file in `folder` with the permission bits `permissions`, failing
// (ErrorKind::exists) when the name is taken.
Descriptor createNewAt(const Folder &folder, const std::string &name,
                       std::uint32_t permissions);

bool statOf(const Descriptor &file, FileStatus &status);
// The status of what `path` leads to, symbolic links followed.
bool statPath(const std::string &path, FileStatus &status);
// The status of the name itself, a symbolic link not followed.
bool statAt(const Folder &folder, const std::string &name, FileStatus &status);
bool removeAt(const Folder &folder, const std::string &name);
bool renameAt(const Folder &folder, const std::string &from, const std::string &to);
// Whether a file may be renamed over one that is open. Windows refuses that while any handle
// on the old file is open, the save's own lock among them: there a unit is written in place,
// behind the save journal, as a hard-linked one is on Linux.
bool renamesOverOpenFiles();

// Makes the names in a folder (a rename, a new or removed file) survive a crash. A folder that
// cannot be flushed is no reason to fail: it is forgiven.
void syncFolder(const Folder &folder);

// --- Writing

bool writeAll(const Descriptor &file, std::string_view bytes);
bool writeAllAt(const Descriptor &file, std::string_view bytes, std::int64_t offset);
// Claims the room for `size` bytes without changing the file's size, so that a full disk shows
// before a byte is overwritten. True where the file system has no such call.
bool claimRoom(const Descriptor &file, std::int64_t size);
bool truncateTo(const Descriptor &file, std::int64_t size);
bool syncFile(const Descriptor &file);
// Flushes to disk, at once, every file of the file system that holds `folder` that has unwritten
// bytes: one flush for many new files, where a flush each would wait for the disk each time.
// False, when a write failed or the system has no such call; the files are then
// to be flushed one by one.
bool syncFileSystemOf(const Folder &folder);
// How many files this process may hold open at once.
std::size_t openFileLimit();
// Closes the file, reporting a write error that shows only now; the descriptor is closed
// either way.
bool closeReportingErrors(Descriptor &file);

// --- What a new file is given of an old one

// Gives `to` exactly the extended attributes of `from`, POSIX ACLs among them: the ones it
// has, and none that it lacks. False when one of them cannot be read or set.
bool copyAttributes(const Descriptor &from, const Descriptor &to);
// The old file's owner and group; false when they could not both be given.
bool copyOwner(const Descriptor &file, const FileStatus &old);
// The group alone, as far as this user may give it.
void keepGroup(const Descriptor &file, const FileStatus &old);
// Gives the file the permission bits `permissions`.
bool setMode(const Descriptor &file, std::uint32_t permissions);
// The process umask, read without changing it.
std::uint32_t currentUmask();

// --- Locks on files, held by an open file (not by a process or a thread)

enum class LockResult {
    taken,
    heldElsewhere,
    // The file system takes no such lock (or the system has none): go on without it.
    unsupported,
};
LockResult tryLock(const Descriptor &file, bool exclusive);

// --- Leases: another program's open of a file, told to the holder

enum class LeaseResult {
    taken,
    // Another open of the file stands, in this process or another.
    openElsewhere,
    // The system or the file system grants no lease here (another owner, a network file
    // system, Windows).
    unavailable,
};
// Takes a write lease on the file open at `file`, the only open of it anywhere: any other open
// of the file (for reading or writing, by any process) breaks it and waits for its release.
// No signal reaches the program when it breaks.
LeaseResult takeWriteLease(const Descriptor &file);
// Whether the lease taken on `file` is still whole: no other open broke it.
bool leaseUnbroken(const Descriptor &file);
// Lets the lease go; an open that waited for it goes on.
void releaseLease(const Descriptor &file);
// Swaps the files `a` and `b` in `folder`, each taking the other's name; false when nothing was
// swapped (the file system cannot, or a name is missing).
bool exchangeAt(const Folder &folder, const std::string &a, const std::string &b);

// --- Processes

long processId();
// Whether a process with this id runs (one this user may not signal counts as running).
bool processRuns(long id);
// Fills `bytes` with random bytes; false when the system has none at hand right now.
bool randomBytes(unsigned char *bytes, std::size_t length);

// --- Other programs

struct ProgramRun {
    // -1 when the program did not end by itself.
    int exitCode = -1;
    std::string out;
    // Without its last line ends.
    std::string err;
};

// Runs `program`, found on the PATH, with `arguments` one by one, no shell between (so that an
// argument is never read as a command), and waits for it to end; its standard input is this
// program's. nullopt when it cannot be started, `failure` then holding the system's reason.
std::optional<ProgramRun> runProgram(const std::string &program,
                                     const std::vector<std::string> &arguments,
                                     std::string &failure);

// --- The program and its user

// The arguments the program was started with, as UTF-8: on Windows read from the system as
// UTF-16 (the narrow ones it gives are in the ANSI code page), elsewhere `argv` as it is.
std::vector<std::string> programArguments(int argc, char **argv);
// Makes standard output and error take the program's bytes as they are, UTF-8 on a console:
// a unit's CR LF and the "\n" of the program's own lines stay what they are on Linux.
void writeStandardStreamsAsBytes();
// Makes standard input give the bytes sent to it as they are: a unit's CR LF stays CR LF.
void readStandardInputAsBytes();

// The running program's own path; empty when the system does not tell it.
std::string programPath();
// The folder for this user's settings: $XDG_CONFIG_HOME or ~/.config on Linux, %APPDATA% on
// Windows; empty when there is none.
std::string userConfigFolder();
// Whether this user may create files in `folder` (as the write itself would be checked).
bool mayCreateFilesIn(const std::string &folder);
// Creates one folder; an existing one is no failure.
void createFolder(const std::string &folder);

// --- Files the program leaves for itself (a save's journal, the key that binds it)

// Whether the file `name` in `folder`, whose status is `status`, belongs to the user running the
// program (on Windows: to this user or to the administrators, as an elevated program's files
// do).
bool isThisUsersFile(const Folder &folder, const std::string &name, const FileStatus &status);
// Whether this user's own journal may stand for a unit whose status is `unit`: the unit is this
// user's, or this user is the administrator (root). Windows does not tell the unit's owner here:
// true.
bool ownsOrAdministers(const FileStatus &unit);
// Whether another user (root aside) may put a file into `folder` or take one out: the folder
// is another user's, or others may write it and it is not sticky (in a sticky folder only a
// file's owner may rename or remove it). Windows' access lists are not read: false.
bool othersMayReplaceFilesIn(const Folder &folder);
// Whether no other user may read or write the file whose status is `status` (mode 0600 or
// less; on Windows a file in the user's own profile, true).
bool isPrivate(const FileStatus &status);
// HMAC-SHA-256 of `bytes` under `key`; false when the system cannot compute it.
bool keyedDigest(std::string_view key, std::string_view bytes, unsigned char (&digest)[32]);
// Gives the file `from` in `folder` the name `to`, unless `to` is taken (ErrorKind::exists): never
// replaces a file.
bool renameUnlessTaken(const Folder &folder, const std::string &from, const std::string &to);

// --- Links on the way to a settings file

// The status of `path` itself, a symbolic link (on Windows any name-surrogate reparse point, a
// junction among them) reported as FileKind::link; false when it cannot be read.
bool linkStatusOf(const std::string &path, FileStatus &status);
// What the link at `path` points to, as stored; nullopt when it is no link or cannot be read.
std::optional<std::string> linkTargetOf(const std::string &path);
// Whether the link whose status is `linkStatus`, standing in `folder`, can only have been placed
// there by this user or the system's administrators.
bool isTrustedLink(const std::string &folder, const FileStatus &linkStatus);

// Who besides this user and the system's administrators may have written the file or folder at
// `path` (through links): nobody, its owner (another user), or every user (on Linux, the
// write bit for others; a sticky folder such as /tmp counts, since anybody may add a file).
enum class OtherWriters { none, owner, everybody };
OtherWriters otherWritersOf(const std::string &path);

}  // namespace quill::platform
