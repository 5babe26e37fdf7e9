#pragma once

#include "file_snapshot.h"
#include "refusal_catalogue.h"
#include "save_plan.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

class SaveBatch;
class UnitLock;

// Every write of a unit is one transaction of five steps, whoever asks for it (the window's
// "Save Unit", the command line's entry, set and adopt, a dry run):
//
//   lock      the unit's lock (unit_lock.h), held from the read to the write, so that another
//             save of the unit waits for this one to end;
//   snapshot  the unit's bytes and status, read under the lock (snapshotForSave);
//   plan      a planner turns the snapshot into the bytes to write;
//   check     the planner refuses a plan that would break a promise of a save (save_checks.h),
//             before anything is written;
//   commit    now (file_replace.h), in a batch (save_batch.h), or as a preview that writes
//             nothing.
//
// A failure stops the transaction where it arises; the unit on disk is either written whole or
// left as it was, and the planner hears that it was abandoned.

// How a planned save is committed.
class SaveCommit {
public:
    // Flushed and renamed into place, or written in place behind a rollback journal.
    static SaveCommit now() { return SaveCommit(); }
    // Written beside the unit and handed to `batch`, whose commit flushes and renames it; a unit
    // that must be written in place is written at once, as now() writes it.
    static SaveCommit inBatch(SaveBatch &batch);
    // Nothing written: `preview` receives the texts the planner shows (save_plan.h). The unit's
    // lock is taken as an open takes it: a save stopped halfway is told of, not put back.
    static SaveCommit asPreview(SavePreview &preview);

    SaveBatch *batch() const { return batch_; }
    SavePreview *preview() const { return preview_; }

private:
    SaveBatch *batch_ = nullptr;
    SavePreview *preview_ = nullptr;
};

// How a transaction ended for its planner.
enum class SaveOutcome {
    written,     // the planned bytes are in the unit
    unchanged,   // nothing needed writing, and nothing was written
    previewed,   // a preview: nothing was written
    inBatch,     // written beside the unit, waiting for the batch's commit
};

// The planned bytes in the unit's own form: written one after the other.
struct PlannedBytes {
    std::string_view first;
    std::optional<std::string_view> second;
};

// Turns the unit as the transaction read it into the bytes to write.
class SavePlanner {
public:
    virtual ~SavePlanner() = default;
    // Plans the write over `before` and makes every check on it, refusing by throwing. False
    // when the planned bytes are the bytes on disk, or there is nothing to write.
    virtual bool plan(const FileSnapshot &before) = 0;
    // The planned bytes; asked only after plan() and only for a write.
    virtual PlannedBytes bytes() = 0;
    // Fills a dry run's preview; asked only after plan().
    virtual void preview(const FileSnapshot &before, SavePreview &preview) = 0;
    // The transaction succeeded as `outcome` says. `before` may be taken over, except with
    // SaveOutcome::inBatch, whose batch keeps it (and may still fail the write).
    virtual void finish(SaveOutcome outcome, FileSnapshot &before) = 0;
    // The transaction failed once plan() was asked: whatever the planner took from its caller
    // goes back. Asked at most once, and not after finish().
    virtual void abandon() {}
};

// The unit a transaction writes, and who hears what taking its lock did by itself.
struct SaveTarget {
    std::string path;
    Links links = Links::follow;
    // Whether the write goes to `path` itself (a file the open settled on) or to the file the
    // snapshot found at the end of its links.
    bool writesToPath = false;
    // A planned write of the bytes on disk goes to the disk all the same (the window's "Save
    // Unit", whose user asked for it).
    bool writesUnchanged = false;
    // Receives the lock's notices (a stopped save put back, or told of); `replacesNotices`
    // empties it first, once the lock is had.
    std::vector<Message> *notices = nullptr;
    bool replacesNotices = false;
    // The snapshot the unit's open kept (EditingState::openedFile), taken by the save in place
    // of a second read when the file is provably the one the open read; none for a save
    // without an open before it.
    KeptSnapshot *keptSnapshot = nullptr;
};

// The snapshot a save uses: the unit at `path` while `lock` is held on it. That is the snapshot
// the open kept (`kept`, taken either way) when the file is provably the one it read
// (isProvablyUnchanged, file_snapshot.h), else the file read now, refused when it is no longer
// the file the lock holds. The checks of the save stand as they do for a file read now.
std::unique_ptr<FileSnapshot> snapshotForSave(const std::string &path, Links links,
                                              const UnitLock &lock, KeptSnapshot *kept);

// Runs the transaction: lock, snapshot, plan, check, commit.
SaveOutcome runSaveTransaction(const SaveTarget &target, SavePlanner &planner,
                               const SaveCommit &commit);

}  // namespace quill
