#pragma once

#include "line_buffer.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace quill {

struct EditingState;
struct SavePlan;

// After a save the window's editor shows the whole saved unit (head, change log and body, every
// line ended by CR LF), for review. The view belongs to whoever shows it; the editing state's
// change log stays the change log alone. Before the next entry or save the change log is taken
// back out of the view's text as the user left it (takeBackInto), so that edits there are kept;
// the body is saved as the file holds it, so an edit of it is refused.
class SavedUnitView {
public:
    // The view of `text`, a saved unit as the editor shows it.
    explicit SavedUnitView(std::string text);

    // The view of the unit a save planned as `plan` wrote: `bytesOnDisk` are the bytes the plan
    // was made from, taken over so that the view holds the unit's text once, and so is the
    // block the plan made, change log and all; `plan.block` and `plan.body` must not be used
    // afterwards.
    static SavedUnitView ofSave(SavePlan &plan, std::string bytesOnDisk);

    const std::string &text() const { return text_.text(); }
    // The line (from 0) of text() on which the saved unit's body starts, as a read finds it;
    // the line count of the text when it has none.
    long bodyStartLine() const { return bodyStartLine_; }
    // The text as the user edited it in the editor.
    void setText(std::string text) { text_.setText(std::move(text)); }

    // Takes the block back out of the view's text the way a read of that unit would find it:
    // its first five lines into the state's head, the lines from the sixth up to the unit line
    // into its change log, so that the user's edits there are kept and the unit is never
    // written with its content twice. The fields stay as they stand, and so does the view.
    // Refuses, changing nothing, when the text from the unit line on is no longer the body the
    // save showed: "The unit's text was changed in the editor from line <n> on, where its body
    // starts; the body is saved as it stands in the file, so nothing was written. Undo that
    // change, or open the unit again."
    void takeBackInto(EditingState &state) const;

private:
    LineBuffer text_;
    // A hash of the body (from the unit line on) as the save showed it.
    std::size_t savedBodyHash_;
    long bodyStartLine_ = 0;
};

// takeBackInto for a view that may not be shown: without one, the state's change log is the
// editor's already.
void takeBackChangeLog(EditingState &state, const std::optional<SavedUnitView> &shown);

}  // namespace quill
