#include "file_snapshot.h"

#include "file_errors.h"
#include "large_buffer.h"
#include "platform.h"

#include <ctime>

namespace quill {

FileSnapshot::FileSnapshot(const std::string &path, Links links)
    : readStarted_(platform::wallClockNow())
{
    platform::OpenedFile opened =
        openRegularFileOrThrow(path, links == Links::refuse, platform::Access::read);
    status_ = opened.status;
    readWhole(opened.file);
    resolvedPath_ = platform::resolvedPathOf(opened.file, status_, path);
}

FileSnapshot::FileSnapshot(const platform::Descriptor &file, std::string resolvedPath)
    : resolvedPath_(std::move(resolvedPath)), readStarted_(platform::wallClockNow())
{
    // The status as the read starts, not as the file was opened: the lock may have been waited
    // for, and a stopped save's old bytes put back, since.
    if (!platform::statOf(file, status_))
        throwReadFailure();
    readWhole(file);
}

void FileSnapshot::readWhole(const platform::Descriptor &file)
{
    // One byte more than the file's size, so that the read that finds the end needs no second
    // buffer; a file that grew meanwhile is read to its new end all the same. The room beyond
    // is for the saved text that takes the bytes over (takeBytes): pages never written cost
    // no memory, and large ones are asked for in huge pages (reserveLarge). The reads give
    // their offset, so that where the file's position stands does not matter.
    const auto fileSize = std::size_t(status_.size);
    reserveLarge(bytes_, fileSize + fileSize / 16 + 4096);
    std::size_t size = 0;
    for (std::size_t capacity = fileSize + 1;; capacity *= 2) {
        bytes_.resize(capacity);
        const std::size_t room = capacity - size;
        const std::size_t got =
            readAtOrThrow(file, bytes_.data() + size, room, std::int64_t(size));
        size += got;
        if (got < room)
            break;
    }
    bytes_.resize(size);
}

namespace {

// File times on Linux come from a clock that is read once a tick (at most 10 ms at 100 Hz), so
// a write a moment after the read may be stamped a moment before it; whole-second times (some
// file systems, network disks) may be two seconds behind, as the last check before a rename
// allows for (file_replace.cpp).
constexpr std::int64_t fineTimesLagNanoseconds = 50'000'000;
constexpr std::int64_t coarseTimesLagSeconds = 2;

// Whether `stamp`, lagging as file times may, can stand for a moment at or after `moment`.
bool mayBeNoEarlierThan(FileTime stamp, const FileTime &moment, bool coarse)
{
    if (coarse)
        return stamp.seconds + coarseTimesLagSeconds >= moment.seconds;
    stamp.nanoseconds += fineTimesLagNanoseconds;
    if (stamp.nanoseconds >= 1'000'000'000) {
        stamp.nanoseconds -= 1'000'000'000;
        ++stamp.seconds;
    }
    return stamp >= moment;
}

}  // namespace

bool isProvablyUnchanged(const FileSnapshot &snapshot, const FileStatus &now)
{
    const FileStatus &then = snapshot.status();
    if (now.identity != then.identity || now.size != then.size || now.modified != then.modified)
        return false;
    // Whole-second times tell a file system that keeps no finer ones.
    bool coarse = then.modified.nanoseconds == 0;
#ifndef _WIN32
    if (now.changed != then.changed)
        return false;
    coarse = coarse && then.changed.nanoseconds == 0;
    if (mayBeNoEarlierThan(then.changed, snapshot.readStarted(), coarse))
        return false;
#endif
    return !mayBeNoEarlierThan(then.modified, snapshot.readStarted(), coarse);
}

}  // namespace quill
