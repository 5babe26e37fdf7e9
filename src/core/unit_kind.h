#pragma once

#include <string>
#include <string_view>

namespace quill {

// Only a Pascal source is given a Copyright/ID block (by adopt, or as the default block of a
// unit that has none): a file whose code, past a byte-order mark, blanks, comments and
// directives (their nesting read either way), begins with the word unit, program, library or
// package, or uses for a program without its heading (in any case, as Pascal reads it), or an
// include file named so (ending in .inc). Anything else, a Delphi form file,
// a script or a text named .pas, would stop working with a block in front of it.
// Returns false when `bytes`, only the start of the file (not `whole`), end before its code
// does begin: then the whole file must be looked at. Refuses any other file
// (RefusalKind::notPascalUnit), naming how its code begins.
bool refuseUnlessPascalSource(std::string_view bytes, bool whole, const std::string &path);

}  // namespace quill
