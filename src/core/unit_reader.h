#pragma once

#include <cstddef>
#include <string>

namespace quill {

struct EditingState;
class LineBuffer;

// Reads the unit at `path`: the block's head into head, the project, year and company into
// their fields where the file has them, the change-log lines into changeLog, each line as read, and
// `path` into unitPath. A unit whose first line is its unit line gets the default block; so
// does a unit whose head is in another form (foreignHead tells which line), with the default
// block's last lines as its change log, and its fields taken from none of its lines. The body
// is read past, not kept. A read that fails changes nothing of the state. The read holds the
// unit's lock (unit_lock.h) for reading; a save of the unit that was stopped halfway has its
// old content put back first, and the text that says so goes to notices.
void openUnit(EditingState &state, const std::string &path);

// openUnit for the unit named by unitPath.
void readUnit(EditingState &state);

// Room for changeLog when it is to hold the saved form of a unit of `fileSize` bytes: the file
// itself with some to spare for new entries and for CRs put before lone line feeds. The read
// reserves it already, so that the change log grows in place and the save that follows finds
// the room it needs; pages never written cost no memory.
std::size_t savedUnitRoom(std::size_t fileSize);

// After a save changeLog holds the whole saved unit. Takes the block back out of it the way a read
// of that unit would find it: its first five lines into head, the lines from the sixth
// up to the unit line into changeLog, so that the user's edits there are kept and the unit is never
// written with its content twice. The fields stay as they stand. Does nothing otherwise.
// Refuses, changing nothing, when changeLog's text from the unit line on is no longer the body the
// save showed: "The unit's text was changed in the editor from line <n> on, where its body
// starts; the body is saved as it stands in the file, so nothing was written. Undo that
// change, or open the unit again."
void takeBackChangeLog(EditingState &state);

// The hash of changeLog's text from its unit line on, as takeBackChangeLog compares it.
std::size_t savedBodyHashOf(const LineBuffer &memo);

}  // namespace quill
