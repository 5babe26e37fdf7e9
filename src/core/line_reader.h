#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quill {

class FileSnapshot;

// Reads text line by line out of bytes in memory, byte for byte:
// - a line ends at LF or CR LF; a CR not followed by LF is dropped and the line goes on;
// - a last line without a break is a line, a break at the very end starts no further line;
// - Ctrl-Z at the start of a line ends the input; inside a line it ends that line's text and
//   the rest of the physical line, break included, is skipped;
// - a UTF-8 byte-order mark at the very start is not part of the first line (see
//   startedWithByteOrderMark), so that it can be kept at the start of the file on a rewrite.
class LineReader {
public:
    // The bytes must outlive the reader.
    explicit LineReader(std::string_view bytes);
    // Reads the file at `path` whole first (FileSnapshot, following links) and keeps it. Mind
    // that a std::string argument picks this one: bytes held in a string go in as string_view.
    explicit LineReader(const std::string &path);
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // Reads the next line into `line`; false at the end of the input.
    bool next(std::string &line);
    // The same, without a copy where it can: `line` is then a view into the input (a line with
    // no CR but the one ending it), else into `scratch`, which holds the line as next() makes it.
    bool next(std::string_view &line, std::string &scratch);

    // Reads the rest of the input as next() would, up to its end or an end-of-file Ctrl-Z,
    // without handing out lines.
    void skipToEnd();

    // The byte position, counted from the first byte of the input (a byte-order mark included),
    // where the line the next call of next() gives starts; at the end of the input, the input's
    // size or the position of the Ctrl-Z that ended it.
    std::size_t offset() const { return pos_; }

    bool startedWithByteOrderMark() const { return startedWithByteOrderMark_; }

    // Whether a NUL byte stood anywhere in the input read so far; once the input has ended, in
    // the bytes behind an end-of-file Ctrl-Z too. No Pascal source holds one; a binary file
    // nearly always does.
    bool sawNulByte() const { return sawNulByte_; }

    // Whether the input starts, after a byte-order mark, with a Ctrl-Z that has further bytes
    // behind it: the reader finds no line in it, yet the file is not empty. A text editor never
    // writes that; some binary formats start so.
    bool startsWithCtrlZ() const { return startsWithCtrlZ_; }

    // False when the input read so far shows it is no text: see refuseNonTextFile.
    bool looksLikeText() const { return !sawNulByte_ && !startsWithCtrlZ_; }

    // The size of the input.
    std::size_t sizeHint() const { return bytes_.size(); }

private:
    explicit LineReader(std::unique_ptr<FileSnapshot> snapshot);
    void skipRestOfPhysicalLine();
    void endInput();
    void noteNulBytes(const char *bytes, std::size_t length);

    std::unique_ptr<FileSnapshot> snapshot_;
    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool ended_ = false;
    bool startedWithByteOrderMark_ = false;
    bool sawNulByte_ = false;
    bool startsWithCtrlZ_ = false;
};

// Fails when the reader's input is no text: the text rules would wreck it, so it is neither
// taken into the editor nor written.
// - "This file holds NUL bytes: it is not a Pascal text unit" (binary, or UTF-16);
// - "This file starts with a Ctrl-Z byte: it is not a Pascal text unit".
void refuseNonTextFile(const LineReader &reader);

// Whether every line break in `bytes` is a lone LF (and there is one): such a unit is written
// with LF; CR LF, mixed line ends or none at all give CR LF.
bool endsLinesWithLfAlone(std::string_view bytes);

}  // namespace quill
