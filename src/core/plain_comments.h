#pragma once

#include <string_view>

namespace quill {

// A line that begins with // at the top level of a unit is a comment to every Pascal compiler,
// in every mode: nothing above it can have opened a comment, a string or a skipped branch when
// every line above is such a line too. That is what lets a save write below such lines without
// having to know how a compiler reads the rest.

// The first line of `text` (after a UTF-8 byte-order mark) that is neither a // comment nor
// blank, counting lines as a compiler does (LF, CR LF and a lone CR each end one), looking at
// `lineCount` lines at most; 0 when there is none. Only spaces and tabs may stand before the
// //, and a line that holds a NUL or a Ctrl-Z byte never counts as a comment: a compiler may
// end the unit there. `lineText` receives the line named.
long firstLineNotPlainComment(std::string_view text, long lineCount,
                              std::string_view *lineText = nullptr);

// How many lines `text` holds, counted as firstLineNotPlainComment counts them; a line break at
// the very end starts no further line.
long compilerLineCount(std::string_view text);

// How many of the last lines of `a` and `b` are the same bytes, line ends aside, counted as
// compilerLineCount counts them.
long sameLastLines(std::string_view a, std::string_view b);

}  // namespace quill
