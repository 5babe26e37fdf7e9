#pragma once

// The status of a file as the core reads it: `struct stat` with the fields the core uses
// (st_dev, st_ino, st_mode, st_nlink, st_uid, st_size, st_mtim).
//
// On Linux that is the system's own. Windows' C library has a `struct stat` too, but with a
// 16-bit inode and whole seconds; there the core's code, all of it in namespace quill, finds
// this fuller one first: the volume's serial number and the file's 64-bit index stand for the
// device and the inode, as GetFileInformationByHandle gives them.

#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <cstdint>
#include <ctime>

#ifndef S_IFLNK
#define S_IFLNK 0120000
#endif
#ifndef S_ISLNK
#define S_ISLNK(mode) (((mode) & S_IFMT) == S_IFLNK)
#endif

namespace quill {

struct stat {
    std::uint64_t st_dev = 0;
    std::uint64_t st_ino = 0;
    unsigned st_mode = 0;
    unsigned st_nlink = 0;
    unsigned st_uid = 0;
    unsigned st_gid = 0;
    std::int64_t st_size = 0;
    struct timespec st_mtim {};
};

}  // namespace quill
#endif

namespace quill {
// The same type by a name that code outside namespace quill can use.
using FileStatus = struct stat;
}  // namespace quill
