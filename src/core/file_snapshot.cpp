#include "file_snapshot.h"

#include "large_buffer.h"
#include "platform.h"

#include <ctime>

namespace quill {

FileSnapshot::FileSnapshot(const std::string &path, Links links)
    : readStarted_(platform::wallClockNow())
{
    const platform::Descriptor file = platform::openRegularFile(
        path, links == Links::refuse, platform::Access::read, status_);

    // One byte more than the file's size, so that the read that finds the end needs no second
    // buffer; a file that grew meanwhile is read to its new end all the same. The room beyond
    // is for the saved text that takes the bytes over (takeBytes): pages never written cost
    // no memory, and large ones are asked for in huge pages (reserveLarge).
    const auto fileSize = std::size_t(status_.st_size);
    reserveLarge(bytes_, fileSize + fileSize / 16 + 4096);
    std::size_t size = 0;
    for (std::size_t capacity = fileSize + 1;; capacity *= 2) {
        bytes_.resize(capacity);
        const std::size_t room = capacity - size;
        const std::size_t got = platform::readUpTo(file.get(), bytes_.data() + size, room);
        size += got;
        if (got < room)
            break;
    }
    bytes_.resize(size);
    resolvedPath_ = platform::resolvedPathOf(file.get(), status_, path);
}

namespace {

// File times on Linux come from a clock that is read once a tick (at most 10 ms at 100 Hz), so
// a write a moment after the read may be stamped a moment before it; whole-second times (some
// file systems, network disks) may be two seconds behind, as the last check before a rename
// allows for (file_replace.cpp).
constexpr long fineTimesLagNanoseconds = 50'000'000;
constexpr std::time_t coarseTimesLagSeconds = 2;

bool sameTime(const struct timespec &now, const struct timespec &then)
{
    return now.tv_sec == then.tv_sec && now.tv_nsec == then.tv_nsec;
}

// Whether `stamp`, lagging as file times may, can stand for a moment at or after `moment`.
bool mayBeNoEarlierThan(struct timespec stamp, const struct timespec &moment, bool coarse)
{
    if (coarse)
        return stamp.tv_sec + coarseTimesLagSeconds >= moment.tv_sec;
    stamp.tv_nsec += fineTimesLagNanoseconds;
    if (stamp.tv_nsec >= 1'000'000'000) {
        stamp.tv_nsec -= 1'000'000'000;
        ++stamp.tv_sec;
    }
    return stamp.tv_sec > moment.tv_sec
           || (stamp.tv_sec == moment.tv_sec && stamp.tv_nsec >= moment.tv_nsec);
}

}  // namespace

bool isProvablyUnchanged(const FileSnapshot &snapshot, const struct stat &now)
{
    const struct stat &then = snapshot.status();
    if (now.st_dev != then.st_dev || now.st_ino != then.st_ino || now.st_size != then.st_size
        || !sameTime(now.st_mtim, then.st_mtim))
        return false;
    // Whole-second times tell a file system that keeps no finer ones.
    bool coarse = then.st_mtim.tv_nsec == 0;
#ifndef _WIN32
    if (!sameTime(now.st_ctim, then.st_ctim))
        return false;
    coarse = coarse && then.st_ctim.tv_nsec == 0;
    if (mayBeNoEarlierThan(then.st_ctim, snapshot.readStarted(), coarse))
        return false;
#endif
    return !mayBeNoEarlierThan(then.st_mtim, snapshot.readStarted(), coarse);
}

}  // namespace quill
