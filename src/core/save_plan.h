#pragma once

#include "editing_state.h"
#include "head_form.h"
#include "line_buffer.h"
#include "string_list.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quill {

// What a save of the state over the bytes on disk would write, worked out without touching a
// file. The unit becomes `fileHead` followed by `body`: the block made anew from the state, and
// the body as the file holds it, byte for byte.
struct SavePlan {
    // The head with its project and copyright lines made from the fields.
    StringList head;
    // The block made anew (head and change log), every line ended by CR LF, as the editor
    // shows it; for an empty file, the editor's text as it stands.
    std::string block;
    // `block` as it goes to the file: behind the byte-order mark the file started with, and in
    // the file's own line ends.
    std::string fileHead;
    // Where the body (from the unit line on) starts in the bytes on disk; none when the unit
    // has no unit line.
    std::optional<std::size_t> bodyStart;
    // Those bytes: a view into the bytes the plan was made from.
    std::string_view body;
    // The body's lines as a read gives them, each ended by CR LF, when they are not its bytes
    // (a lone CR, a Ctrl-Z, a NUL, mixed line ends): the editor then shows these.
    std::optional<LineBuffer> bodyLines;
    bool writesLf = false;
    bool startedWithByteOrderMark = false;
    // The unit as it stands on disk: its block's fingerprint and how its head begins.
    BlockFingerprint blockOnDisk;
    UnitHead headOnDisk;
    // False when the bytes to write are the bytes on disk.
    bool changesFile = true;
};

// What a dry run gives: the unit as it stands on disk, and the bytes a save would write.
struct SavePreview {
    std::string before;
    std::string after;
};

// Plans the save of `state` over `bytes`, the unit as it stands on disk. Refuses a file that is
// no text and a head too short for the lines a save rewrites; whether the plan keeps the
// promises of a save is checkSave's to tell (save_checks.h).
SavePlan planSave(const EditingState &state, std::string_view bytes);

}  // namespace quill
