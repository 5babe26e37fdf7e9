#pragma once

#include <string>
#include <string_view>

// The user's short date format (the letters d, M, y and text quoted with single quotes, '' a
// quote itself, as Qt and Windows write it) turned into the change-log entry's date pattern (d,
// m, y, "/" for the separator, literal text in double or single quotes). Qt-free: the window
// takes the format from QLocale, the command line on Windows from the system's locale, and both
// turn it here. Marks that only steer the direction of right-to-left text are left out.
namespace unit_text {

// What the caller's Unicode tables say of a UTF-16 code unit: Qt's on Linux, the system's on
// Windows, so that a format's letters and blanks are told apart as the locale itself does.
struct CharacterClasses {
    bool (*isLetter)(char16_t);
    bool (*isSpace)(char16_t);
};

struct EntryDatePattern {
    std::u16string pattern;
    std::u16string separator;
    // Whether the pattern shows day or month names (three letters or more).
    bool usesNames = false;
};

// Whether `c` only steers the direction of right-to-left text (ar_EG puts U+200F around its
// separators): invisible in a date picker, but bytes in the unit between the digits of every
// entry.
bool isDirectionMark(char16_t c);

std::u16string withoutDirectionMarks(std::u16string_view text);

EntryDatePattern entryDatePatternFrom(std::u16string_view localeFormat,
                                      const CharacterClasses &classes);

}  // namespace unit_text
