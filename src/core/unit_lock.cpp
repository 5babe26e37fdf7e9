#include "unit_lock.h"

#include "file_errors.h"
#include "quill_error.h"
#include "save_journal.h"

#include <algorithm>
#include <thread>

namespace quill {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

[[noreturn]] void refuseBusy(const std::string &path, UnitLock::Purpose purpose,
                             milliseconds wait)
{
    FailureFields fields;
    fields.path = path;
    fields.saving = purpose == UnitLock::Purpose::save;
    fields.waitTenths = long((wait.count() + 50) / 100);
    throw Refusal(RefusalKind::unitBusy, fields);
}

}  // namespace

bool UnitLock::takeLock(bool exclusive, Clock::time_point deadline)
{
    // Short pauses first: most saves that hold a unit end within milliseconds.
    for (milliseconds pause{1};; pause = std::min(pause * 2, milliseconds{50})) {
        if (platform::tryLock(file_, exclusive) != platform::LockResult::heldElsewhere)
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    }
}

UnitLock::UnitLock(const std::string &path, Links links, Purpose purpose, milliseconds wait)
    : path_(path), withoutLinks_(links == Links::refuse)
{
    const bool withoutLinks = withoutLinks_;
    const auto deadline = Clock::now() + wait;
    // An open takes a shared lock and never writes: a save stopped halfway is only looked at.
    const bool forWriting = purpose == Purpose::save;
    for (;;) {
        platform::OpenedFile opened = openRegularFileOrThrow(
            path, withoutLinks,
            forWriting ? platform::Access::readWriteWherePermitted : platform::Access::read);
        file_ = std::move(opened.file);
        status_ = opened.status;
        const bool writable = opened.writable;
        // A file this user may only read cannot be written by this save either: it waits
        // for a save that holds the lock all the same, and then fails where the write does.
        if (!takeLock(forWriting && writable, deadline))
            refuseBusy(path, purpose, wait);
        // The save that held the lock may have renamed a new file over the path meanwhile:
        // then the lock is on a file that is no longer the unit, and the new one is locked.
        if (!platform::namesFile(path, withoutLinks, status_)) {
            if (Clock::now() >= deadline)
                throwChangedMeanwhile(path);
            continue;
        }
        resolvedPath_ = platform::resolvedPathOf(file_, status_, path);
        const std::string &resolved = resolvedPath_;
        if (!journalMayStandBeside(status_, resolved))
            return;
        if (!forWriting) {
            interruptedSave_ = lookAtInterruptedSave(file_, status_, resolved, path);
            return;
        }
        notice_ = settleInterruptedSave(file_, writable, status_, resolved, path);
        // Putting the old bytes back changed the file's size and times.
        platform::statOf(file_, status_);
        return;
    }
}

bool UnitLock::isOn(const FileStatus &status) const
{
    return status.identity == status_.identity;
}

std::unique_ptr<FileSnapshot> UnitLock::readLockedFile() const
{
    auto snapshot = std::make_unique<FileSnapshot>(file_, resolvedPath_);
    if (!platform::namesFile(path_, withoutLinks_, snapshot->status()))
        return nullptr;
    return snapshot;
}

}  // namespace quill
