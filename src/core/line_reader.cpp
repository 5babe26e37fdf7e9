#include "line_reader.h"

#include "byte_order_mark.h"
#include "byte_search.h"
#include "file_snapshot.h"
#include "quill_error.h"

#include <algorithm>
#include <cstring>

namespace quill {

namespace {

constexpr char ctrlZ = 0x1A;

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

LineReader::LineReader(std::string_view bytes) : bytes_(bytes)
{
    if (bytes_.starts_with(utf8ByteOrderMark)) {
        startedWithByteOrderMark_ = true;
        pos_ = utf8ByteOrderMark.size();
    }
    startsWithCtrlZ_ = bytes_.size() > pos_ + 1 && bytes_[pos_] == ctrlZ;
}

LineReader::LineReader(const std::string &path)
    : LineReader(std::make_unique<FileSnapshot>(path))
{
}

LineReader::LineReader(std::unique_ptr<FileSnapshot> snapshot) : LineReader(snapshot->bytes())
{
    snapshot_ = std::move(snapshot);
}

LineReader::~LineReader() = default;

void LineReader::noteNulBytes(const char *bytes, std::size_t length)
{
    if (!sawNulByte_ && length > 0 && std::memchr(bytes, '\0', length))
        sawNulByte_ = true;
}

void LineReader::skipRestOfPhysicalLine()
{
    const char *from = bytes_.data() + pos_;
    const std::size_t available = bytes_.size() - pos_;
    const auto *lf = static_cast<const char *>(std::memchr(from, '\n', available));
    noteNulBytes(from, lf ? std::size_t(lf - from) : available);
    pos_ = lf ? std::size_t(lf - bytes_.data()) + 1 : bytes_.size();
}

void LineReader::endInput()
{
    // Bytes behind an end-of-file Ctrl-Z are no line, yet a NUL among them still shows a file
    // that is no text (a PNG holds a Ctrl-Z in its first bytes and NULs after it).
    if (!ended_)
        noteNulBytes(bytes_.data() + pos_, bytes_.size() - pos_);
    ended_ = true;
}

bool LineReader::next(std::string &line)
{
    std::string_view view;
    if (!next(view, line))
        return false;
    if (view.data() != line.data())
        line.assign(view);
    return true;
}

bool LineReader::next(std::string_view &line, std::string &scratch)
{
    scratch.clear();
    if (ended_ || pos_ == bytes_.size() || bytes_[pos_] == ctrlZ) {
        endInput();
        return false;
    }
    const char *start = bytes_.data() + pos_;
    const std::size_t available = bytes_.size() - pos_;
    // The usual line: its bytes up to an LF, a CR LF or the end of the input, with no other CR,
    // no NUL and no Ctrl-Z among them.
    const std::size_t stop = firstOfBytes<'\n', '\r', '\0', ctrlZ>(start, available);
    const bool endsHere = stop == available || start[stop] == '\n';
    const bool endsAtCr =
        !endsHere && start[stop] == '\r' && (stop + 1 == available || start[stop + 1] == '\n');
    if (endsHere || endsAtCr) {
        line = std::string_view(start, stop);
        pos_ += std::min(available, stop + (endsAtCr ? 2 : 1));
        return true;
    }
    const auto *lf = static_cast<const char *>(std::memchr(start, '\n', available));
    const std::size_t segment = lf ? std::size_t(lf - start) : available;
    const auto *z = static_cast<const char *>(std::memchr(start, ctrlZ, segment));
    noteNulBytes(start, z ? std::size_t(z - start) : segment);
    if (z) {
        appendWithoutCr(scratch, start, std::size_t(z - start));
        pos_ += std::size_t(z - start);
        skipRestOfPhysicalLine();
    } else {
        appendWithoutCr(scratch, start, segment);
        pos_ += lf ? segment + 1 : segment;
    }
    line = scratch;
    return true;
}

void LineReader::skipToEnd()
{
    // Only a Ctrl-Z can end the input early, and only one that starts a line; one inside a line
    // drops the rest of that line. So look from Ctrl-Z to Ctrl-Z instead of from line to line.
    while (!ended_) {
        if (pos_ == bytes_.size()) {
            endInput();
            break;
        }
        const char *start = bytes_.data() + pos_;
        const std::size_t available = bytes_.size() - pos_;
        const auto *z = static_cast<const char *>(std::memchr(start, ctrlZ, available));
        noteNulBytes(start, z ? std::size_t(z - start) : available);
        if (!z) {
            pos_ = bytes_.size();
        } else if (z == start || z[-1] == '\n') {
            // pos_ always stands at a line start here, so a mark right there starts one too.
            pos_ = std::size_t(z - bytes_.data());
            endInput();
        } else {
            pos_ = std::size_t(z - bytes_.data());
            skipRestOfPhysicalLine();
        }
    }
}

void refuseNonTextFile(const LineReader &reader)
{
    if (reader.sawNulByte())
        throw QuillError(FailureKind::nulBytes, {});
    if (reader.startsWithCtrlZ())
        throw QuillError(FailureKind::startsWithCtrlZ, {});
}

bool endsLinesWithLfAlone(std::string_view bytes)
{
    return bytes.find('\n') != std::string_view::npos
           && bytes.find("\r\n") == std::string_view::npos;
}

}  // namespace quill
