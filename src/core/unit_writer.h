#pragma once

#include "save_plan.h"
#include "saved_unit_view.h"

#include <optional>
#include <string>

namespace quill {

struct EditingState;
class SaveBatch;

// A save of the editing state is a transaction (save_transaction.h) with the state's planner:
// the plan (save_plan.h) works out the bytes from the state and the unit as it stands on disk,
// the checks (save_checks.h) refuse a plan that would break a promise, and the commit writes
// it safely (file_replace.h). The unit's lock (unit_lock.h) is held from the read to the write,
// and what taking it did by itself (a save stopped halfway put back) replaces state.notices.
// The save goes to the file the open settled on, never to a link that took its place since. A
// failure stops the save where it arises; the unit on disk is either written whole or left as
// it was, and so is the state.
//
// A window that shows the saved unit (saved_unit_view.h) passes its view as `shown`: its change
// log is taken back out of it first (an edit of its body is refused before anything is read),
// and a save that writes puts the saved unit into it, taking over the bytes read and the
// change log, so that a large unit is held once: the state's change log is then empty until
// the view gives it back. A save that stops leaves the view as it was.

// "Save Unit": saves the unit (saveUnitFile), then stores the company in the settings file at
// `settingsPath`.
void saveUnit(EditingState &state, const std::string &settingsPath,
              std::optional<SavedUnitView> *shown = nullptr);

// The unit file's part of the save: the block made anew from the fields and the change log, in
// the unit's line ends (LF when every line break is a lone LF, CR LF otherwise) behind the
// UTF-8 byte-order mark the file had, then the body byte for byte as the file holds it.
void saveUnitFile(EditingState &state, std::optional<SavedUnitView> *shown = nullptr);

// saveUnitFile for a tool that leaves alone what needs no change: the file is written only when
// the saved bytes differ from it. True when they did and it was written.
//
// With a `batch` (save_batch.h), a unit that is replaced by a renamed file is written beside
// the unit and handed to the batch, whose commit flushes and renames it, or fails it. A unit
// written in place (hard links, Windows) is saved at once, as without a batch.
bool saveUnitFileIfChanged(EditingState &state, SaveBatch *batch = nullptr);

// A dry run of saveUnitFile: the plan and the checks, without the commit; the file is read
// once.
SavePreview previewSave(EditingState &state);

}  // namespace quill
