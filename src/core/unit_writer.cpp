#include "unit_writer.h"

#include "block_format.h"
#include "head_form.h"
#include "quill_error.h"
#include "company_setting.h"
#include "editing_state.h"
#include "file_errors.h"
#include "save_batch.h"
#include "save_checks.h"
#include "save_plan.h"
#include "saved_unit_view.h"
#include "text_file.h"
#include "unit_encoding.h"
#include "unit_lock.h"
#include "unit_reader.h"
#include "unit_scan.h"
#include "utf8_text.h"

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

// The encoding of the unit as the save found it on disk. The fields were given in the encoding
// the open decided: when another program has changed that since, they would be written in an
// encoding the unit is no longer in, so the save is refused.
const UnitEncoding &encodingOn(const EditingState &state, const UnitEncoding &found)
{
    if (state.encoding && (found.form != state.encoding->form
                           || found.codePage != state.encoding->codePage)) {
        FailureFields fields;
        fields.path = state.unitPath;
        fields.encoding = state.encoding->name();
        fields.otherEncoding = found.name();
        throw Refusal(RefusalKind::encodingChanged, fields);
    }
    // Text given for a UTF-8 or UTF-16 unit must be UTF-8 itself. A unit that mixes encodings
    // may hold other bytes in its own lines already, and keeps them.
    if (found.fieldsAreUtf8() && !found.mixed) {
        for (const auto &[field, line] : {std::pair{&state.project, projectLineNumber},
                                          std::pair{&state.year, copyrightLineNumber},
                                          std::pair{&state.company, copyrightLineNumber}}) {
            if (!isValidUtf8(*field)) {
                FailureFields fields;
                fields.line = line;
                fields.encoding = found.name();
                throw Refusal(RefusalKind::bytesNotInEncoding, fields);
            }
        }
    }
    return found;
}

// Plans, checks and (as `commit` says) writes the save; the state then shows the saved unit.
// True when the saved bytes differ from the file's. With Commit::never, `preview` receives
// the bytes on disk and the bytes a save would write. With a `batch`, a unit replaced by a
// renamed file is handed to it before the rename, and the state is left as it was.
bool saveTakenBack(EditingState &state, Commit commit, SavePreview *preview, SaveBatch *batch);

// A save that stops shows the saved unit's view as it was, if it showed one: the editor then
// keeps its text, and the user's undo with it.
bool save(EditingState &state, Commit commit, SavePreview *preview = nullptr,
          SaveBatch *batch = nullptr)
{
    std::optional<ShownSavedUnit> shown = takeBackChangeLogKeepingView(state);
    try {
        return saveTakenBack(state, commit, preview, batch);
    } catch (...) {
        if (shown)
            showSavedUnitAgain(state, std::move(*shown));
        throw;
    }
}

bool saveTakenBack(EditingState &state, Commit commit, SavePreview *preview, SaveBatch *batch)
{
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
        state.notices.push_back(lock->interruptedSave()->message);
    std::unique_ptr<FileSnapshot> before = snapshotForSave(state, unitPath, links, *lock);
    if (!lock->isOn(before->status()))
        throwChangedMeanwhile(unitPath);
    const std::string target = settled ? state.unitTarget : before->resolvedPath();

    // A UTF-16 unit is planned and checked as UTF-8 text and written back in its own form.
    UnitText unit(before->bytes(), state.codePageSetting);
    const std::string_view unitText = unit.text();
    UnitEncoding encoding;

    SavePlan plan = planSave(state, state.changeLog, unitText);
    bool changed = false;
    try {
        checkSave(state, plan, unitText);
        encoding = encodingOn(state, unit.encoding());
        changed = plan.changesFile;
        if (commit == Commit::never) {
            preview->before = unitText;
            preview->after = plan.fileHead();
            preview->after.append(plan.body);
        } else if (changed || commit == Commit::always) {
            const std::initializer_list<std::string_view> planned{plan.fileHead(), plan.body};
            const std::string utf16Bytes =
                encoding.isUtf16() ? utf16UnitOf(planned, encoding.form) : std::string();
            const std::initializer_list<std::string_view> inUtf16{utf16Bytes};
            const std::initializer_list<std::string_view> parts =
                encoding.isUtf16() ? inUtf16 : planned;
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
    showSavedUnit(state, plan,
                  encoding.isUtf16() ? unit.takeConverted() : before->takeBytes());
    state.encoding = encoding;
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
