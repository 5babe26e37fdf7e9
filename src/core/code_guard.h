#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quill {

// What the user must change for a save to go through, told apart by where the code differs.
enum class ChangeCause {
    code,            // the code differs as Delphi reads it, comments not nesting
    nestedComments,  // only as Free Pascal reads it, where { } and (* *) comments nest
    stringLineEnds,  // only in the line ends inside a multi-line string, which are part of it
};

// Where the code of two versions of a unit first differs.
struct CodeChange {
    long line;            // 1-based line number in the text named by `inSavedText`
    bool inSavedText;     // true: a line of `after`; false: a line of `before`
    std::string lineText; // that line, blanks trimmed, cut to at most 60 bytes with "..." added
    ChangeCause cause = ChangeCause::code;
    // For nestedComments: the first { or (* that Free Pascal reads as a comment inside a
    // comment, up to the change, on the earlier line of the two texts (on the same line number,
    // the one in `after`); line 0 when there is none.
    long nestedOpenLine = 0;
    bool nestedOpenInSavedText = false;

    bool operator==(const CodeChange &) const = default;
};

// Compares the code a Pascal compiler sees in two versions of a unit: the sequence of tokens,
// with comments, blanks and line ends left out, read twice. Once the way Delphi reads them
// (comments do not nest), once the way Free Pascal does in its default modes fpc and objfpc: a
// { inside a { } comment or a {$ directive, and a (* inside a (* *) comment, opens one more
// level; a { inside (* *) and a (* inside { } count for nothing, and a (*$ directive ends at
// its first *). Free Pascal reads the first lines of a unit before any {$mode} the unit asks
// for, so no unit is spared the second reading. Line ends inside a multi-line string (an odd
// number of quotes, three or more, ending a line; closed by as many at the start of a later
// line) are part of the string; elsewhere LF, CR LF and a lone CR are alike.
// `before` is the unit as it was, `after` what a save would write. Of the first pair of tokens
// that differ, the one on the earlier line is named (on the same line number, the one in
// `after`, where the user's edit is); when one side has no token left, the other side's. A
// change Delphi's reading finds is named as it finds it; one that only Free Pascal's finds has
// the cause nestedComments.
// No value when `before` and `after` hold the same code in both readings.
std::optional<CodeChange> findCodeChange(std::string_view before, std::string_view after);

// The same check for the usual save, which rewrites the head of a unit and copies its body:
// `after` is `afterHead`, then the bytes of `before` from `bodyStart` on, then `afterEnd` (a
// line end the save adds, or nothing). Only the heads and the first `bodyWindow` bytes of the
// body are read at first; `after` is put together in memory only when they cannot settle the
// answer (a comment or string that runs on past them in either reading, a change of code, or a
// line end added at the end).
inline constexpr std::size_t defaultBodyWindow = 64 * 1024;
std::optional<CodeChange> findCodeChange(std::string_view before, std::string_view afterHead,
                                         std::size_t bodyStart, std::string_view afterEnd,
                                         std::size_t bodyWindow = defaultBodyWindow);

// The same, with the start of `after` put together behind `afterHead` itself, which is as it
// was again on return: a head of megabytes (a long change log) is then not copied. With
// room for bodyWindowRoom more bytes, nothing is allocated for it.
inline constexpr std::size_t bodyWindowRoom = defaultBodyWindow;
std::optional<CodeChange> findCodeChangeInPlace(std::string_view before, std::string &afterHead,
                                                std::size_t bodyStart);

}  // namespace quill
