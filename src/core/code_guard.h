#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quill {

// Where the code of two versions of a unit first differs.
struct CodeChange {
    long line;            // 1-based line number in the text named by `inSavedText`
    bool inSavedText;     // true: a line of `after`; false: a line of `before`
    std::string lineText; // that line, blanks trimmed, cut to at most 60 bytes with "..." added

    bool operator==(const CodeChange &) const = default;
};

// Compares the code a Pascal compiler sees in two versions of a unit: the sequence of tokens,
// with comments, blanks and line ends left out, read the way Delphi reads them (comments do not
// nest). `before` is the unit as it was, `after` what a save would write. Of the first pair of
// tokens that differ, the one on the earlier line is named (on the same line number, the one in
// `after`, where the user's edit is); when one side has no token left, the other side's.
// No value when `before` and `after` hold the same code.
std::optional<CodeChange> findCodeChange(std::string_view before, std::string_view after);

// The same check for the usual save, which rewrites the head of a unit and copies its body:
// `after` is `afterHead`, then the bytes of `before` from `bodyStart` on, then `afterEnd` (a
// line end the save adds, or nothing). Only the heads and the first `bodyWindow` bytes of the
// body are read at first; `after` is put together in memory only when they cannot settle the
// answer (a comment or string that runs on past them, a change of code, or a line end added
// at the end).
inline constexpr std::size_t defaultBodyWindow = 64 * 1024;
std::optional<CodeChange> findCodeChange(std::string_view before, std::string_view afterHead,
                                         std::size_t bodyStart, std::string_view afterEnd,
                                         std::size_t bodyWindow = defaultBodyWindow);

}  // namespace quill
