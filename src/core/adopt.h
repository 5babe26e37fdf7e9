#pragma once

#include "block_format.h"
#include "head_form.h"
#include "refusal_catalogue.h"
#include "save_plan.h"

#include <string>
#include <string_view>
#include <vector>

namespace quill {

class SaveBatch;

struct EditingState;

class FieldEncoder;

// The fields of the block adopt puts in front. Without an `encoder` they are bytes in the
// unit's encoding already; with one, they are UTF-8 text, turned into the encoding the unit's
// bytes show (with `codePageSetting` for an 8-bit unit, as a read decides it).
struct AdoptFields {
    std::string project{defaultProjectName};
    std::string year;  // empty: this year
    std::string company;
    const FieldEncoder *encoder = nullptr;
    std::string codePageSetting;
};


// The lines adopt puts in front of a unit: the default block with the fields given, and the
// line above when the unit has a header of its own (its first line is not its unit line).
std::vector<std::string> adoptedBlock(const AdoptFields &fields, bool headerFollows);

// Brings the unit at `path` into the tool's form. A unit whose head is not the tool's own
// (isToolsOwnHead) gets the adopted block, in the unit's own line ends (LF when every line
// break of the unit is a lone LF, CR LF otherwise), put in front of its first line; every byte
// of the unit after it is kept, and a leading UTF-8 byte-order mark stays first. Returns false,
// and writes nothing, for a unit already in the tool's form. With `preview`, nothing is
// written either: `preview` receives the unit's text on disk and the text that would be (a
// UTF-16 unit's in UTF-8).
// Line comments put in front of the first line cannot change the code a compiler sees.
// Adopt is a planner of the save transaction (save_transaction.h): it takes the unit's lock as
// a save does, and what that did by itself (a stopped save's old content put back) goes to
// `notices`. With a `batch`, the write waits for the batch's commit as a save's does.
bool adoptUnit(const std::string &path, const AdoptFields &fields, SavePreview *preview = nullptr,
               std::vector<Message> *notices = nullptr, SaveBatch *batch = nullptr);

// adoptUnit for the unit open in `state`, with its fields, for a save that was refused over a
// head in another form. Refuses as a save does when the block on disk was changed by another
// program since the unit was opened. Afterwards the state knows the adopted block as the one
// on disk, so that the save that follows writes the change log in the editor below it.
void adoptOpenUnit(EditingState &state);

}  // namespace quill
