/*
 * Builds a change-log date format from a Qt locale. The locale's format goes as UTF-16 through the
 * Qt-free converter, with Qt's own letter and blank tests passed in as function pointers, and
 * comes back as QStrings. The codec then encodes the pattern, the separator and, where the pattern
 * shows them, the names.
 */
#include "locale_date_format.h"

#include "date_pattern.h"
#include "unit_text_codec.h"

#include <QLocale>


namespace {

bool isLetter(char16_t c)
{
    return QChar(c).isLetter();
}

bool isSpace(char16_t c)
{
    return QChar(c).isSpace();
}

constexpr unit_text::CharacterClasses qtClasses{isLetter, isSpace};

// The view points into the QString's own buffer, so `text` must outlive it and stay unchanged.
std::u16string_view textOf(const QString &text)
{
    return {reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size())};
}

QString qtTextOf(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

QString withoutDirectionMarks(const QString &text)
{
    return qtTextOf(unit_text::withoutDirectionMarks(textOf(text)));
}

}  // namespace

ShortDatePattern shortDatePatternFrom(const QString &qtFormat)
{
    const unit_text::EntryDatePattern found =
        unit_text::entryDatePatternFrom(textOf(qtFormat), qtClasses);
    return {qtTextOf(found.pattern), qtTextOf(found.separator), found.usesNames};
}

quill::ShortDateFormat shortDateFormatFor(const QLocale &locale, const UnitTextCodec &codec)
{
    const ShortDatePattern pattern =
        shortDatePatternFrom(locale.dateFormat(QLocale::ShortFormat));
    quill::ShortDateFormat format;
    format.pattern = codec.encode(pattern.pattern);
    format.separator = codec.encode(pattern.separator);
    // For example, "dd.MM.yyyy" returns here with the name arrays still as they were created,
    // while "d MMM yyyy" goes on.
    if (!pattern.usesNames)
        return format;

    fillDayAndMonthNames(format, locale, codec);
    return format;
}

void fillDayAndMonthNames(quill::ShortDateFormat &format, const QLocale &locale,
                          const UnitTextCodec &codec)
{
    // The pattern lost its marks in entryDatePatternFrom, but the names come straight from the
    // locale, so theirs are removed here.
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
