#pragma once

#include <cstddef>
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

    bool startedWithByteOrderMark() const { return startedWithByteOrderMark_; }

private:
    bool fill();
    void skipRestOfPhysicalLine();

    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    bool startedWithByteOrderMark_ = false;
};

// Gives the file at `path` exactly `bytes` without ever leaving it half written: the bytes go to
// a new file in the same folder, which is flushed to disk, given the old file's permission bits
// (and owner, where allowed) and then renamed over it. A path that is a symbolic link has its
// target replaced, so the link stays a link. The old file stays as it was on every failure:
// - "Cannot create file "<full path>". <system text>" when the file may not be written or no
//   new file can be made beside it;
// - "Stream write error" when writing or flushing stops short (full disk, file size limit).
void replaceFileContents(const std::string &path, std::string_view bytes);

}  // namespace quill
