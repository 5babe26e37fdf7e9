#pragma once

#include <string>
#include <string_view>

namespace cli {

// What a file name or a unit's text looks like in the human output formats. Both come from
// whoever named the file or wrote the unit: a line break in a name would start a line of its
// own in a CI log (a GitHub workflow command such as "::warning file=..."), and an escape
// sequence would retitle or clear the terminal. So nothing of theirs is written raw.

// `text` with every control character (C0, DEL, the C1 range) and every byte that is not part
// of well-formed UTF-8 written as git writes them in a quoted name: \a \b \t \n \v \f \r, the
// rest as three octal digits ("\033" for ESC). Everything else stays as it is.
std::string shownText(std::string_view text);

// A path at the start of a printed line: as it is when shownText leaves it alone and its first
// character cannot pass for the start of a command (a letter, a digit, one of "./\_~-+@", or a
// letter beyond ASCII); otherwise quoted as git quotes it, "x\nfoo.pas", with " and \ escaped.
std::string shownPath(std::string_view path);

// "path: text\n", both shown as above: a message about a unit on a line of its own.
std::string lineAbout(std::string_view path, std::string_view text);

}  // namespace cli
