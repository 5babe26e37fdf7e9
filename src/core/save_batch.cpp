#include "save_batch.h"

#include "file_errors.h"
#include "platform.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

namespace quill {

struct SaveBatch::PendingSave {
    std::size_t tag;
    std::unique_ptr<UnitLock> lock;  // released last, once the unit holds its new bytes
    std::unique_ptr<FileSnapshot> before;
    std::optional<PendingReplacement> replacement;
};

namespace {

std::exception_ptr streamWriteError()
{
    try {
        throwStreamWriteError();
    } catch (...) {
        return std::current_exception();
    }
}

}  // namespace

SaveBatch::SaveBatch(std::size_t maxSaves, std::size_t maxBytes)
    : maxSaves_(std::max<std::size_t>(1, maxSaves)), maxBytes_(maxBytes)
{
}

SaveBatch::~SaveBatch() = default;

void SaveBatch::add(std::unique_ptr<UnitLock> lock, std::unique_ptr<FileSnapshot> before,
                    PendingReplacement replacement)
{
    bytes_ += before->bytes().size();
    saves_.push_back({tag_, std::move(lock), std::move(before), std::move(replacement)});
    if (saves_.size() >= maxSaves_ || bytes_ >= maxBytes_)
        commit();
}

void SaveBatch::commitIfHolding(const std::string &path)
{
    FileStatus status;
    if (saves_.empty() || !platform::statPath(path, status))
        return;
    for (const PendingSave &save : saves_) {
        if (save.before->status().identity == status.identity) {
            commit();
            return;
        }
    }
}

// One flush of each file system the saves write to. Where the system cannot flush a whole
// file system, or a write on it failed, `one` flushes each save's part by itself, so that a
// failure is told apart.
template <typename FlushOne>
void SaveBatch::flushFileSystems(FlushOne one)
{
    std::set<std::uint64_t> done;
    for (std::size_t index = 0; index < saves_.size(); ++index) {
        if (!saves_[index].replacement)
            continue;
        const std::uint64_t device = saves_[index].before->status().identity.device;
        if (!done.insert(device).second)
            continue;
        if (platform::syncFileSystemOf(saves_[index].replacement->folder()))
            continue;
        for (std::size_t other = index; other < saves_.size(); ++other) {
            if (saves_[other].replacement
                && saves_[other].before->status().identity.device == device)
                one(saves_[other]);
        }
    }
}

void SaveBatch::commit()
{
    const auto fail = [this](PendingSave &save, std::exception_ptr error) {
        failures_.push_back({save.tag, std::move(error)});
        save.replacement.reset();  // removes the new file; the unit stays as it was
    };

    // The new bytes on disk before any of them takes a unit's name.
    flushFileSystems([&](PendingSave &save) {
        if (!save.replacement->flushNewFile())
            fail(save, streamWriteError());
    });
    for (PendingSave &save : saves_) {
        if (!save.replacement)
            continue;
        try {
            save.replacement->renameIntoPlace(save.before.get(), &save.lock->file());
        } catch (...) {
            fail(save, std::current_exception());
        }
    }
    // The new names on disk; a folder that cannot be flushed is forgiven, as in a single save.
    flushFileSystems([](PendingSave &save) {
        platform::syncFolder(save.replacement->folder());
    });
    saves_.clear();
    bytes_ = 0;
}

std::vector<SaveBatch::Failure> SaveBatch::takeFailures()
{
    return std::exchange(failures_, {});
}

}  // namespace quill
