#pragma once

#include <string>
#include <vector>

namespace quill {

// How a unit begins, as the reader sees it, for deciding whether its head is the tool's own.
struct UnitHead {
    long unitLine = 0;   // 0 when none of the lines read is a unit line
    long linesRead = 0;  // lines read: up to the unit line, or up to line 5
    std::string line5;   // line 5 as read, before any brace conversion
};

// Reads the unit's first lines (at most five) by the reading rules of the unit reader.
UnitHead readUnitHead(const std::string &path);

// The head a save can rebuild without guessing: the unit line lies beyond line 5 (or the unit
// has none and at least five lines), and line 5 is a copyright line in the form a save writes.
bool isToolsOwnHead(const UnitHead &head);

struct AdoptFields {
    std::string project = "Project Name";
    std::string year;  // empty: this year
    std::string company;
};

// Brings the unit at `path` into the tool's form. A unit whose head is not the tool's own gets
// the default block, with the project, year and company given and in the unit's own line ends
// (LF when every line break of the unit is a lone LF, CR LF otherwise), put in front of its
// first line; every byte of the unit after it is kept, and a leading UTF-8 byte-order mark
// stays first. Returns false, and writes nothing, for a unit already in the tool's form.
// With `preview`, nothing is written either: `preview` receives the bytes that would be.
// Line comments put in front of the first line cannot change the code a compiler sees.
// It takes the unit's lock as a save does (unit_lock.h); what that did by itself (a stopped
// save's old content put back) goes to `notices`.
bool adoptUnit(const std::string &path, const AdoptFields &fields, std::string *preview = nullptr,
               std::vector<std::string> *notices = nullptr);

// Every byte of the file at `path` as it stands, opened as a unit is (no pipe or device); open
// and read failures throw QuillError with the input/output text a read of a unit gives.
std::string readFileBytes(const std::string &path);

}  // namespace quill
