/*
 * Checks that invisible Unicode direction marks in a locale's short date format reach neither the
 * converted pattern and separator nor a rendered date. One test feeds handmade Qt formats to
 * shortDatePatternFrom, row by row; the other takes the real ar_EG locale through
 * shortDateFormatFor, fillDayAndMonthNames and formatShortDate.
 */
#include "locale_date_format.h"
#include "unit_text_codec.h"

#include <QTest>

#include <chrono>

namespace {

const auto march7th2025 =
    std::chrono::year_month_day{std::chrono::year{2025}, std::chrono::March, std::chrono::day{7}};

// A plain byte search is enough: in valid UTF-8 one character's sequence never matches from the
// middle of another.
bool holdsDirectionMark(const std::string &bytes)
{
    // U+200E, U+200F and U+061C in UTF-8, and the embeddings and isolates U+202A..U+202E,
    // U+2066..U+2069.
    for (const char *mark : {"\xE2\x80\x8E", "\xE2\x80\x8F", "\xD8\x9C", "\xE2\x80\xAA",
                             "\xE2\x80\xAB", "\xE2\x80\xAC", "\xE2\x80\xAD", "\xE2\x80\xAE",
                             "\xE2\x81\xA6", "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9"}) {
        if (bytes.find(mark) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace

// The short date format both front ends take from the user's locale.
class TestLocaleDateFormat : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the rows for a test slot by the same name with _data added, so the two must be
    // renamed together.
    void directionMarksStayOutOfTheEntry_data();
    void directionMarksStayOutOfTheEntry();
    void directionMarksStayOutOfNames();
};

void TestLocaleDateFormat::directionMarksStayOutOfTheEntry_data()
{
    // Column names must match the QFETCH names. Besides losing its marks, the pattern turns Qt's M
    // into m: d/M/yyyy becomes d/m/yyyy.
    QTest::addColumn<QString>("qtFormat");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("separator");

    QTest::newRow("right-to-left marks") << QString::fromUtf16(u"d\u200F/M\u200F/yyyy")
                                         << "d/m/yyyy" << "/";
    QTest::newRow("left-to-right marks") << QString::fromUtf16(u"\u200Edd.MM.yy\u200E")
                                         << "dd.mm.yy" << ".";
    QTest::newRow("Arabic letter mark") << QString::fromUtf16(u"d\u061C-M\u061C-yyyy")
                                        << "d-m-yyyy" << "-";
    QTest::newRow("isolates and embeddings")
        << QString::fromUtf16(u"\u2067d\u2069/\u202BM\u202C/yy") << "d/m/yy" << "/";
}

void TestLocaleDateFormat::directionMarksStayOutOfTheEntry()
{
    QFETCH(QString, qtFormat);
    QFETCH(QString, pattern);
    QFETCH(QString, separator);
    const ShortDatePattern converted = shortDatePatternFrom(qtFormat);
    QCOMPARE(converted.pattern, pattern);
    QCOMPARE(converted.separator, separator);
}

void TestLocaleDateFormat::directionMarksStayOutOfNames()
{
    // ar_EG's short format carries U+200F around its separators.
    const QLocale egypt("ar_EG");
    // Guards the premise: if the locale data held no mark, the checks below would pass without
    // proving anything.
    QVERIFY(egypt.dateFormat(QLocale::ShortFormat).contains(QChar(0x200F)));
    const quill::ShortDateFormat digits = shortDateFormatFor(egypt, UnitTextCodec());
    QCOMPARE(quill::formatShortDate(digits, march7th2025), std::string("7/3/2025"));

    quill::ShortDateFormat names = digits;
    names.pattern = "dddd d mmmm yyyy";
    // The names are filled in after the pattern is replaced, since this pattern spells out day and
    // month.
    fillDayAndMonthNames(names, egypt, UnitTextCodec());
    const std::string rendered = quill::formatShortDate(names, march7th2025);
    QVERIFY(!holdsDirectionMark(rendered));
    // Qt counts days from Monday as 1, so 5 is Friday, the weekday of 7 March 2025.
    QString expected = egypt.dayName(5, QLocale::LongFormat) + " 7 "
                             + egypt.monthName(3, QLocale::LongFormat) + " 2025";
    // QString::remove edits the string in place, so `expected` cannot be const.
    QCOMPARE(QString::fromStdString(rendered), expected.remove(QChar(0x200F)));
}

QTEST_APPLESS_MAIN(TestLocaleDateFormat)

#include "test_locale_date_format.moc"
