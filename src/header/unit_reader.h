#pragma once

namespace quill {

struct EditingState;

// Reads the unit named by UnitFileName: the block's head into HeaderLines, the project, year and
// company into their fields where the file has them, the change-log lines into Memo1. A unit
// whose first line is its unit line gets the default block. The body is read past, not kept.
void ReadUnit(EditingState &state);

}  // namespace quill
