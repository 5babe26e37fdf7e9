#pragma once

#include "changelog_entry.h"
#include "unit_codec.h"

// What the command line needs of the user's locale, without Qt types: on Linux over Qt's
// locale (unit_text_qt.cpp), on Windows over the system's (unit_text_windows.cpp), so that
// quillmark-cli.exe needs no Qt.
namespace unit_text {

// The user's short date format, its text in UTF-8.
quill::ShortDateFormat systemShortDateFormat();
// The user's day and month names, in UTF-8.
void fillSystemDayAndMonthNames(quill::ShortDateFormat &format);

// A format whose text is UTF-8, with its text in the unit's encoding; throws quill::Refusal
// naming the first character the encoding has no form for and `line`, the entry's.
quill::ShortDateFormat formatIn(const quill::ShortDateFormat &utf8Format, const UnitCodec &codec,
                                long line = 0);

}  // namespace unit_text
