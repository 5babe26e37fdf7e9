#pragma once

#include "file_replace.h"
#include "file_snapshot.h"
#include "unit_lock.h"

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace quill {

// Saves of many units whose flushes to disk are made together, as a run of the command line
// over a code base makes them. Each save writes its new file beside the unit and leaves it
// there, unflushed, with the unit's lock still held (unit_writer.h). commit() then flushes
// all the new files at once, renames each into place after the same check a single save makes
// right before its rename, and flushes the folders at once: a few waits for the disk where one
// save a unit waits twice.
//
// At every moment each unit holds either its old bytes or its new ones, and the new ones only
// once they are on disk: a run stopped before a rename leaves the old unit and a temporary file
// beside it, which the next save in that folder removes (temp_file.h).
//
// A save that fails at the commit leaves its unit as it was; its error waits in
// takeFailures() under the tag the save was added with. Saves not committed when the batch
// goes are not made: their units stay as they were.
class SaveBatch {
public:
    struct Failure {
        std::size_t tag;
        std::exception_ptr error;
    };

    // A batch commits by itself when it holds `maxSaves` saves or the units it holds come to
    // `maxBytes`: each save holds four files open and its unit's bytes until then.
    explicit SaveBatch(std::size_t maxSaves = 64, std::size_t maxBytes = 16u << 20);
    ~SaveBatch();
    SaveBatch(const SaveBatch &) = delete;
    SaveBatch &operator=(const SaveBatch &) = delete;

    // The tag of the saves added from now on, which their failures carry.
    void setTag(std::size_t tag) { tag_ = tag; }

    // Takes over a save whose new file is written: the unit's lock, what was read under it,
    // and the new file.
    void add(std::unique_ptr<UnitLock> lock, std::unique_ptr<FileSnapshot> before,
             PendingReplacement replacement);

    // Commits first when a save of the file at `path` is waiting: a second save of one unit
    // would wait for its own lock.
    void commitIfHolding(const std::string &path);

    // Flushes, renames and flushes again, as above. Failures go to takeFailures().
    void commit();

    bool empty() const { return saves_.empty(); }
    // The folders this batch's saves swept of stale temporary files, over all its commits.
    SweptFolders &sweptFolders() { return swept_; }
    std::vector<Failure> takeFailures();

private:
    struct PendingSave;
    template <typename FlushOne>
    void flushFileSystems(FlushOne one);

    std::size_t maxSaves_;
    std::size_t maxBytes_;
    std::size_t bytes_ = 0;
    std::size_t tag_ = 0;
    std::vector<PendingSave> saves_;
    std::vector<Failure> failures_;
    SweptFolders swept_;
};

}  // namespace quill
