#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace quill {

// Whether opening a path may pass through symbolic links.
enum class Links {
    follow,
    // For a path settled when the unit was opened (FileSnapshot::resolvedPath): a symbolic link
    // anywhere on it now is one that took the place of the file or of one of its folders since.
    refuse,
};

// A file read whole into memory at one moment, with its status at that moment. It is read with
// read(), not mapped, so that a program cutting the file meanwhile cannot end this one.
// Opening never blocks and refuses what is no text file of a disk:
// - "I/O error 21" for a folder, the input/output texts for the other open and read failures;
// - "This is not a regular file (a pipe, a device or a socket): it is not a Pascal text unit";
// - with Links::refuse, "<path> was replaced by a symbolic link since it was opened: nothing
//   was written. Open it again."
// The file is closed again before the constructor returns.
class FileSnapshot {
public:
    explicit FileSnapshot(const std::string &path, Links links = Links::follow);
    FileSnapshot(const FileSnapshot &) = delete;
    FileSnapshot &operator=(const FileSnapshot &) = delete;

    std::string_view bytes() const { return {data_.get(), size_}; }
    const struct stat &status() const { return status_; }

    // The file that was read, as an absolute path without symbolic links: the file that a later
    // write must go to, whatever takes the place of the path it was opened by.
    const std::string &resolvedPath() const { return resolvedPath_; }

private:
    // Frees the bytes; large files get memory of their own from the system (see the .cpp).
    struct Release {
        std::size_t mappedLength;
        void operator()(char *bytes) const;
    };
    using Memory = std::unique_ptr<char[], Release>;
    static Memory allocate(std::size_t capacity);

    Memory data_;
    std::size_t size_ = 0;
    struct stat status_ {};
    std::string resolvedPath_;
};

// The start of a file, for a reader that needs only its first lines: up to `keptBytes` of it
// are kept, and the rest can be read a piece at a time and only looked at for NUL and Ctrl-Z
// bytes. Opens and refuses as FileSnapshot does (following links), with the same texts; the
// file stays open until the object goes.
class FileStart {
public:
    FileStart(const std::string &path, std::size_t keptBytes);
    ~FileStart();
    FileStart(const FileStart &) = delete;
    FileStart &operator=(const FileStart &) = delete;

    // The bytes kept: the file's first bytes, all of them when whole().
    std::string_view bytes() const { return start_; }
    bool whole() const { return whole_; }
    // Reads the rest of the file: whether a byte after bytes() is a NUL or a Ctrl-Z. Once.
    bool restHoldsNulOrCtrlZ();
    const std::string &resolvedPath() const { return resolvedPath_; }

private:
    static constexpr std::size_t restPieceBytes = 256 * 1024;

    int file_ = -1;
    std::string start_;
    bool whole_ = false;
    std::string resolvedPath_;
};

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

    // Reads the rest of the input as next() would, up to its end or an end-of-file Ctrl-Z,
    // without handing out lines.
    void skipToEnd();

    // The byte position, counted from the first byte of the input (a byte-order mark included),
    // where the line the next call of next() gives starts; at the end of the input, the input's
    // size or the position of the Ctrl-Z that ended it.
    std::size_t offset() const { return pos_; }

    bool startedWithByteOrderMark() const { return startedWithByteOrderMark_; }

    // Whether a NUL byte stood anywhere in the input read so far, up to its end (an
    // end-of-file Ctrl-Z included). No Pascal source holds one; a binary file nearly always does.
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

// Gives the file at `path` exactly the bytes of `parts`, one after the other, without ever
// leaving it cut. The new bytes go to a new file in the same folder and are flushed to disk.
// Then, as a rule, that file gets the old file's permission bits, owner, group and extended
// attributes (POSIX ACLs among them) and is renamed over it.
//
// Without `before`, a `path` that is a symbolic link has its target replaced, so the link stays
// a link; the owner and the attributes are kept where the system allows it.
//
// With `before`, a snapshot of the file at `path` taken for this write, `path` is a settled
// path (Links::refuse) and the file is kept whole in every respect: a file with more than one
// hard link, or whose owner, group or attributes the new file cannot be given, is written in
// place instead, once the new bytes are safe in the new file, which is removed afterwards. If
// writing in place fails, the old bytes from `before` are written back.
//
// Failures, after which the old file holds its old bytes:
// - "Cannot create file "<full path>". <system text>" when the file may not be written or no
//   new file can be made beside it;
// - "Stream write error" when writing or flushing stops short (full disk, file size limit);
// - with `before`: "<path> was replaced by a symbolic link since it was opened: nothing was
//   written. Open it again."; "<path> was changed by another program during the save: nothing
//   was written. Save it again." when the file is no longer the one `before` read.
void replaceFileContents(const std::string &path, std::initializer_list<std::string_view> parts,
                         const FileSnapshot *before = nullptr);
void replaceFileContents(const std::string &path, std::string_view bytes,
                         const FileSnapshot *before = nullptr);

}  // namespace quill
