#pragma once

#include "block_format.h"
#include "quill_error.h"
#include "unit_encoding.h"
#include "window_model.h"

#include <array>
#include <optional>
#include <string>

namespace window_model {

// A text of the state as a control shows it. `text` is what the control held right after
// showing `bytes`; while the control still holds it, the bytes stand, even those the display
// cannot carry. No text: the control's text is the user's, to be encoded anew. `Text` is the
// window's string type.
template <typename Text>
struct ShownText {
    std::string bytes;
    std::optional<Text> text = Text();
};

// Encodes the control's text `now` into shown.bytes with `encode` unless the control shows
// them unchanged; true when the state is to take the new bytes. A text the unit cannot hold
// stops a strict taking; a lenient one leaves it on screen, to be encoded when next taken.
template <typename Text, typename Encode>
bool takeShownText(const Text &now, ShownText<Text> &shown, WindowView::Taking taking,
                   const Encode &encode)
{
    if (shown.text && now == *shown.text)
        return false;
    try {
        shown.bytes = encode(now);
    } catch (const quill::QuillError &) {
        if (taking == WindowView::Taking::strict)
            throw;
        shown.text.reset();
        return false;
    }
    shown.text = now;
    return true;
}

// Shows `bytes` with `show`, which answers the text the control holds then, unless the control
// shows them already.
template <typename Text, typename Show>
void showShownText(const std::string &bytes, ShownText<Text> &shown, const Show &show)
{
    if (bytes == shown.bytes)
        return;
    shown = {bytes, show(bytes)};
}

}  // namespace window_model

namespace window_model {

// A field of the form and the unit's line its text goes to, named when a character of it
// cannot be encoded.
struct EditedField {
    std::string quill::EditingState::*text;
    long line;
};

// The form's one-line fields in the order of its controls: project, year, company, comment.
inline const std::array<EditedField, 4> editedFields{{
    {&quill::EditingState::project, quill::projectLineNumber},
    {&quill::EditingState::year, quill::copyrightLineNumber},
    {&quill::EditingState::company, quill::copyrightLineNumber},
    // A new entry goes below the change log's first line.
    {&quill::EditingState::comment, quill::copyrightLineNumber + 2},
}};

}  // namespace window_model

namespace window_model {

// After a read that changed the unit's encoding: a field the read left alone was shown in the
// old encoding; its text on screen stands, to be encoded in the unit's encoding when next
// taken. `views` hold an EditedField `field` and a ShownText `shown` each.
// The encoding the form's texts are shown and taken in: the unit's, as the core decided it from
// all its bytes when it read it. Before any unit is read, only the stored company is shown; it
// was written in the encoding of the unit last saved, so its own bytes decide (UTF-8 when they
// are, windows-1252 otherwise).
inline quill::UnitEncoding encodingOfShownTexts(const quill::EditingState &state)
{
    return state.encoding ? *state.encoding : quill::encodingOfUnitBytes(state.company, {});
}

template <typename FieldViews>
void keepTextsTheReadLeftAlone(FieldViews &views, const quill::EditingState &state,
                               const quill::EditingState &before)
{
    for (auto &view : views) {
        if (state.*view.field.text == before.*view.field.text)
            view.shown.text.reset();
    }
}

}  // namespace window_model
