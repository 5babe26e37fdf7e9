#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "file_snapshot.h"
#include "interrupted_save.h"

namespace quill {

struct EditingState;

// Reads the unit at `path`: the block's first five lines into the head, the project, year and
// company into their fields where the file has them, the change-log lines into changeLog, each
// line as read, and `path` into unitPath. A unit whose first line is its unit line gets the
// default block; so does a unit whose head is in another form (foreignHead tells which line),
// with the default block's last lines as its change log, and its fields taken from none of its
// lines. The body is read past, not kept. A read that fails changes nothing of the state. The
// read holds the unit's lock (unit_lock.h) for reading and writes nothing: the journal of a
// save of the unit that was stopped halfway is told of in interruptedSave and notices, and put
// back by the next save (putBackInterruptedSave puts it back now).
void openUnit(EditingState &state, const std::string &path);

class FieldEncoder;

// What a unit that gets the default block starts with besides this year: the team's project and
// company (team_settings.h). Unset values keep the default project and the company as it was.
// With an `encoder` they are UTF-8 text, put into the unit's encoding once the read has decided
// it; without one, bytes in that encoding already.
struct NewBlockFields {
    std::optional<std::string> project;
    std::optional<std::string> company;
    const FieldEncoder *encoder = nullptr;
};
void openUnit(EditingState &state, const std::string &path, const NewBlockFields &newBlock);

// openUnit for the unit named by unitPath.
void readUnit(EditingState &state);

// Looks for the journal of a stopped save of the unit at `path` as openUnit does, without
// reading the unit: a unit left part new may not read as text (a crash can leave zeros), and
// the window asks about the journal before it opens the unit.
std::optional<InterruptedSave> findInterruptedSave(const std::string &path);

// Settles the stopped save that an open of the unit at `path` told of, as a save would before
// writing (save_journal.h: settleInterruptedSave, with its refusals): the message that says what
// was put back, or nothing when there was nothing to put back.
std::optional<Message> putBackInterruptedSave(const std::string &path);

}  // namespace quill
