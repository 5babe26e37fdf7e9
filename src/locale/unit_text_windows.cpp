#include "unit_text.h"

#include "date_pattern.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

// The same readings as the Qt build's: the system's short date pattern is turned into the
// change-log entry's by date_pattern.cpp, as Qt's is, its text in UTF-8.

namespace unit_text {

namespace {

// wchar_t is UTF-16 on Windows.
std::string encode(std::u16string_view text)
{
    return utf8Of(text);
}

std::string encode(std::wstring_view text)
{
    return encode(
        std::u16string_view(reinterpret_cast<const char16_t *>(text.data()), text.size()));
}

std::wstring localeText(LCTYPE what)
{
    wchar_t buffer[256] {};
    const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, what, buffer, 256);
    std::wstring text(buffer, std::size_t(std::max(length - 1, 0)));
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](wchar_t c) { return isDirectionMark(char16_t(c)); }),
               text.end());
    return text;
}

// The system's own tables, which know every script's letters.
bool isLetter(char16_t c)
{
    return std::iswalpha(wint_t(c));
}

bool isSpace(char16_t c)
{
    return std::iswspace(wint_t(c));
}

}  // namespace

quill::ShortDateFormat systemShortDateFormat()
{
    const std::wstring system = localeText(LOCALE_SSHORTDATE);
    const EntryDatePattern pattern = entryDatePatternFrom(
        std::u16string_view(reinterpret_cast<const char16_t *>(system.data()), system.size()),
        {isLetter, isSpace});
    quill::ShortDateFormat format;
    format.pattern = encode(pattern.pattern);
    format.separator = encode(pattern.separator);
    if (pattern.usesNames)
        fillSystemDayAndMonthNames(format);
    return format;
}

void fillSystemDayAndMonthNames(quill::ShortDateFormat &format)
{
    // The system counts days from Monday, the entry from Sunday.
    for (int day = 0; day < 7; ++day) {
        const int systemDay = day == 0 ? 6 : day - 1;
        format.shortDayNames[day] =
            encode(localeText(LCTYPE(LOCALE_SABBREVDAYNAME1 + systemDay)));
        format.longDayNames[day] = encode(localeText(LCTYPE(LOCALE_SDAYNAME1 + systemDay)));
    }
    for (int month = 0; month < 12; ++month) {
        format.shortMonthNames[month] =
            encode(localeText(LCTYPE(LOCALE_SABBREVMONTHNAME1 + month)));
        format.longMonthNames[month] =
            encode(localeText(LCTYPE(LOCALE_SMONTHNAME1 + month)));
    }
}

}  // namespace unit_text
