#include "unit_writer.h"

#include "block_format.h"
#include "company_setting.h"
#include "editing_state.h"
#include "file_errors.h"
#include "save_batch.h"
#include "save_checks.h"
#include "save_plan.h"
#include "saved_unit_view.h"
#include "text_file.h"
#include "unit_lock.h"

#include <memory>
#include <optional>

namespace quill {

namespace {

// A field pasted with a line break is saved as the one line the field shows.
void takeFieldsAsOneLine(EditingState &state)
{
    for (std::string *field : {&state.project, &state.year, &state.company})
        *field = asOneLine(*field);
}

enum class Commit { always, whenChanged, never };

// Plans, checks and (as `commit` says) writes the save; the state then shows the saved unit.
// True when the saved bytes differ from the file's. With Commit::never, `preview` receives
// the bytes on disk and the bytes a save would write. With a `batch`, a unit replaced by a
// renamed file is handed to it before the rename, and the state is left as it was.
bool save(EditingState &state, Commit commit, SavePreview *preview = nullptr,
          SaveBatch *batch = nullptr)
{
    takeBackChangeLog(state);
    takeFieldsAsOneLine(state);

    // The file the open settled on, never a link that took its place since; a save with no
    // successful open before it settles the file now.
    const bool settled = !state.unitTarget.empty();
    const std::string &unitPath = settled ? state.unitTarget : state.unitPath;
    const Links links = settled ? Links::refuse : Links::follow;
    if (batch)
        batch->commitIfHolding(unitPath);
    // Held from the read to the write: another save of the unit waits for this one to end.
    auto lock = std::make_unique<UnitLock>(unitPath, links,
                                           commit == Commit::never ? UnitLock::Purpose::open
                                                                   : UnitLock::Purpose::save);
    state.notices.clear();
    if (lock->notice())
        state.notices.push_back(*lock->notice());
    // A dry run only reads: a stopped save is told of, not put back.
    if (lock->interruptedSave())
        state.notices.push_back(lock->interruptedSave()->text);
    auto before = std::make_unique<FileSnapshot>(unitPath, links);
    if (!lock->isOn(before->status()))
        throwChangedMeanwhile(unitPath);
    const std::string target = settled ? state.unitTarget : before->resolvedPath();

    SavePlan plan = planSave(state, state.changeLog, before->bytes());
    bool changed = false;
    try {
        checkSave(state, plan, before->bytes());
        changed = plan.changesFile;
        if (commit == Commit::never) {
            preview->before = before->bytes();
            preview->after = plan.fileHead();
            preview->after.append(plan.body);
        } else if (changed || commit == Commit::always) {
            const std::initializer_list<std::string_view> parts{plan.fileHead(), plan.body};
            if (batch) {
                std::optional<PendingReplacement> pending =
                    writeReplacement(target, parts, before.get(), Flush::later,
                                     &batch->sweptFolders());
                if (pending) {
                    giveChangeLogBack(plan, state.changeLog);
                    batch->add(std::move(lock), std::move(before), std::move(*pending));
                    return changed;
                }
            } else {
                replaceFileContents(target, parts, before.get(), lock->fd());
            }
            state.blockOnDisk = blockFingerprintOf(plan.fileHead());
        }
    } catch (...) {
        giveChangeLogBack(plan, state.changeLog);
        throw;
    }
    showSavedUnit(state, plan, before->takeBytes());
    return changed;
}

}  // namespace

void saveUnit(EditingState &state, const std::string &settingsPath)
{
    saveUnitFile(state);
    saveCompany(state, settingsPath);
}

void saveUnitFile(EditingState &state)
{
    save(state, Commit::always);
}

bool saveUnitFileIfChanged(EditingState &state, SaveBatch *batch)
{
    return save(state, Commit::whenChanged, nullptr, batch);
}

SavePreview previewSave(EditingState &state)
{
    SavePreview preview;
    save(state, Commit::never, &preview);
    return preview;
}

}  // namespace quill
