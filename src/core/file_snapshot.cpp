#include "file_snapshot.h"

#include "large_buffer.h"
#include "platform.h"

#include <algorithm>
#include <cstring>

namespace quill {

namespace {

constexpr char ctrlZ = 0x1A;

}  // namespace

void FileSnapshot::Release::operator()(char *bytes) const
{
    if (mappedLength > 0)
        platform::releaseHugePages(bytes, mappedLength);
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
        if (char *bytes = platform::allocateHugePages(length))
            return Memory(bytes, Release{length});
    }
    return Memory(new char[capacity], Release{0});
}

FileStart::FileStart(const std::string &path, std::size_t keptBytes)
{
    struct stat status {};
    platform::Descriptor file =
        platform::openRegularFile(path, false, platform::Access::read, status);
    // The whole file when it fits, with a byte more so that the read finds its end.
    const std::size_t wanted = std::min(std::size_t(status.st_size) + 1, keptBytes);
    reserveLarge(start_, wanted);
    start_.resize(wanted);
    start_.resize(platform::readUpTo(file.get(), start_.data(), wanted));
    whole_ = start_.size() < wanted;
    resolvedPath_ = platform::resolvedPathOf(file.get(), status, path);
    file_ = file.release();
}

FileStart::~FileStart()
{
    platform::Descriptor closed(file_);
}

bool FileStart::restHoldsNulOrCtrlZ()
{
    if (whole_)
        return false;
    // A piece at a time into one small buffer: only looked at, never kept.
    std::string piece(restPieceBytes, '\0');
    for (;;) {
        const std::size_t got = platform::readUpTo(file_, piece.data(), piece.size());
        const std::string_view read(piece.data(), got);
        if (read.find('\0') != std::string_view::npos
            || read.find(ctrlZ) != std::string_view::npos)
            return true;
        if (got < piece.size())
            return false;
    }
}

FileSnapshot::FileSnapshot(const std::string &path, Links links)
    : readStarted_(platform::wallClockNow())
{
    const platform::Descriptor file = platform::openRegularFile(
        path, links == Links::refuse, platform::Access::read, status_);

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
        const std::size_t got = platform::readUpTo(file.get(), data_.get() + size_, room);
        size_ += got;
        if (got < room)
            break;
    }
    resolvedPath_ = platform::resolvedPathOf(file.get(), status_, path);
}

}  // namespace quill
