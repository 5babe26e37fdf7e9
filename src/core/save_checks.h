#pragma once

#include <string>
#include <string_view>

namespace quill {

struct EditingState;
struct SavePlan;

// Refuses a planned save that would break a promise, each with a refusal kind of its own
// (quill_error.h) and the way out in its text:
// - only the tool's own lines are rewritten: not a head in another form (foreignHead);
// - a block goes in front of a unit's first line only in a Pascal source (notPascalUnit);
// - no edit made elsewhere is lost: the block on disk is the one the unit was opened or last
//   saved with (blockChangedElsewhere);
// - nothing the next read would end the unit at is put in the block (ctrlZInBlock), and no
//   Ctrl-Z in the block on disk is dropped (ctrlZOnDisk);
// - the code a compiler sees, as Delphi and as Free Pascal read it, stays as it is (codeChange,
//   blockIntoCode, droppedBytes, stringLineEnds, nestedComments);
// - the save writes only below lines that are // comments or blank, on disk and in what it
//   writes (notPlainComments): those hide no code from any compiler.
// `bytes` are the bytes on disk the plan was made from.
// The plan's fileHead is lent to the code guard and is as it was on return.
void checkSave(const EditingState &state, SavePlan &plan, std::string_view bytes);

// Refuses a block to be written whose first `lineCount` lines are not all // comments or blank
// (RefusalKind::blockLineNotPlain).
void refuseNewLinesNotPlain(std::string_view newBlock, long lineCount);

// Line 5 as a save or an adopt writes it from the year and company. Refuses one that would
// read back as another year or company (RefusalKind::copyrightLineNotReadBack): the next open
// would take it for a head in another form, and a save from its fields would rewrite it.
std::string copyrightLineToWrite(std::string_view year, std::string_view company);

// Refuses a save or an adopt over a block that another program changed since the unit was
// opened (RefusalKind::blockChangedElsewhere).
[[noreturn]] void refuseChangedBlock(const EditingState &state);

}  // namespace quill
