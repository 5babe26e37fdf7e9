#pragma once

#include "changelog_entry.h"

#include <string>
#include <string_view>
#include <vector>

// What the command line needs of a unit's text and of the user's locale, without Qt types: on
// Linux over the window's own codec and Qt's locale (unit_text_qt.cpp), on Windows over the
// system's locale, so that quillmark-cli.exe needs no Qt (unit_text_windows.cpp).
namespace unit_text {

// Valid UTF-8 reads as UTF-8, anything else as Windows-1252 (see UnitTextCodec).
enum class Encoding { utf8, windows1252 };

// UTF-8 when every piece is valid UTF-8, Windows-1252 otherwise.
Encoding encodingOf(const std::vector<std::string_view> &pieces);
// "UTF-8" or "Windows-1252".
std::string encodingName(Encoding encoding);
// The bytes as UTF-8 text.
std::string asUtf8(std::string_view bytes, Encoding encoding);

// The user's short date format in the encoding; throws quill::QuillError when a character of
// it has no form there.
quill::ShortDateFormat systemShortDateFormat(Encoding encoding);
// The user's day and month names in the encoding; throws quill::QuillError as above.
void fillSystemDayAndMonthNames(quill::ShortDateFormat &format, Encoding encoding);

}  // namespace unit_text
