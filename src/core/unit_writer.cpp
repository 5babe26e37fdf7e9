#include "unit_writer.h"

#include "block_format.h"
#include "head_form.h"
#include "quill_error.h"
#include "company_setting.h"
#include "editing_state.h"
#include "save_checks.h"
#include "save_plan.h"
#include "save_transaction.h"
#include "saved_unit_view.h"
#include "text_file.h"
#include "unit_encoding.h"
#include "unit_scan.h"
#include "utf8_text.h"

#include <optional>

namespace quill {

namespace {

// A field pasted with a line break is saved as the one line the field shows.
void takeFieldsAsOneLine(EditingState &state)
{
    for (std::string *field : {&state.project, &state.year, &state.company})
        *field = asOneLine(*field);
}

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

// The editing state's planner: the block made anew from the fields and the change log, the
// checks of a save (save_checks.h), and the encoding the fields are written in. The change log
// is taken over into the plan while the save runs (save_plan.h): it goes back to the state
// when the save stops or leaves the state as it was, and into the saved unit's view when one
// is asked for.
class EditingStatePlanner final : public SavePlanner {
public:
    EditingStatePlanner(EditingState &state, std::optional<SavedUnitView> *shown)
        : state_(state), shown_(shown)
    {
    }

    bool changesFile() const { return plan_.changesFile; }

    bool plan(const FileSnapshot &before) override
    {
        // A UTF-16 unit is planned and checked as UTF-8 text and written back in its own form.
        // A snapshot the open kept and handed over unchanged brings the encoding the open
        // decided from the same bytes; one read afresh is decided anew.
        unit_.emplace(before, state_.codePageSetting);
        const std::string_view unitText = unit_->text();
        plan_ = planSave(state_, state_.changeLog, unitText);
        checkSave(state_, plan_, unitText);
        encoding_ = encodingOn(state_, unit_->encoding());
        return plan_.changesFile;
    }

    PlannedBytes bytes() override
    {
        if (!encoding_.isUtf16())
            return {plan_.fileHead(), plan_.body};
        utf16Bytes_ = utf16UnitOf({plan_.fileHead(), plan_.body}, encoding_.form);
        return {utf16Bytes_, std::nullopt};
    }

    void preview(const FileSnapshot &, SavePreview &preview) override
    {
        preview.before = unit_->text();
        preview.after = plan_.fileHead();
        preview.after.append(plan_.body);
    }

    void finish(SaveOutcome outcome, FileSnapshot &before) override
    {
        utf16Bytes_ = std::string();
        // Handed to a batch, the save is not made yet: the state stays as it was.
        const bool saved = outcome != SaveOutcome::inBatch;
        if (saved) {
            if (outcome == SaveOutcome::written)
                state_.blockOnDisk = blockFingerprintOf(plan_.fileHead());
            state_.head = std::move(plan_.head);
            state_.encoding = encoding_;
        }
        if (saved && shown_) {
            // The view shown before is the editor's past: dropped first, so that a large unit
            // is never held in two views. The new one takes the change log with the block.
            shown_->reset();
            *shown_ = SavedUnitView::ofSave(
                plan_, encoding_.isUtf16() ? unit_->takeConverted() : before.takeBytes());
        } else {
            giveChangeLogBack(plan_, state_.changeLog);
        }
    }

    void abandon() override { giveChangeLogBack(plan_, state_.changeLog); }

private:
    EditingState &state_;
    std::optional<SavedUnitView> *shown_;
    // The unit's text and encoding as the snapshot holds them (a UTF-16 unit's made UTF-8).
    std::optional<UnitText> unit_;
    SavePlan plan_;
    UnitEncoding encoding_;
    std::string utf16Bytes_;
};

// Saves the state through the transaction. True when the saved bytes differ from the file's.
bool save(EditingState &state, const SaveCommit &commit, bool writesUnchanged,
          std::optional<SavedUnitView> *shown = nullptr)
{
    // Refused before anything else when the view's body was edited; a save that stops
    // afterwards leaves the view as it is, so the editor keeps its text and the user's undo.
    if (shown)
        takeBackChangeLog(state, *shown);
    takeFieldsAsOneLine(state);
    // The file the open settled on, never a link that took its place since; a save with no
    // successful open before it settles the file now.
    const bool settled = !state.unitTarget.empty();
    SaveTarget target;
    target.path = settled ? state.unitTarget : state.unitPath;
    target.links = settled ? Links::refuse : Links::follow;
    target.writesToPath = settled;
    target.writesUnchanged = writesUnchanged;
    target.notices = &state.notices;
    target.replacesNotices = true;
    target.keptSnapshot = &state.openedFile;
    EditingStatePlanner planner(state, shown);
    runSaveTransaction(target, planner, commit);
    return planner.changesFile();
}

}  // namespace

void saveUnit(EditingState &state, const std::string &settingsPath,
              std::optional<SavedUnitView> *shown)
{
    saveUnitFile(state, shown);
    saveCompany(state, settingsPath);
}

void saveUnitFile(EditingState &state, std::optional<SavedUnitView> *shown)
{
    save(state, SaveCommit::now(), true, shown);
}

bool saveUnitFileIfChanged(EditingState &state, SaveBatch *batch)
{
    return save(state, batch ? SaveCommit::inBatch(*batch) : SaveCommit::now(), false);
}

SavePreview previewSave(EditingState &state)
{
    SavePreview preview;
    save(state, SaveCommit::asPreview(preview), false);
    return preview;
}

}  // namespace quill
