#include "file_snapshot.h"

#include "file_errors.h"
#include "large_buffer.h"
#include "platform.h"
#include "unit_encoding.h"

#include <algorithm>
#include <cstring>

namespace quill {

namespace {

constexpr char ctrlZ = 0x1A;

}  // namespace

FileStart::FileStart(const std::string &path, std::size_t keptBytes)
{
    platform::OpenedFile opened = openRegularFileOrThrow(path, false, platform::Access::read);
    platform::Descriptor &file = opened.file;
    // The whole file when it fits, with a byte more so that the read finds its end.
    const std::size_t wanted = std::min(std::size_t(opened.status.size) + 1, keptBytes);
    reserveLarge(start_, wanted);
    start_.resize(wanted);
    start_.resize(readUpToOrThrow(file.get(), start_.data(), wanted));
    whole_ = start_.size() < wanted;
    resolvedPath_ = platform::resolvedPathOf(file.get(), opened.status, path);
    file_ = file.release();
}

FileStart::~FileStart()
{
    platform::Descriptor closed(file_);
}

bool FileStart::restHoldsNulOrCtrlZ(EncodingEvidence *evidence)
{
    if (whole_)
        return false;
    // A piece at a time into one small buffer: only looked at, never kept.
    std::string piece(restPieceBytes, '\0');
    for (;;) {
        const std::size_t got = readUpToOrThrow(file_, piece.data(), piece.size());
        const std::string_view read(piece.data(), got);
        if (read.find('\0') != std::string_view::npos
            || read.find(ctrlZ) != std::string_view::npos)
            return true;
        if (evidence)
            evidence->add(read);
        if (got < piece.size())
            return false;
    }
}

FileSnapshot::FileSnapshot(const std::string &path, Links links)
    : readStarted_(platform::wallClockNow())
{
    platform::OpenedFile opened =
        openRegularFileOrThrow(path, links == Links::refuse, platform::Access::read);
    const platform::Descriptor &file = opened.file;
    status_ = opened.status;

    // One byte more than the file's size, so that the read that finds the end needs no second
    // buffer; a file that grew meanwhile is read to its new end all the same. The room beyond
    // is for the saved text that takes the bytes over (takeBytes): pages never written cost
    // no memory, and large ones are asked for in huge pages (reserveLarge).
    const auto fileSize = std::size_t(status_.size);
    reserveLarge(bytes_, fileSize + fileSize / 16 + 4096);
    std::size_t size = 0;
    for (std::size_t capacity = fileSize + 1;; capacity *= 2) {
        bytes_.resize(capacity);
        const std::size_t room = capacity - size;
        const std::size_t got = readUpToOrThrow(file.get(), bytes_.data() + size, room);
        size += got;
        if (got < room)
            break;
    }
    bytes_.resize(size);
    resolvedPath_ = platform::resolvedPathOf(file.get(), status_, path);
}

}  // namespace quill
