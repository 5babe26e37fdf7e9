#include "text_file.h"

#include "quill_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quill {

namespace {

// Big enough that a read costs few system calls; small enough that the sanitizers serve it from
// their pools instead of mapping fresh pages for every reader, which cut fuzzing speed tenfold.
constexpr std::size_t bufferSize = 64 * 1024;
constexpr char ctrlZ = 0x1A;
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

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

LineReader::LineReader(const std::string &path)
    // Not zero-filled: a short unit should not pay for clearing the whole buffer.
    : buffer_(std::make_unique_for_overwrite<char[]>(bufferSize))
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        throwIoError(errno);

    // Fill until three bytes are there or the file ends, then look for the mark.
    while (end_ < byteOrderMark.size() && fill()) {
    }
    if (std::string_view(buffer_.get(), end_).starts_with(byteOrderMark)) {
        startedWithByteOrderMark_ = true;
        pos_ = byteOrderMark.size();
    }
}

LineReader::~LineReader()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Moves unread bytes to the front and reads more behind them; false at the end of the file.
bool LineReader::fill()
{
    if (pos_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.get() + end_, bufferSize - end_);
        if (got > 0) {
            end_ += std::size_t(got);
            return true;
        }
        if (got == 0)
            return false;
        if (errno != EINTR)
            throwIoError(errno);
    }
}

void LineReader::skipRestOfPhysicalLine()
{
    for (;;) {
        const auto *lf = static_cast<const char *>(
            std::memchr(buffer_.get() + pos_, '\n', end_ - pos_));
        if (lf) {
            pos_ = std::size_t(lf - buffer_.get()) + 1;
            return;
        }
        pos_ = end_;
        if (!fill())
            return;
    }
}

bool LineReader::next(std::string &line)
{
    line.clear();
    if (ended_)
        return false;

    bool atLineStart = true;
    for (;;) {
        if (pos_ == end_ && !fill()) {
            ended_ = true;
            return !atLineStart;
        }
        const char *start = buffer_.get() + pos_;
        if (atLineStart && *start == ctrlZ) {
            ended_ = true;
            return false;
        }
        atLineStart = false;

        const std::size_t available = end_ - pos_;
        const auto *lf = static_cast<const char *>(std::memchr(start, '\n', available));
        const std::size_t segment = lf ? std::size_t(lf - start) : available;
        const auto *z = static_cast<const char *>(std::memchr(start, ctrlZ, segment));
        if (z) {
            appendWithoutCr(line, start, std::size_t(z - start));
            pos_ += std::size_t(z - start);
            skipRestOfPhysicalLine();
            return true;
        }
        appendWithoutCr(line, start, segment);
        if (lf) {
            pos_ += segment + 1;
            return true;
        }
        pos_ = end_;
    }
}

}  // namespace quill
