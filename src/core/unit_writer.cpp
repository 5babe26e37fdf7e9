#include "unit_writer.h"

#include "block_format.h"
#include "company_setting.h"
#include "editing_state.h"
#include "file_errors.h"
#include "save_checks.h"
#include "save_plan.h"
#include "saved_unit_view.h"
#include "text_file.h"
#include "unit_lock.h"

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
// the bytes on disk and the bytes a save would write.
bool save(EditingState &state, Commit commit, SavePreview *preview = nullptr)
{
    takeBackChangeLog(state);
    takeFieldsAsOneLine(state);

    // The file the open settled on, never a link that took its place since; a save with no
    // successful open before it settles the file now.
    const bool settled = !state.unitTarget.empty();
    const std::string &unitPath = settled ? state.unitTarget : state.unitPath;
    const Links links = settled ? Links::refuse : Links::follow;
    // Held from the read to the write: another save of the unit waits for this one to end.
    const UnitLock lock(unitPath, links,
                        commit == Commit::never ? UnitLock::Purpose::open
                                                : UnitLock::Purpose::save);
    state.notices.clear();
    if (lock.notice())
        state.notices.push_back(*lock.notice());
    FileSnapshot before(unitPath, links);
    if (!lock.isOn(before.status()))
        throwChangedMeanwhile(unitPath);
    const std::string target = settled ? state.unitTarget : before.resolvedPath();

    SavePlan plan = planSave(state, before.bytes());
    checkSave(state, plan, before.bytes());
    const bool changed = plan.changesFile;
    if (commit == Commit::never) {
        preview->before = before.bytes();
        preview->after = plan.fileHead;
        preview->after.append(plan.body);
    } else if (changed || commit == Commit::always) {
        replaceFileContents(target, {plan.fileHead, plan.body}, &before);
        state.blockOnDisk = blockFingerprintOf(plan.fileHead);
    }
    showSavedUnit(state, plan, before.takeBytes());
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

bool saveUnitFileIfChanged(EditingState &state)
{
    return save(state, Commit::whenChanged);
}

SavePreview previewSave(EditingState &state)
{
    SavePreview preview;
    save(state, Commit::never, &preview);
    return preview;
}

}  // namespace quill
