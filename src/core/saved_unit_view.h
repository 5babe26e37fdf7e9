#pragma once

#include "string_list.h"

#include <cstddef>
#include <optional>
#include <string>

namespace quill {

struct EditingState;
class LineBuffer;
struct SavePlan;

// After a save the editor shows the whole saved unit (head, change log and body, every line
// ended by CR LF) in the state's changeLog, and showsSavedUnit is set. The next entry or save
// takes the change log back out of it first. These are the rules of that view; the window
// shows the text, and nothing else knows of it.

// Shows the unit a save planned as `plan` wrote: `bytesOnDisk` are the bytes the plan was made
// from, taken over so that the view holds the unit's text once; `plan.body` must not be used
// afterwards. Sets the head to the plan's.
void showSavedUnit(EditingState &state, SavePlan &plan, std::string bytesOnDisk);

// Takes the block back out of a saved unit's view the way a read of that unit would find it:
// its first five lines into the head, the lines from the sixth up to the unit line into the
// change log, so that the user's edits there are kept and the unit is never written with its
// content twice. The fields stay as they stand. Does nothing when no saved unit is shown.
// Refuses, changing nothing, when the view's text from the unit line on is no longer the body
// the save showed: "The unit's text was changed in the editor from line <n> on, where its body
// starts; the body is saved as it stands in the file, so nothing was written. Undo that
// change, or open the unit again."
void takeBackChangeLog(EditingState &state);

// The saved unit's view as takeBackChangeLogKeepingView took it apart: the text and the head
// the view had, for a command that stops afterwards to put back as it was, so that the editor
// keeps showing (and undoing) what it showed.
struct ShownSavedUnit {
    StringList head;
    std::string text;
};

// takeBackChangeLog, keeping the view's text aside rather than dropping it; nothing when no
// saved unit is shown.
std::optional<ShownSavedUnit> takeBackChangeLogKeepingView(EditingState &state);
// Shows the view taken apart by takeBackChangeLogKeepingView again.
void showSavedUnitAgain(EditingState &state, ShownSavedUnit shown);

// The hash of the text from its unit line on, as takeBackChangeLog compares it.
std::size_t savedBodyHashOf(const LineBuffer &text);

}  // namespace quill
