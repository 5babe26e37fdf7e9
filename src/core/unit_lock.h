#pragma once

#include "file_snapshot.h"
#include "platform.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include "file_status.h"
#include "interrupted_save.h"

namespace quill {

// Quillmark's lock on a unit file, taken by every save from its read to its write, and by every
// open for its read: saves of one unit take turns, in one process or in several (the window and
// the command line alike), and an open never reads a unit another save is writing in place. It
// is an advisory lock on the file itself, held by an open file: other programs may ignore it,
// and the save still checks right before its write that the file is the one it read.
//
// A lock that another save holds is waited for, up to `wait`; the longest save measured (a
// 439 MB unit) takes a few seconds, so the default is far beyond any save that is still going
// and short of a window that hangs for good behind a save that is stopped (SIGSTOP) or stuck
// on a network disk. After that: Refusal(unitBusy), "<path> is locked by another save
// (Quillmark's or another program's) that has not ended in 30 seconds: nothing was written.
// Save it again once that save is done." (an open ends "it was not opened. Open it again once
// that save is done.").
//
// Taking the lock for a save also settles a save of the unit that was stopped halfway
// (save_journal.h): notice() holds the message that says so. Taken for an open, it only looks at
// such a save and writes nothing: interruptedSave() tells what it found.
//
// The file is opened as FileSnapshot opens it, with the same refusals and texts; a file system
// that takes no locks lets the work go on without one. The open file the lock is held by also
// serves the read of the unit (readLockedFile): an open and a save each open the unit once.
class UnitLock {
public:
    enum class Purpose { open, save };
    static constexpr std::chrono::milliseconds defaultWait{30'000};

    UnitLock(const std::string &path, Links links, Purpose purpose,
             std::chrono::milliseconds wait = defaultWait);
    UnitLock(const UnitLock &) = delete;
    UnitLock &operator=(const UnitLock &) = delete;

    // Whether `status` is that of the file the lock is on.
    bool isOn(const FileStatus &status) const;
    // The file the lock is on, read through the lock's own open file, as long as the path
    // still names it after the read; nullptr once another file or a link has taken its place,
    // whose read by the path then tells the user what happened.
    std::unique_ptr<FileSnapshot> readLockedFile() const;
    const std::optional<Message> &notice() const { return notice_; }
    const std::optional<InterruptedSave> &interruptedSave() const { return interruptedSave_; }
    // The open file the lock is held by.
    const platform::Descriptor &file() const { return file_; }

private:
    bool takeLock(bool exclusive, std::chrono::steady_clock::time_point deadline);

    std::string path_;
    bool withoutLinks_;
    platform::Descriptor file_;
    FileStatus status_;
    std::string resolvedPath_;
    std::optional<Message> notice_;
    std::optional<InterruptedSave> interruptedSave_;
};

}  // namespace quill
