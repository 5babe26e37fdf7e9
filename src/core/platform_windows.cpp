#include "platform.h"
#include "system_path.h"

#include "utf8_text.h"

#include <windows.h>
#include <winioctl.h>
#include <aclapi.h>
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

// Paths come in and go out as UTF-8; every call to the system takes them as UTF-16, absolute
// and with the \\?\ prefix, so that names of any script and paths past MAX_PATH both work.
// Files are opened with every sharing mode, so that another program may still read a unit
// Quillmark has open, and a new file may be renamed over one it holds.

namespace quill::platform {

void Descriptor::reset()
{
    if (system_ != none)
        ::CloseHandle(reinterpret_cast<HANDLE>(system_));
    system_ = none;
}

// A Descriptor holds a HANDLE, not a C library descriptor: the files the program opens are
// the system's own, closed with CloseHandle.
struct SystemHandle {
    static HANDLE of(const Descriptor &file) { return reinterpret_cast<HANDLE>(file.system_); }
    static Descriptor owning(HANDLE handle)
    {
        Descriptor file;
        file.system_ = reinterpret_cast<std::intptr_t>(handle);
        return file;
    }
    static HANDLE release(Descriptor &file)
    {
        return reinterpret_cast<HANDLE>(std::exchange(file.system_, Descriptor::none));
    }
};

namespace {

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// wchar_t is UTF-16 on Windows: the core's one conversion serves the system's text as well.
std::wstring widen(std::string_view text)
{
    const std::u16string wide = utf16Of(text);
    return std::wstring(wide.begin(), wide.end());
}

std::string narrow(std::wstring_view wide)
{
    return utf8Of(
        std::u16string_view(reinterpret_cast<const char16_t *>(wide.data()), wide.size()));
}

int errnoFor(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_CANT_ACCESS_FILE:
        return ELOOP;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return ENOENT;
    default:
        return EIO;
    }
}

void setErrnoFromLastError()
{
    errno = errnoFor(::GetLastError());
}

}  // namespace

// Within this file a failure is kept in errno, by the numbers errnoFor gives Windows' errors;
// the core reads it only as a SystemError.
SystemError lastError()
{
    const int number = errno;
    switch (number) {
    case ENOENT: return {ErrorKind::notFound, number};
    case EACCES: return {ErrorKind::accessDenied, number};
    case EEXIST: return {ErrorKind::exists, number};
    case EBUSY: return {ErrorKind::inUse, number};
    case ENOSPC: return {ErrorKind::noSpace, number};
    case EISDIR: return {ErrorKind::isFolder, number};
    case ENOTDIR: return {ErrorKind::notAFolder, number};
    case EMFILE: return {ErrorKind::tooManyOpen, number};
    case ELOOP: return {ErrorKind::throughLink, number};
    default: return {ErrorKind::other, number};
    }
}

