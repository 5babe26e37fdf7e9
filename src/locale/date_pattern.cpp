/*
 * Turns a locale's short date format into the change-log entry's pattern in one pass from left to
 * right. Direction marks go first, then the separator is chosen from the whole format, because the
 * quoting of a slash depends on it. After that each run of a field letter becomes a field, and
 * quoted text or any other character becomes a literal. With the separator ".", "dd.MM.yyyy" gives
 * "dd.mm.yyyy".
 */
#include "date_pattern.h"

#include <algorithm>

namespace unit_text {

namespace {

bool isFieldLetter(char16_t c)
{
    return c == u'd' || c == u'M' || c == u'y';
}

std::u16string fieldInPattern(char16_t letter, std::size_t length)
{
    // A one-letter year becomes "yy" and three or more letters become "yyyy"; day and month runs
    // are capped at four, so "MMMMM" gives "mmmm".
    if (letter == u'y')
        return length <= 2 ? u"yy" : u"yyyy";
    return std::u16string(std::min<std::size_t>(length, 4), letter == u'M' ? u'm' : u'd');
}

// Letters would read as fields, quotes would open text; a slash that is not the separator
// would turn into it.
std::u16string literalInPattern(char16_t c, std::u16string_view separator,
                                const CharacterClasses &classes)
{
    if (c == u'\'')
        return u"\"'\"";
    if (c == u'"')
        return u"'\"'";
    if ((c < 0x80 && classes.isLetter(c)) || (c == u'/' && separator != u"/"))
        return u"\"" + std::u16string(1, c) + u"\"";
    return std::u16string(1, c);
}

// The literal text quoted at `at`, which is moved past its closing quote.
std::u16string literalTextAt(std::u16string_view format, std::size_t &at)
{
    std::u16string text;
    ++at;
    while (at < format.size()) {
        if (format[at] == u'\'') {
            if (at + 1 < format.size() && format[at + 1] == u'\'') {
                text += u'\'';
                at += 2;
                continue;
            }
            ++at;
            break;
        }
        text += format[at++];
    }
    // An empty pair of quotes stands for a quote itself, so "''" gives "'", while "'o''clock'"
    // gives "o'clock".
    return text.empty() ? u"'" : text;
}

// Takes the first character after a field that is no letter, blank or quote: "d. MMMM yyyy" gives
// ".", while "d MMMM yyyy" falls back to "/".
std::u16string separatorOf(std::u16string_view format, const CharacterClasses &classes)
{
    bool afterField = false;
    for (const char16_t c : format) {
        if (isFieldLetter(c))
            afterField = true;
        else if (afterField && !classes.isSpace(c) && c != u'\'' && !classes.isLetter(c))
            return std::u16string(1, c);
    }
    return u"/";
}

}  // namespace

bool isDirectionMark(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
           || (c >= 0x2066 && c <= 0x2069);
}

std::u16string withoutDirectionMarks(std::u16string_view text)
{
    std::u16string kept(text);
    kept.erase(std::remove_if(kept.begin(), kept.end(), isDirectionMark), kept.end());
    return kept;
}

EntryDatePattern entryDatePatternFrom(std::u16string_view localeFormat,
                                      const CharacterClasses &classes)
{
    // A mark left in is neither letter nor blank and could be taken for the separator.
    const std::u16string format = withoutDirectionMarks(localeFormat);
    EntryDatePattern result;
    result.separator = separatorOf(format, classes);
    std::size_t at = 0;
    while (at < format.size()) {
        const char16_t c = format[at];
        if (isFieldLetter(c)) {
            std::size_t length = 1;
            while (at + length < format.size() && format[at + length] == c)
                ++length;
            result.pattern += fieldInPattern(c, length);
            // Years do not count, since "yyyy" is long but shows digits.
            result.usesNames = result.usesNames || (c != u'y' && length >= 3);
            at += length;
        } else if (c == u'\'') {
            for (const char16_t literal : literalTextAt(format, at))
                result.pattern += literalInPattern(literal, result.separator, classes);
        } else {
            result.pattern += literalInPattern(c, result.separator, classes);
            ++at;
        }
    }
    return result;
}

}  // namespace unit_text
