#include "unit_text.h"

#include "quill_error.h"
#include "utf8_text.h"
#include "windows1252.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cwctype>

// The same readings as the Qt build's: a unit is UTF-8 when its bytes are valid UTF-8, and
// Windows-1252 otherwise, the five unassigned bytes standing for the C1 controls of the same
// value; the short date pattern is turned from the system's letters (d, M, y, quoted text) into
// the change-log entry's as locale_date_format.cpp turns Qt's.

namespace unit_text {

namespace {

void appendUtf8(std::string &text, char32_t code)
{
    if (code < 0x80) {
        text.push_back(char(code));
    } else if (code < 0x800) {
        text.push_back(char(0xC0 | (code >> 6)));
        text.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        text.push_back(char(0xE0 | (code >> 12)));
        text.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        text.push_back(char(0x80 | (code & 0x3F)));
    } else {
        text.push_back(char(0xF0 | (code >> 18)));
        text.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        text.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        text.push_back(char(0x80 | (code & 0x3F)));
    }
}

std::string utf8Of(std::wstring_view text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        appendUtf8(bytes, code);
    }
    return bytes;
}

int windows1252Byte(wchar_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return int(unit);
    const auto found = std::find(windows1252High.begin(), windows1252High.end(), unit);
    return found == windows1252High.end() ? -1 : int(0x80 + (found - windows1252High.begin()));
}

[[noreturn]] void throwUnencodable(std::wstring_view character, Encoding encoding)
{
    throw quill::QuillError("The character \"" + utf8Of(character)
                            + "\" cannot be saved in this unit's encoding ("
                            + encodingName(encoding) + ")");
}

std::string encode(std::wstring_view text, Encoding encoding)
{
    if (encoding == Encoding::utf8)
        return utf8Of(text);
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int byte = windows1252Byte(text[i]);
        if (byte < 0) {
            const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size();
            throwUnencodable(text.substr(i, pair ? 2 : 1), encoding);
        }
        bytes.push_back(char(byte));
    }
    return bytes;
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

Encoding encodingOf(const std::vector<std::string_view> &pieces)
{
    const bool allUtf8 = std::all_of(pieces.begin(), pieces.end(), quill::isValidUtf8);
    return allUtf8 ? Encoding::utf8 : Encoding::windows1252;
}

std::string encodingName(Encoding encoding)
{
    return encoding == Encoding::utf8 ? "UTF-8" : "Windows-1252";
}

std::string asUtf8(std::string_view bytes, Encoding encoding)
{
    if (encoding == Encoding::utf8)
        return std::string(bytes);
    std::string text;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        appendUtf8(text, value >= 0x80 && value < 0xA0 ? windows1252High[value - 0x80] : value);
    }
    return text;
}

quill::ShortDateFormat systemShortDateFormat(Encoding encoding)
{
    const Pattern pattern = patternFrom(localeText(LOCALE_SSHORTDATE));
    quill::ShortDateFormat format;
    format.pattern = encode(pattern.pattern, encoding);
    format.separator = encode(pattern.separator, encoding);
    if (pattern.usesNames)
        fillSystemDayAndMonthNames(format, encoding);
    return format;
}

void fillSystemDayAndMonthNames(quill::ShortDateFormat &format, Encoding encoding)
{
    // The system counts days from Monday, the entry from Sunday.
    for (int day = 0; day < 7; ++day) {
        const int systemDay = day == 0 ? 6 : day - 1;
        format.shortDayNames[day] =
            encode(localeText(LCTYPE(LOCALE_SABBREVDAYNAME1 + systemDay)), encoding);
        format.longDayNames[day] = encode(localeText(LCTYPE(LOCALE_SDAYNAME1 + systemDay)),
                                          encoding);
    }
    for (int month = 0; month < 12; ++month) {
        format.shortMonthNames[month] =
            encode(localeText(LCTYPE(LOCALE_SABBREVMONTHNAME1 + month)), encoding);
        format.longMonthNames[month] =
            encode(localeText(LCTYPE(LOCALE_SMONTHNAME1 + month)), encoding);
    }
}

}  // namespace unit_text
