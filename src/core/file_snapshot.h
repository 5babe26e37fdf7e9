#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include "file_status.h"
#include "unit_encoding.h"

namespace quill {

namespace platform {
class Descriptor;
}

// Whether opening a path may pass through symbolic links.
enum class Links {
    follow,
    // For a path settled when the unit was opened (FileSnapshot::resolvedPath): a symbolic link
    // anywhere on it now is one that took the place of the file or of one of its folders since.
    refuse,
};

// A file read whole into memory at one moment, with its status at that moment. It is read, not
// mapped, so that a program cutting the file meanwhile cannot end this one.
// Opening never blocks and refuses what is no text file of a disk:
// - "I/O error 21" for a folder, the input/output texts for the other open and read failures;
// - "This is not a regular file (a pipe, a device or a socket): it is not a Pascal text unit";
// - with Links::refuse, "<path> was replaced by a symbolic link since it was opened: nothing
//   was written. Open it again."
// The file is closed again before the constructor returns.
class FileSnapshot {
public:
    explicit FileSnapshot(const std::string &path, Links links = Links::follow);
    // Reads the file open at `file`, whose settled path is `resolvedPath`, from its start
    // without moving its position: the open that holds a unit's lock (unit_lock.h) serves its
    // read as well, and the snapshot is of the very file locked.
    FileSnapshot(const platform::Descriptor &file, std::string resolvedPath);
    FileSnapshot(const FileSnapshot &) = delete;
    FileSnapshot &operator=(const FileSnapshot &) = delete;

    std::string_view bytes() const { return bytes_; }
    // Hands the bytes over, leaving none: the saved unit's text is made in their place, so that
    // a large unit is held once. The memory has room for the text to grow by a sixteenth.
    std::string takeBytes()
    {
        decidedEncoding_.reset();
        return std::move(bytes_);
    }
    const FileStatus &status() const { return status_; }

    // The file that was read, as an absolute path without symbolic links: the file that a later
    // write must go to, whatever takes the place of the path it was opened by.
    const std::string &resolvedPath() const { return resolvedPath_; }

    // The wall-clock time just before the file was opened: a change stamped no earlier than
    // this (file times are coarse) may have come after the read without showing in the status.
    const FileTime &readStarted() const { return readStarted_; }

    // The encoding the open decided from these very bytes (UnitText), kept with them so that
    // the save of a snapshot handed over unchanged does not decide it again. A snapshot read
    // afresh has none: its save decides anew, and so sees an encoding another program changed.
    void keepDecidedEncoding(const UnitEncoding &encoding, std::string_view codePageSetting)
    {
        decidedEncoding_.emplace(encoding, std::string(codePageSetting));
    }
    // The encoding kept, when it was decided with the same code page setting; null otherwise.
    const UnitEncoding *decidedEncoding(std::string_view codePageSetting) const
    {
        if (decidedEncoding_ && decidedEncoding_->second == codePageSetting)
            return &decidedEncoding_->first;
        return nullptr;
    }

private:
    void readWhole(const platform::Descriptor &file);

    std::string bytes_;
    std::optional<std::pair<UnitEncoding, std::string>> decidedEncoding_;
    FileStatus status_;
    std::string resolvedPath_;
    FileTime readStarted_;
};

// Whether the file whose status is `now` is provably the one `snapshot` read, with the same
// bytes: the same identity (device and inode), size, and modification and change times to the
// nanosecond, and not racily clean as git calls it: a file stamped no earlier than shortly before
// the read started (file times are taken from a clock that lags by a tick, or are whole seconds
// on some file systems) may have changed after the read without its status showing it.
bool isProvablyUnchanged(const FileSnapshot &snapshot, const FileStatus &now);

// A snapshot an open read, kept for the save that follows, so that an open and a save read the
// unit once. A copy keeps none: the copy's save reads the file again.
class KeptSnapshot {
public:
    KeptSnapshot() = default;
    explicit KeptSnapshot(std::unique_ptr<FileSnapshot> snapshot) : snapshot_(std::move(snapshot)) {}
    KeptSnapshot(const KeptSnapshot &) noexcept {}
    KeptSnapshot &operator=(const KeptSnapshot &other) noexcept
    {
        if (this != &other)
            snapshot_.reset();
        return *this;
    }
    KeptSnapshot(KeptSnapshot &&) noexcept = default;
    KeptSnapshot &operator=(KeptSnapshot &&) noexcept = default;

    const FileSnapshot *get() const { return snapshot_.get(); }
    std::unique_ptr<FileSnapshot> take() { return std::move(snapshot_); }
    void reset() { snapshot_.reset(); }

private:
    std::unique_ptr<FileSnapshot> snapshot_;
};

}  // namespace quill
