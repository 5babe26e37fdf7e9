#include "locale_date_format.h"

#include "unit_text_codec.h"

#include <QLocale>

#include <algorithm>

namespace {

// Marks that only steer the direction of right-to-left text (ar_EG puts U+200F around its
// separators). They are invisible in a date picker but would be bytes in the unit, between
// the digits of every entry.
bool isDirectionMark(QChar c)
{
    const char16_t code = c.unicode();
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E)
           || (code >= 0x2066 && code <= 0x2069);
}

QString withoutDirectionMarks(QString text)
{
    text.removeIf(isDirectionMark);
    return text;
}

bool isFieldLetter(QChar c)
{
    return c == u'd' || c == u'M' || c == u'y';
}

QString fieldInPattern(QChar letter, qsizetype length)
{
    if (letter == u'y')
        return length <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
    const QChar lower = letter.toLower();
    return QString(std::min<qsizetype>(length, 4), lower);
}

// Letters would read as fields, quotes would open text; a slash that is not the separator
// would turn into it.
QString literalInPattern(QChar c, const QString &separator)
{
    if (c == u'\'')
        return QStringLiteral("\"'\"");
    if (c == u'"')
        return QStringLiteral("'\"'");
    if ((c.isLetter() && c.unicode() < 0x80) || (c == u'/' && separator != u"/"))
        return u'"' + QString(c) + u'"';
    return QString(c);
}

// Qt quotes literal text with single quotes, '' being a quote itself.
QString literalTextAt(const QString &format, qsizetype &at)
{
    QString text;
    ++at;
    while (at < format.size()) {
        if (format.at(at) == u'\'') {
            if (at + 1 < format.size() && format.at(at + 1) == u'\'') {
                text += u'\'';
                at += 2;
                continue;
            }
            ++at;
            break;
        }
        text += format.at(at++);
    }
    return text.isEmpty() ? QStringLiteral("'") : text;
}

QString separatorOf(const QString &qtFormat)
{
    bool afterField = false;
    for (const QChar c : qtFormat) {
        if (isFieldLetter(c))
            afterField = true;
        else if (afterField && !c.isSpace() && c != u'\'' && !c.isLetter())
            return QString(c);
    }
    return QStringLiteral("/");
}

}  // namespace

ShortDatePattern shortDatePatternFrom(const QString &qtFormatWithMarks)
{
    const QString qtFormat = withoutDirectionMarks(qtFormatWithMarks);
    ShortDatePattern result;
    result.separator = separatorOf(qtFormat);
    qsizetype at = 0;
    while (at < qtFormat.size()) {
        const QChar c = qtFormat.at(at);
        if (isFieldLetter(c)) {
            qsizetype length = 1;
            while (at + length < qtFormat.size() && qtFormat.at(at + length) == c)
                ++length;
            result.pattern += fieldInPattern(c, length);
            result.usesNames = result.usesNames || (c != u'y' && length >= 3);
            at += length;
        } else if (c == u'\'') {
            for (const QChar literal : literalTextAt(qtFormat, at))
                result.pattern += literalInPattern(literal, result.separator);
        } else {
            result.pattern += literalInPattern(c, result.separator);
            ++at;
        }
    }
    return result;
}

quill::ShortDateFormat shortDateFormatFor(const QLocale &locale, const UnitTextCodec &codec)
{
    const ShortDatePattern pattern =
        shortDatePatternFrom(locale.dateFormat(QLocale::ShortFormat));
    quill::ShortDateFormat format;
    format.pattern = codec.encode(pattern.pattern);
    format.separator = codec.encode(pattern.separator);
    if (!pattern.usesNames)
        return format;

    fillDayAndMonthNames(format, locale, codec);
    return format;
}

void fillDayAndMonthNames(quill::ShortDateFormat &format, const QLocale &locale,
                          const UnitTextCodec &codec)
{
    const auto encode = [&codec](const QString &name) {
        return codec.encode(withoutDirectionMarks(name));
    };
    for (int day = 0; day < 7; ++day) {
        const int qtDay = day == 0 ? 7 : day;  // Qt counts from Monday, the entry from Sunday
        format.shortDayNames[day] = encode(locale.dayName(qtDay, QLocale::ShortFormat));
        format.longDayNames[day] = encode(locale.dayName(qtDay, QLocale::LongFormat));
    }
    for (int month = 0; month < 12; ++month) {
        format.shortMonthNames[month] = encode(locale.monthName(month + 1, QLocale::ShortFormat));
        format.longMonthNames[month] = encode(locale.monthName(month + 1, QLocale::LongFormat));
    }
}
