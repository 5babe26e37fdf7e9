#include "save_transaction.h"

#include "file_errors.h"
#include "file_replace.h"
#include "platform.h"
#include "save_batch.h"
#include "unit_lock.h"

#include <initializer_list>

namespace quill {

namespace {

// Hands the planned bytes to `write` as the list of parts the file functions take.
template <typename Write>
auto withParts(const PlannedBytes &bytes, Write write)
{
    if (bytes.second)
        return write({bytes.first, *bytes.second});
    return write({bytes.first});
}

}  // namespace

SaveCommit SaveCommit::inBatch(SaveBatch &batch)
{
    SaveCommit commit;
    commit.batch_ = &batch;
    return commit;
}

SaveCommit SaveCommit::asPreview(SavePreview &preview)
{
    SaveCommit commit;
    commit.preview_ = &preview;
    return commit;
}

std::unique_ptr<FileSnapshot> snapshotForSave(const std::string &path, Links links,
                                              const UnitLock &lock, KeptSnapshot *kept)
{
    if (std::unique_ptr<FileSnapshot> opened = kept ? kept->take() : nullptr) {
        // Only a file the open settled on: its snapshot was read at that very path.
        FileStatus now;
        if (links == Links::refuse && opened->resolvedPath() == path
            && platform::statOf(lock.file(), now) && lock.isOn(now)
            && isProvablyUnchanged(*opened, now))
            return opened;
    }
    if (std::unique_ptr<FileSnapshot> locked = lock.readLockedFile())
        return locked;
    // Another file or a link has taken the path's place since the lock was taken: its read
    // says which.
    auto snapshot = std::make_unique<FileSnapshot>(path, links);
    if (!lock.isOn(snapshot->status()))
        throwChangedMeanwhile(path);
    return snapshot;
}

SaveOutcome runSaveTransaction(const SaveTarget &target, SavePlanner &planner,
                               const SaveCommit &commit)
{
    SaveBatch *const batch = commit.batch();
    SavePreview *const preview = commit.preview();
    // A second save of a unit the batch holds would wait for its own lock.
    if (batch)
        batch->commitIfHolding(target.path);
    auto lock = std::make_unique<UnitLock>(
        target.path, target.links, preview ? UnitLock::Purpose::open : UnitLock::Purpose::save);
    if (target.notices) {
        if (target.replacesNotices)
            target.notices->clear();
        if (lock->notice())
            target.notices->push_back(*lock->notice());
        // Only a preview's lock finds a stopped save and leaves it: it is told of.
        if (lock->interruptedSave())
            target.notices->push_back(lock->interruptedSave()->message);
    }
    std::unique_ptr<FileSnapshot> before = snapshotForSave(target.path, target.links, *lock, target.keptSnapshot);
    const std::string writeTo = target.writesToPath ? target.path : before->resolvedPath();

    bool finished = false;
    const auto finish = [&](SaveOutcome outcome) {
        finished = true;
        planner.finish(outcome, *before);
        return outcome;
    };
    try {
        const bool changes = planner.plan(*before);
        if (preview) {
            planner.preview(*before, *preview);
            return finish(SaveOutcome::previewed);
        }
        if (!changes && !target.writesUnchanged)
            return finish(SaveOutcome::unchanged);
        const PlannedBytes bytes = planner.bytes();
        if (batch) {
            std::optional<PendingReplacement> pending =
                withParts(bytes, [&](std::initializer_list<std::string_view> parts) {
                    return writeReplacement(writeTo, parts, before.get(), Flush::later,
                                            &batch->sweptFolders());
                });
            if (pending) {
                finish(SaveOutcome::inBatch);
                batch->add(std::move(lock), std::move(before), std::move(*pending));
                return SaveOutcome::inBatch;
            }
            // Written in place at once, as without a batch.
        } else {
            withParts(bytes, [&](std::initializer_list<std::string_view> parts) {
                replaceFileContents(writeTo, parts, before.get(), &lock->file());
            });
        }
        return finish(SaveOutcome::written);
    } catch (...) {
        if (!finished)
            planner.abandon();
        throw;
    }
}

}  // namespace quill
