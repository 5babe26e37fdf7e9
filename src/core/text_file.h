#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// Reads a text file line by line, byte for byte:
// - a line ends at LF or CR LF; a CR not followed by LF is dropped and the line goes on;
// - a last line without a break is a line, a break at the very end starts no further line;
// - Ctrl-Z at the start of a line ends the input; inside a line it ends that line's text and
//   the rest of the physical line, break included, is skipped;
// - a UTF-8 byte-order mark at the very start is not part of the first line (see
//   startedWithByteOrderMark), so that it can be kept at the start of the file on a rewrite.
// Open and read failures throw QuillError with the input/output text; the file is closed by
// the destructor on every path.
class LineReader {
public:
    explicit LineReader(const std::string &path);
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // Reads the next line into `line`; false at the end of the input.
    bool next(std::string &line);

    // Reads the rest of the input as next() would, up to its end or an end-of-file Ctrl-Z, and
    // fails where next() would fail, without handing out lines.
    void skipToEnd();

    bool startedWithByteOrderMark() const { return startedWithByteOrderMark_; }

    // Whether a NUL byte stood anywhere in the input read so far, up to its end (an
    // end-of-file Ctrl-Z included). No Pascal source holds one; a binary file nearly always does.
    bool sawNulByte() const { return sawNulByte_; }

    // The file's size when it was opened, 0 when the system does not tell (pipes, devices).
    std::size_t sizeHint() const { return sizeHint_; }

private:
    bool fill();
    void skipRestOfPhysicalLine();
    void noteNulBytes(const char *bytes, std::size_t length);

    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::size_t sizeHint_ = 0;
    bool ended_ = false;
    bool startedWithByteOrderMark_ = false;
    bool sawNulByte_ = false;
};

// Fails when the reader met a NUL byte: the file is binary (or UTF-16) and the text rules would
// wreck it, so it is neither taken into the editor nor written.
void refuseBinaryFile(const LineReader &reader);

// Gives the file at `path` exactly `bytes` without ever leaving it half written: the bytes go to
// a new file in the same folder, which is flushed to disk, given the old file's permission bits
// (and owner, where allowed) and then renamed over it. A path that is a symbolic link has its
// target replaced, so the link stays a link. The old file stays as it was on every failure:
// - "Cannot create file "<full path>". <system text>" when the file may not be written or no
//   new file can be made beside it;
// - "Stream write error" when writing or flushing stops short (full disk, file size limit).
void replaceFileContents(const std::string &path, std::string_view bytes);

// The same for content given in parts, written one after the other, so that a large text need
// not be copied just to put a few bytes in front of it.
void replaceFileContents(const std::string &path, std::initializer_list<std::string_view> parts);

}  // namespace quill