namespace {

// `path` absolute, with backslashes and the \\?\ prefix (\\?\UNC\ for a share).
std::wstring systemPath(const std::string &path)
{
    std::wstring wide = widen(path);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\"))
        return wide;
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return wide;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    full.resize(length);
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// A path the system gave, as the user reads it: without the \\?\ prefix.
std::string userPath(std::wstring path)
{
    if (path.starts_with(L"\\\\?\\UNC\\"))
        path = L"\\\\" + path.substr(8);
    else if (path.starts_with(L"\\\\?\\"))
        path = path.substr(4);
    return narrow(path);
}

HANDLE handleOf(const Descriptor &file)
{
    return SystemHandle::of(file);
}

// A Descriptor that owns `handle`; empty for INVALID_HANDLE_VALUE.
Descriptor descriptorOwning(HANDLE handle)
{
    return SystemHandle::owning(handle);
}

std::wstring finalPathOf(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), DWORD(path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
}

// The folder open at `folder` joined with a name in it. Names in a folder are reached by
// joining them to the path it was opened by: Windows has no openat, and the system's own name
// for a handle (GetFinalPathNameByHandle) is not always at hand (Wine gives none past
// MAX_PATH).
std::wstring childPath(const Folder &folder, const std::string &name)
{
    std::wstring base = widen(folder.path());
    if (base.empty())
        base = finalPathOf(handleOf(folder.handle()));
    std::wstring wide = widen(name);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return base + L"\\" + wide;
}

// Symbolic links and junctions stand for another name; other reparse points (deduplicated or
// cloud files) are the file itself.
bool isNameSurrogate(HANDLE handle)
{
    FILE_ATTRIBUTE_TAG_INFO tag {};
    return ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)
           && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
           && IsReparseTagNameSurrogate(tag.ReparseTag);
}

// The system counts 100 ns since 1601; the core reads seconds and nanoseconds since 1970.
FileTime timeOf(std::uint64_t ticks)
{
    constexpr std::uint64_t ticksTo1970 = 116444736000000000ULL;
    const std::uint64_t since1970 = ticks > ticksTo1970 ? ticks - ticksTo1970 : 0;
    return {std::int64_t(since1970 / 10000000), std::int64_t(since1970 % 10000000 * 100)};
}

FileTime timeOf(FILETIME time)
{
    return timeOf((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

bool fillStatus(HANDLE handle, FileStatus &status, bool linksAsLinks)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(handle, &info)) {
        setErrnoFromLastError();
        return false;
    }
    status = {};
    status.identity = {info.dwVolumeSerialNumber,
                       (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    status.linkCount = info.nNumberOfLinks;
    status.size = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    status.modified = timeOf(info.ftLastWriteTime);
    // The change time is only in the basic information; where it is missing, the last write
    // stands for it.
    FILE_BASIC_INFO basic {};
    status.changed = ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)
                         ? timeOf(std::uint64_t(basic.ChangeTime.QuadPart))
                         : status.modified;
    status.permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    if (linksAsLinks && isNameSurrogate(handle))
        status.kind = FileKind::link;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        status.kind = FileKind::folder;
    else if (::GetFileType(handle) == FILE_TYPE_DISK)
        status.kind = FileKind::regular;
    else
        status.kind = FileKind::other;
    return true;
}

HANDLE openHandle(const std::wstring &path, DWORD access, DWORD disposition, DWORD flags)
{
    return ::CreateFileW(path.c_str(), access, shareAll, nullptr, disposition,
                         flags | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The status of what `path` names, through a handle opened for it alone; with `ofLink`, that of
// a reparse point itself rather than of what it leads to.
bool statusThroughHandle(const std::wstring &path, DWORD access, bool ofLink, FileStatus &status)
{
    const HANDLE handle = openHandle(path, access, OPEN_EXISTING,
                                     ofLink ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    if (handle == INVALID_HANDLE_VALUE) {
        setErrnoFromLastError();
        return false;
    }
    const bool filled = fillStatus(handle, status, ofLink);
    ::CloseHandle(handle);
    return filled;
}

// With `withoutLinks`: the file was reached through no link on the way, as the system's own
// name for it is the path it was opened by.
bool reachedDirectly(const std::wstring &opened)
{
    // Each folder from the root on, by its own entry in its parent: none may be a link.
    const std::size_t rootEnd = opened.starts_with(L"\\\\?\\UNC\\")
                                    ? opened.find(L'\\', opened.find(L'\\', 8) + 1)
                                    : opened.find(L'\\', 4);
    for (std::size_t end = opened.find(L'\\', rootEnd + 1); end != std::wstring::npos;
         end = opened.find(L'\\', end + 1)) {
        WIN32_FIND_DATAW found {};
        const HANDLE search = ::FindFirstFileW(opened.substr(0, end).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return false;
        ::FindClose(search);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            && IsReparseTagNameSurrogate(found.dwReserved0))
            return false;
    }
    return true;
}

// Opens `path` (file or folder); with `withoutLinks` through no link, failing with ELOOP.
HANDLE openPath(const std::string &path, bool withoutLinks, DWORD access)
{
    const std::wstring full = systemPath(path);
    const HANDLE handle = openHandle(full, access, OPEN_EXISTING,
                                     withoutLinks ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    if (handle == INVALID_HANDLE_VALUE) {
        setErrnoFromLastError();
        return handle;
    }
    if (withoutLinks && (isNameSurrogate(handle) || !reachedDirectly(full))) {
        ::CloseHandle(handle);
        errno = ELOOP;
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

bool isDevicePath(const std::string &path)
{
    return path.starts_with("\\\\.\\") || path.starts_with("//./");
}

}  // namespace

OpenedFile openRegularFile(const std::string &path, bool withoutLinks, Access access)
{
    // A device is refused by its name, before any open, as a device's open may do something.
    if (isDevicePath(path))
        return OpenedFile::failed(ErrorKind::notRegular, ENXIO);
    bool forWriting = access == Access::readWriteWherePermitted;
    const auto open = [&](bool writing) {
        return openPath(path, withoutLinks,
                        GENERIC_READ | READ_CONTROL | (writing ? GENERIC_WRITE : 0));
    };
    HANDLE handle = open(forWriting);
    if (handle == INVALID_HANDLE_VALUE && forWriting && errno == EACCES) {
        forWriting = false;
        handle = open(false);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        // Another program that opened the unit without sharing it (an editor, a virus
        // scanner) shows as ErrorKind::inUse.
        const SystemError error = lastError();
        const bool linkRefused = error.kind == ErrorKind::throughLink && withoutLinks;
        return OpenedFile::failed(error.kind == ErrorKind::throughLink && !linkRefused
                                      ? ErrorKind::other
                                      : error.kind,
                                  error.number);
    }
    Descriptor file = descriptorOwning(handle);
    FileStatus status;
    if (!fillStatus(handle, status, false))
        return OpenedFile::failed(ErrorKind::other, errno);
    return OpenedFile::ifRegular(std::move(file), status, forWriting);
}

namespace {

// A read or write at an offset moves the file's position on Windows, where pread and pwrite do
// not: the position is put back after it.
class KeptPosition {
public:
    explicit KeptPosition(HANDLE handle) : handle_(handle)
    {
        ::SetFilePointerEx(handle_, LARGE_INTEGER{}, &position_, FILE_CURRENT);
    }
    ~KeptPosition() { ::SetFilePointerEx(handle_, position_, nullptr, FILE_BEGIN); }
    KeptPosition(const KeptPosition &) = delete;
    KeptPosition &operator=(const KeptPosition &) = delete;

private:
    HANDLE handle_;
    LARGE_INTEGER position_ {};
};

OVERLAPPED at(std::int64_t offset)
{
    OVERLAPPED where {};
    where.Offset = DWORD(std::uint64_t(offset) & 0xFFFFFFFF);
    where.OffsetHigh = DWORD(std::uint64_t(offset) >> 32);
    return where;
}

constexpr std::size_t writeChunkBytes = std::size_t(1) << 20;

}  // namespace

std::int64_t readAt(const Descriptor &file, char *buffer, std::size_t length, std::int64_t offset)
{
    const HANDLE handle = handleOf(file);
    const KeptPosition kept(handle);
    std::size_t got = 0;
    while (got < length) {
        OVERLAPPED where = at(offset + std::int64_t(got));
        DWORD read = 0;
        const DWORD wanted = DWORD(std::min<std::size_t>(length - got, 1 << 30));
        if (!::ReadFile(handle, buffer + got, wanted, &read, &where)) {
            if (::GetLastError() == ERROR_HANDLE_EOF)
                break;
            setErrnoFromLastError();
            return -1;
        }
        if (read == 0)
            break;
        got += read;
    }
    return std::int64_t(got);
}

std::string resolvedPathOf(const Descriptor &file, const FileStatus &, const std::string &given)
{
    const std::wstring found = finalPathOf(handleOf(file));
    return found.empty() ? userPath(systemPath(given)) : userPath(found);
}

std::pair<std::string, std::string> folderAndName(const std::string &path)
{
    const auto last = path.find_last_of("/\\");
    if (last == std::string::npos) {
        const auto drive = path.find(':');  // "C:unit.pas": in drive C's current folder
        return drive == std::string::npos ? std::pair<std::string, std::string>{".", path}
                                          : std::pair{path.substr(0, drive + 1) + ".",
                                                      path.substr(drive + 1)};
    }
    std::string folder = path.substr(0, last);
    // "C:\unit.pas" and "\\unit.pas" lie in a root folder, which keeps its separator.
    if (folder.empty() || folder.back() == ':')
        folder += path[last];
    return {folder, path.substr(last + 1)};
}

std::string realPathOf(const std::string &path)
{
    const HANDLE handle = openHandle(systemPath(path), 0, OPEN_EXISTING, 0);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    const std::wstring found = finalPathOf(handle);
    ::CloseHandle(handle);
    return found.empty() ? std::string() : userPath(found);
}

bool namesFile(const std::string &path, bool withoutLinks, const FileStatus &status)
{
    const HANDLE handle = openHandle(systemPath(path), FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                                     withoutLinks ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    FileStatus named;
    const bool found = fillStatus(handle, named, withoutLinks);
    ::CloseHandle(handle);
    return found && !named.isLink() && named.identity == status.identity;
}

// Large pages need a privilege ordinary users lack: the hint does nothing on Windows.
void askForHugePages(char *, std::size_t) {}

FileTime wallClockNow()
{
    FILETIME now {};
    ::GetSystemTimePreciseAsFileTime(&now);
    return timeOf(now);
}

std::tm localTime(std::time_t time)
{
    std::tm local {};
    ::localtime_s(&local, &time);
    return local;
}

Folder openFolder(const std::string &folder, bool withoutLinks)
{
    const HANDLE handle = openPath(folder, withoutLinks, FILE_LIST_DIRECTORY | FILE_TRAVERSE
                                                             | FILE_READ_ATTRIBUTES | SYNCHRONIZE);
    if (handle == INVALID_HANDLE_VALUE)
        return Folder();
    FILE_BASIC_INFO basic {};
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)
        || !(basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::CloseHandle(handle);
        errno = ENOTDIR;
        return Folder();
    }
    return Folder(descriptorOwning(handle), narrow(systemPath(folder)));
}

std::vector<std::string> namesIn(const Folder &folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found {};
    const HANDLE search = ::FindFirstFileW(childPath(folder, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(narrow(name));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

namespace {

// Opens a regular file in `folder` itself, a link refused with ELOOP.
Descriptor openInFolder(const Folder &folder, const std::string &name, DWORD access)
{
    const HANDLE handle =
        openHandle(childPath(folder, name), access, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) {
        setErrnoFromLastError();
        return Descriptor();
    }
    FileStatus status;
    if (!fillStatus(handle, status, true) || !status.isRegular()) {
        errno = status.isLink() ? ELOOP : EINVAL;
        ::CloseHandle(handle);
        return Descriptor();
    }
    return descriptorOwning(handle);
}

}  // namespace

Descriptor openForWritingAt(const Folder &folder, const std::string &name)
{
    return openInFolder(folder, name, GENERIC_WRITE | FILE_READ_ATTRIBUTES | READ_CONTROL);
}

Descriptor openAt(const Folder &folder, const std::string &name, bool forWriting)
{
    return openInFolder(folder, name, GENERIC_READ | (forWriting ? GENERIC_WRITE : 0));
}

Descriptor createNewAt(const Folder &folder, const std::string &name, std::uint32_t)
{
    // The new file takes the folder's inherited permissions; copyAttributes gives it the old
    // file's own, for which the handle needs to write them.
    const std::wstring path = childPath(folder, name);
    constexpr DWORD access = GENERIC_READ | GENERIC_WRITE | READ_CONTROL | WRITE_DAC;
    HANDLE handle = openHandle(path, access | WRITE_OWNER, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED)
        handle = openHandle(path, access, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE) {
        setErrnoFromLastError();
        return Descriptor();
    }
    return descriptorOwning(handle);
}

bool statOf(const Descriptor &file, FileStatus &status)
{
    return fillStatus(handleOf(file), status, false);
}

bool statPath(const std::string &path, FileStatus &status)
{
    return statusThroughHandle(systemPath(path), FILE_READ_ATTRIBUTES, false, status);
}

bool statAt(const Folder &folder, const std::string &name, FileStatus &status)
{
    return statusThroughHandle(childPath(folder, name), FILE_READ_ATTRIBUTES, true, status);
}

bool removeAt(const Folder &folder, const std::string &name)
{
    if (::DeleteFileW(childPath(folder, name).c_str()))
        return true;
    setErrnoFromLastError();
    return false;
}

bool renameAt(const Folder &folder, const std::string &from, const std::string &to)
{
    // Write-through: the rename is on the disk when the call returns, which on Linux the
    // folder's fsync makes sure of.
    if (::MoveFileExW(childPath(folder, from).c_str(), childPath(folder, to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    setErrnoFromLastError();
    return false;
}

// A folder cannot be flushed on Windows; renameAt writes through instead.
bool renamesOverOpenFiles()
{
    return false;
}

void syncFolder(const Folder &) {}

bool writeAll(const Descriptor &file, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD wanted = DWORD(std::min(bytes.size(), writeChunkBytes));
        if (!::WriteFile(handleOf(file), bytes.data(), wanted, &written, nullptr) || written == 0) {
            setErrnoFromLastError();
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

bool writeAllAt(const Descriptor &file, std::string_view bytes, std::int64_t offset)
{
    const HANDLE handle = handleOf(file);
    const KeptPosition kept(handle);
    while (!bytes.empty()) {
        OVERLAPPED where = at(offset);
        DWORD written = 0;
        const DWORD wanted = DWORD(std::min(bytes.size(), writeChunkBytes));
        if (!::WriteFile(handle, bytes.data(), wanted, &written, &where) || written == 0) {
            setErrnoFromLastError();
            return false;
        }
        bytes.remove_prefix(written);
        offset += written;
    }
    return true;
}

bool claimRoom(const Descriptor &file, std::int64_t size)
{
    const HANDLE handle = handleOf(file);
    LARGE_INTEGER current {};
    if (size <= 0 || !::GetFileSizeEx(handle, &current) || current.QuadPart >= size)
        return true;
    // An allocation below the end of the file would cut it: only ever asked for above.
    FILE_ALLOCATION_INFO room {};
    room.AllocationSize.QuadPart = size;
    if (::SetFileInformationByHandle(handle, FileAllocationInfo, &room, sizeof room))
        return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
        errno = ENOSPC;
        return false;
    }
    return true;  // no way to claim the room first here; the writes still check
}

bool truncateTo(const Descriptor &file, std::int64_t size)
{
    FILE_END_OF_FILE_INFO end {};
    end.EndOfFile.QuadPart = size;
    if (::SetFileInformationByHandle(handleOf(file), FileEndOfFileInfo, &end, sizeof end))
        return true;
    setErrnoFromLastError();
    return false;
}

bool syncFileSystemOf(const Folder &)
{
    // Flushing a whole volume needs administrator rights: each file is flushed by itself.
    errno = ENOSYS;
    return false;
}

std::size_t openFileLimit()
{
    // Files are held by HANDLEs, not by the C library's descriptors: a process may hold some
    // sixteen million of them.
    return std::size_t(1) << 24;
}

bool syncFile(const Descriptor &file)
{
    if (::FlushFileBuffers(handleOf(file)))
        return true;
    setErrnoFromLastError();
    return false;
}

bool closeReportingErrors(Descriptor &file)
{
    return ::CloseHandle(SystemHandle::release(file)) != 0;
}

namespace {

struct LocalFreed {
    void operator()(void *memory) const { ::LocalFree(memory); }
};
using SecurityDescriptor = std::unique_ptr<void, LocalFreed>;

constexpr DWORD keptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
                                 | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool copyFileAttributes(HANDLE from, HANDLE to)
{
    FILE_BASIC_INFO old {};
    FILE_BASIC_INFO now {};
    if (!::GetFileInformationByHandleEx(from, FileBasicInfo, &old, sizeof old)
        || !::GetFileInformationByHandleEx(to, FileBasicInfo, &now, sizeof now))
        return false;
    // Read-only is not among them: a read-only file is never replaced, it cannot be opened
    // for writing to begin with.
    now.FileAttributes = (old.FileAttributes & keptAttributes) | FILE_ATTRIBUTE_NORMAL;
    if (now.FileAttributes != FILE_ATTRIBUTE_NORMAL)
        now.FileAttributes &= ~DWORD(FILE_ATTRIBUTE_NORMAL);
    now.CreationTime = old.CreationTime;
    now.LastWriteTime.QuadPart = 0;  // zero leaves a time as it is
    now.LastAccessTime.QuadPart = 0;
    now.ChangeTime.QuadPart = 0;
    return ::SetFileInformationByHandle(to, FileBasicInfo, &now, sizeof now);
}

}  // namespace

bool copyAttributes(const Descriptor &from, const Descriptor &to)
{
    const HANDLE old = handleOf(from);
    const HANDLE replacement = handleOf(to);
    if (!copyFileAttributes(old, replacement))
        return false;
    // The security descriptor as the old file had it: its owner and group, and its access
    // list, inherited entries and all, protected from the folder's when it was.
    PSID owner = nullptr;
    PSID group = nullptr;
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    constexpr SECURITY_INFORMATION wanted =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (::GetSecurityInfo(old, SE_FILE_OBJECT, wanted, &owner, &group, &access, nullptr, &raw)
        != ERROR_SUCCESS)
        return false;
    const SecurityDescriptor descriptor(raw);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(raw, &control, &revision);
    const SECURITY_INFORMATION protection = (control & SE_DACL_PROTECTED)
                                                ? PROTECTED_DACL_SECURITY_INFORMATION
                                                : UNPROTECTED_DACL_SECURITY_INFORMATION;
    if (::SetSecurityInfo(replacement, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | protection,
                          nullptr, nullptr, access, nullptr)
        != ERROR_SUCCESS)
        return false;
    // A file this user owns needs nothing more; another owner only where it may be given.
    PSID newOwner = nullptr;
    PSECURITY_DESCRIPTOR newRaw = nullptr;
    if (::GetSecurityInfo(replacement, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &newOwner,
                          nullptr, nullptr, nullptr, &newRaw)
        != ERROR_SUCCESS)
        return false;
    const SecurityDescriptor newDescriptor(newRaw);
    if (owner && newOwner && ::EqualSid(owner, newOwner))
        return true;
    return ::SetSecurityInfo(replacement, SE_FILE_OBJECT,
                             OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, owner,
                             group, nullptr, nullptr)
           == ERROR_SUCCESS;
}

// The owner goes with the security descriptor in copyAttributes.
bool copyOwner(const Descriptor &, const FileStatus &)
{
    return true;
}

void keepGroup(const Descriptor &, const FileStatus &) {}

// Windows files have no permission bits: the access list copyAttributes gave stands.
bool setMode(const Descriptor &, std::uint32_t)
{
    return true;
}

std::uint32_t currentUmask()
{
    return 0;
}

LockResult tryLock(const Descriptor &file, bool exclusive)
{
    // Windows locks bytes, and a locked byte cannot be read by anyone else: the lock is taken
    // on one byte far past any unit's end, where it excludes other saves and no reader. It is
    // held by the handle, as an open file description lock is on Linux.
    constexpr std::int64_t lockedByte = std::int64_t(1) << 62;
    OVERLAPPED where = at(lockedByte);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (::LockFileEx(handleOf(file), flags, 0, 1, 0, &where))
        return LockResult::taken;
    const DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
        return LockResult::heldElsewhere;
    return LockResult::unsupported;
}

// Windows has no leases; a save keeps its check of the file right before it writes.
LeaseResult takeWriteLease(const Descriptor &)
{
    return LeaseResult::unavailable;
}

bool leaseUnbroken(const Descriptor &)
{
    return false;
}

void releaseLease(const Descriptor &) {}

bool exchangeAt(const Folder &, const std::string &, const std::string &)
{
    errno = EINVAL;
    return false;
}

long processId()
{
    return long(::GetCurrentProcessId());
}

bool processRuns(long id)
{
    if (id <= 0)
        return false;
    const HANDLE process =
        ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(id));
    if (!process)
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    const bool runs = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return runs;
}

bool randomBytes(unsigned char *bytes, std::size_t length)
{
    return BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, ULONG(length),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

namespace {

// One command line, each argument quoted as the C runtime's parser reads it back.
std::wstring quoted(const std::string &argument)
{
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : widen(argument)) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    result.append(backslashes * 2, L'\\');
    return result + L"\"";
}

std::string readAll(HANDLE pipe)
{
    std::string text;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    return text;
}

std::string lastErrorText()
{
    return std::system_category().message(int(::GetLastError()));
}

}  // namespace

std::optional<ProgramRun> runProgram(const std::string &program,
                                     const std::vector<std::string> &arguments,
                                     std::string &failure)
{
    std::wstring command = widen(program);
    for (const std::string &argument : arguments)
        command += L" " + quoted(argument);

    SECURITY_ATTRIBUTES inherited {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr;
    HANDLE outWrite = nullptr;
    HANDLE errRead = nullptr;
    HANDLE errWrite = nullptr;
    if (!::CreatePipe(&outRead, &outWrite, &inherited, 0)
        || !::CreatePipe(&errRead, &errWrite, &inherited, 0)) {
        failure = lastErrorText();
        return std::nullopt;
    }
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process {};
    const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    const std::string startError = started ? std::string() : lastErrorText();
    ::CloseHandle(outWrite);
    ::CloseHandle(errWrite);
    if (!started) {
        ::CloseHandle(outRead);
        ::CloseHandle(errRead);
        failure = startError;
        return std::nullopt;
    }
    ProgramRun result;
    // The two pipes are read at once, so that neither can fill and block the program.
    std::thread errors([&] { result.err = readAll(errRead); });
    result.out = readAll(outRead);
    errors.join();
    ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    result.exitCode = int(status);
    while (!result.err.empty() && (result.err.back() == '\n' || result.err.back() == '\r'))
        result.err.pop_back();
    return result;
}

std::vector<std::string> programArguments(int, char **)
{
    int count = 0;
    wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(narrow(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

void writeStandardStreamsAsBytes()
{
    ::SetConsoleOutputCP(CP_UTF8);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

void readStandardInputAsBytes()
{
    ::_setmode(::_fileno(stdin), _O_BINARY);
}

std::string withForwardSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string withSystemSeparators(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string programPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return userPath(path);
        }
        path.resize(path.size() * 2);
    }
}

std::string userConfigFolder()
{
    if (const wchar_t *appData = ::_wgetenv(L"APPDATA"); appData && *appData)
        return narrow(appData);
    PWSTR folder = nullptr;
    std::string result;
    if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder) == S_OK)
        result = narrow(folder);
    ::CoTaskMemFree(folder);
    return result;
}

bool mayCreateFilesIn(const std::string &folder)
{
    // Access lists make the answer hard to read off the folder; a file that goes away when its
    // handle closes asks the file system itself.
    unsigned char noise[8] {};
    randomBytes(noise, sizeof noise);
    std::string name = ".quillmark-probe-";
    for (const unsigned char byte : noise)
        name += "0123456789abcdef"[byte % 16];
    const std::wstring path = systemPath(folder) + L"\\" + widen(name);
    const HANDLE probe = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                       nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(probe);
    return true;
}

void createFolder(const std::string &folder)
{
    ::CreateDirectoryW(systemPath(folder).c_str(), nullptr);
}


bool linkStatusOf(const std::string &path, FileStatus &status)
{
    return statusThroughHandle(systemPath(path), FILE_READ_ATTRIBUTES | READ_CONTROL, true,
                               status);
}

namespace {

// The system's layout of a symbolic link's or junction's data (REPARSE_DATA_BUFFER), of which
// the two kinds share the header and differ in one field before the names.
struct ReparseData {
    ULONG tag;
    USHORT dataLength;
    USHORT reserved;
    USHORT substituteOffset;
    USHORT substituteLength;
    USHORT printOffset;
    USHORT printLength;
};

}  // namespace

std::optional<std::string> linkTargetOf(const std::string &path)
{
    const HANDLE handle = openHandle(systemPath(path), FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD length = 0;
    const bool read = ::DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0,
                                        buffer.data(), DWORD(buffer.size()), &length, nullptr);
    ::CloseHandle(handle);
    if (!read || length < sizeof(ReparseData))
        return std::nullopt;
    ReparseData data {};
    std::memcpy(&data, buffer.data(), sizeof data);
    std::size_t names = sizeof data;
    if (data.tag == IO_REPARSE_TAG_SYMLINK)
        names += sizeof(ULONG);  // the flags: relative or absolute
    else if (data.tag != IO_REPARSE_TAG_MOUNT_POINT)
        return std::nullopt;
    const std::size_t begin = names + data.substituteOffset;
    if (begin + data.substituteLength > length)
        return std::nullopt;
    std::wstring target(data.substituteLength / sizeof(wchar_t), L'\0');
    std::memcpy(target.data(), buffer.data() + begin, data.substituteLength);
    // The system's own prefix on an absolute target.
    if (target.starts_with(L"\\??\\UNC\\"))
        target = L"\\\\" + target.substr(8);
    else if (target.starts_with(L"\\??\\"))
        target = target.substr(4);
    return narrow(target);
}

namespace {

// The owner of what `path` names itself (a link not followed); empty on a failure.
SecurityDescriptor ownerOf(const std::wstring &path, PSID &owner)
{
    PSECURITY_DESCRIPTOR raw = nullptr;
    const HANDLE handle = openHandle(path, READ_CONTROL, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT);
    owner = nullptr;
    if (handle == INVALID_HANDLE_VALUE)
        return SecurityDescriptor();
    if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &raw)
        != ERROR_SUCCESS)
        owner = nullptr;
    ::CloseHandle(handle);
    return SecurityDescriptor(raw);
}

// This user, the administrators or the system itself.
bool isTrustedOwner(PSID owner)
{
    if (!owner)
        return false;
    if (::IsWellKnownSid(owner, WinBuiltinAdministratorsSid)
        || ::IsWellKnownSid(owner, WinLocalSystemSid))
        return true;
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    std::vector<unsigned char> buffer(256);
    DWORD length = 0;
    bool same = false;
    if (::GetTokenInformation(token, TokenUser, buffer.data(), DWORD(buffer.size()), &length))
        same = ::EqualSid(owner, reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid);
    ::CloseHandle(token);
    return same;
}

}  // namespace

bool isTrustedLink(const std::string &folder, const FileStatus &)
{
    // Any user may place a junction in a folder they may write: a link is followed where only
    // this user or the administrators own the folder it stands in.
    PSID owner = nullptr;
    const SecurityDescriptor descriptor = ownerOf(systemPath(folder), owner);
    return isTrustedOwner(owner);
}

OtherWriters otherWritersOf(const std::string &path)
{
    // Windows grants writing by access lists, not by bits for everybody: the owner tells.
    PSID owner = nullptr;
    const SecurityDescriptor descriptor = ownerOf(systemPath(path), owner);
    if (!owner)
        return OtherWriters::none;
    return isTrustedOwner(owner) ? OtherWriters::none : OtherWriters::owner;
}

bool isThisUsersFile(const Folder &folder, const std::string &name, const FileStatus &)
{
    PSID owner = nullptr;
    const SecurityDescriptor descriptor = ownerOf(childPath(folder, name), owner);
    return owner && !::IsWellKnownSid(owner, WinLocalSystemSid) && isTrustedOwner(owner);
}

bool ownsOrAdministers(const FileStatus &)
{
    return true;
}

bool othersMayReplaceFilesIn(const Folder &)
{
    return false;
}

bool isPrivate(const FileStatus &)
{
    return true;
}

bool keyedDigest(std::string_view key, std::string_view bytes, unsigned char (&digest)[32])
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM,
                                                      nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG)))
        return false;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool done = BCRYPT_SUCCESS(::BCryptCreateHash(
        algorithm, &hash, nullptr, 0,
        reinterpret_cast<PUCHAR>(const_cast<char *>(key.data())), ULONG(key.size()), 0));
    done = done
           && BCRYPT_SUCCESS(::BCryptHashData(
               hash, reinterpret_cast<PUCHAR>(const_cast<char *>(bytes.data())),
               ULONG(bytes.size()), 0))
           && BCRYPT_SUCCESS(::BCryptFinishHash(hash, digest, sizeof digest, 0));
    if (hash)
        ::BCryptDestroyHash(hash);
    ::BCryptCloseAlgorithmProvider(algorithm, 0);
    return done;
}

bool renameUnlessTaken(const Folder &folder, const std::string &from, const std::string &to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a name that is taken.
    if (::MoveFileExW(childPath(folder, from).c_str(), childPath(folder, to).c_str(),
                      MOVEFILE_WRITE_THROUGH))
        return true;
    setErrnoFromLastError();
    return false;
}

}  // namespace quill::platform
