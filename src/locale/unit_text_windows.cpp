#include "unit_text.h"


#include <windows.h>

#include <algorithm>
#include <array>
#include <cwctype>

// The same readings as the Qt build's: the short date pattern is turned from the system's
// letters (d, M, y, quoted text) into the change-log entry's as locale_date_format.cpp turns
// Qt's, its text in UTF-8.

namespace unit_text {

namespace {

// wchar_t is UTF-16 on Windows.
std::string encode(std::wstring_view text)
{
    return utf8Of(std::u16string_view(reinterpret_cast<const char16_t *>(text.data()),
                                      text.size()));
}

// Marks that only steer the direction of right-to-left text: bytes in every entry otherwise.
bool isDirectionMark(wchar_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
           || (c >= 0x2066 && c <= 0x2069);
}

std::wstring localeText(LCTYPE what)
{
    wchar_t buffer[256] {};
    const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, what, buffer, 256);
    std::wstring text(buffer, std::size_t(std::max(length - 1, 0)));
    text.erase(std::remove_if(text.begin(), text.end(), isDirectionMark), text.end());
    return text;
}

bool isFieldLetter(wchar_t c)
{
    return c == L'd' || c == L'M' || c == L'y';
}

std::wstring separatorOf(const std::wstring &format)
{
    bool afterField = false;
    for (const wchar_t c : format) {
        if (isFieldLetter(c))
            afterField = true;
        else if (afterField && !std::iswspace(c) && c != L'\'' && !std::iswalpha(c))
            return std::wstring(1, c);
    }
    return L"/";
}

// Letters would read as fields, quotes would open text; a slash that is not the separator
// would turn into it.
std::wstring literalInPattern(wchar_t c, const std::wstring &separator)
{
    if (c == L'\'')
        return L"\"'\"";
    if (c == L'"')
        return L"'\"'";
    if ((c < 0x80 && std::iswalpha(c)) || (c == L'/' && separator != L"/"))
        return L"\"" + std::wstring(1, c) + L"\"";
    return std::wstring(1, c);
}

struct Pattern {
    std::wstring pattern;
    std::wstring separator;
    bool usesNames = false;
};

// The system's pattern quotes literal text with single quotes, '' being a quote itself.
Pattern patternFrom(const std::wstring &format)
{
    Pattern result;
    result.separator = separatorOf(format);
    std::size_t at = 0;
    while (at < format.size()) {
        const wchar_t c = format[at];
        if (isFieldLetter(c)) {
            std::size_t length = 1;
            while (at + length < format.size() && format[at + length] == c)
                ++length;
            if (c == L'y')
                result.pattern += length <= 2 ? L"yy" : L"yyyy";
            else
                result.pattern += std::wstring(std::min<std::size_t>(length, 4),
                                               c == L'M' ? L'm' : L'd');
            result.usesNames = result.usesNames || (c != L'y' && length >= 3);
            at += length;
        } else if (c == L'\'') {
            std::wstring text;
            for (++at; at < format.size(); ++at) {
                if (format[at] == L'\'') {
                    if (at + 1 < format.size() && format[at + 1] == L'\'') {
                        text += L'\'';
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                text += format[at];
            }
            if (text.empty())
                text = L"'";
            for (const wchar_t literal : text)
                result.pattern += literalInPattern(literal, result.separator);
        } else {
            result.pattern += literalInPattern(c, result.separator);
            ++at;
        }
    }
    return result;
}

}  // namespace

quill::ShortDateFormat systemShortDateFormat()
{
    const Pattern pattern = patternFrom(localeText(LOCALE_SSHORTDATE));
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
