#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include "file_status.h"

namespace quill {

class EncodingEvidence;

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

    std::string_view bytes() const { return bytes_; }
    // Hands the bytes over, leaving none: the saved unit's text is made in their place, so that
    // a large unit is held once. The memory has room for the text to grow by a sixteenth.
    std::string takeBytes() { return std::move(bytes_); }
    const FileStatus &status() const { return status_; }

    // The file that was read, as an absolute path without symbolic links: the file that a later
    // write must go to, whatever takes the place of the path it was opened by.
    const std::string &resolvedPath() const { return resolvedPath_; }

    // The wall-clock time just before the file was opened: a change stamped no earlier than
    // this (file times are coarse) may have come after the read without showing in the status.
    const FileTime &readStarted() const { return readStarted_; }

private:
    std::string bytes_;
    FileStatus status_;
    std::string resolvedPath_;
    FileTime readStarted_;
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
    // Every piece read up to the first such byte goes to `evidence` as well.
    bool restHoldsNulOrCtrlZ(EncodingEvidence *evidence = nullptr);
    const std::string &resolvedPath() const { return resolvedPath_; }

private:
    static constexpr std::size_t restPieceBytes = 256 * 1024;

    int file_ = -1;
    std::string start_;
    bool whole_ = false;
    std::string resolvedPath_;
};

}  // namespace quill
