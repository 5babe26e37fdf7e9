#pragma once

// A file's status in the core's own terms, as the platform seam (platform.h) gives it on every
// system: which file it is, what kind, how large, when it last changed, how many names it has
// and whose it is. No system's `struct stat` reaches the core.

#include <compare>
#include <cstdint>

namespace quill {

// Which file: the device and the inode on Linux, the volume's serial number and the file's
// 64-bit index on Windows. Two names lead to one file when their identities are equal.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend auto operator<=>(const FileIdentity &, const FileIdentity &) = default;
};

// A moment as file systems stamp files: seconds since 1970 and the nanoseconds in that second.
struct FileTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;

    friend auto operator<=>(const FileTime &, const FileTime &) = default;
};

enum class FileKind {
    regular,
    folder,
    // A symbolic link itself (on Windows any name-surrogate reparse point, a junction among
    // them), as a status that does not follow links reports it.
    link,
    // A pipe, device or socket.
    other,
};

struct FileStatus {
    FileIdentity identity;
    FileKind kind = FileKind::other;
    std::int64_t size = 0;
    // When the bytes last changed, and when the file's bytes or status last changed (the
    // inode's change time; on Windows the change time the file system keeps).
    FileTime modified;
    FileTime changed;
    std::uint64_t linkCount = 0;
    // The owner and group by number (Linux); 0 on Windows, which does not tell them here.
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    // The permission bits, as chmod takes them (07777 at most). On Windows 0666, or 0444 for a
    // read-only file.
    std::uint32_t permissions = 0;

    bool isRegular() const { return kind == FileKind::regular; }
    bool isFolder() const { return kind == FileKind::folder; }
    bool isLink() const { return kind == FileKind::link; }
};

}  // namespace quill
