#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace quill {

struct EditingState;

// Reads the unit at `path`: the block's first five lines into the head, the project, year and
// company into their fields where the file has them, the change-log lines into changeLog, each
// line as read, and `path` into unitPath. A unit whose first line is its unit line gets the
// default block; so does a unit whose head is in another form (foreignHead tells which line),
// with the default block's last lines as its change log, and its fields taken from none of its
// lines. The body is read past, not kept. A read that fails changes nothing of the state. The
// read holds the unit's lock (unit_lock.h) for reading; a save of the unit that was stopped
// halfway has its old content put back first, and the text that says so goes to notices.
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

}  // namespace quill
