#pragma once

#include "quill_error.h"
#include "refusal_catalogue.h"

#include <optional>
#include <string>
#include <string_view>

namespace quill {

class FileSnapshot;

// How a unit begins, by the reading rules, up to its unit line or its line 5: enough to tell
// whether the lines a save rewrites are the tool's own.
struct UnitHead {
    long unitLine = 0;   // 0 when none of the lines read is a unit line
    long linesRead = 0;  // lines read: up to the unit line, or up to line 5
    std::string line3;   // the lines as read, where they were
    std::string line5;
    std::string unitLineText;

    // Takes the next line of the unit; false once the head is settled and needs no more.
    bool take(std::string_view line);
};

// The head of the unit in `bytes`, of a file read already, or of the file at `path`.
UnitHead headOf(std::string_view bytes);
UnitHead headOf(const FileSnapshot &file);
UnitHead readUnitHead(const std::string &path);

// The first of the tool's own lines (3, then 5) that a save would write over someone else's
// text: a header in another form (a licence in braces, version-control keywords), a unit line
// within the first five lines, or a unit too short to hold it.
struct ForeignHeadLine {
    // otherText: line `toolsLine` holds text that is not in the tool's form; bodyStart: the
    // body starts on an earlier line, `line`; unitEnds: the unit ends at `line`, before it.
    using Found = ForeignFound;
    long toolsLine = 0;  // 3 (the project line) or 5 (the copyright line)
    long line = 0;       // the line the user is shown
    Found found = Found::otherText;
    std::string text;    // that line as read; empty when the unit ends before it

    bool operator==(const ForeignHeadLine &) const = default;
};

// Nothing when the head is the tool's own, and for a unit that has no head to overwrite: an
// empty one, or one whose first line is its unit line (it gets the default block).
std::optional<ForeignHeadLine> foreignHeadLineOf(const UnitHead &head);

// The head is the tool's own: lines 3 and 5 in its form, before the unit line.
bool isToolsOwnHead(const UnitHead &head);

// What is wrong, without the path: "line 3 is not this tool's project line ($Workfile$)".
std::string foreignHeadLineText(const ForeignHeadLine &foreign);

// A line of a unit as a refusal quotes it: blanks trimmed, cut to 60 bytes with "..." added,
// "an empty line" for one with nothing else.
std::string quotedLine(std::string_view line);

// The status text for a unit opened with such a head. It quotes no text of the unit, so that
// it reads the same in every encoding.
std::string foreignHeadStatusText(const ForeignHeadLine &foreign);
// The same as the catalogue's message, for a front end that translates it.
Message foreignHeadStatusOf(const ForeignHeadLine &foreign);

// Refuses a save over such a head (RefusalKind::foreignHead), naming the line and the way out:
// "Line 3 of <path> is not this tool's project line ($Workfile$): saving would overwrite it,
// so nothing was written. Give the unit a Copyright/ID block in front of its own header first."
[[noreturn]] void refuseForeignHead(const std::string &path, const ForeignHeadLine &foreign);

}  // namespace quill
