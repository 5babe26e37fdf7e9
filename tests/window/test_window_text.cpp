/*
 * Checks the conversions between a unit's bytes and the text on screen, and the wording of
 * messages and dates, without opening a window. Most tests come in pairs: a _data function lists
 * inputs with the exact expected output, and the test of the same name fetches one row at a time
 * and compares. The codec tests and the locale date test pick their encoding through
 * encodingNamed, and non-ASCII expectations are spelled as code points through u16. The tests keep
 * no state between them, so they can run in any order.
 */
#include "command_guard.h"
#include "fake_dialogs.h"
#include "locale_date_format.h"
#include "quill_error.h"
#include "refusal_text.h"
#include "unit_text_codec.h"

#include <cerrno>

#include <QTest>

namespace {

// The encodings by their codec names: "utf-8", or a code page's name.
quill::UnitEncoding encodingNamed(const QString &name)
{
    // A default-constructed UnitEncoding stands for UTF-8. Any other name is passed on as a code
    // page without being checked here, so a misspelt name in a row shows up first in the codec.
    if (name == u"utf-8")
        return {};
    return {quill::EncodingForm::codePage, name.toStdString()};
}

// Reads up to the first zero code unit, so a text containing U+0000 would be cut short. A
// character beyond U+FFFF takes two units: U+1F58B becomes D83D DD8B.
QString u16(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Holds the values 0 to 255 in order, including the zero byte, which std::string carries because
// it stores its length. The counter is an int because an 8-bit one could never reach 256 and the
// loop would not end.
std::string allBytes()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(char(value));
    return bytes;
}

}  // namespace

// Turning a unit's bytes into the window's text and back, and the texts the window composes.
class TestWindowText : public QObject {
    Q_OBJECT

private slots:
    void everyByteSurvivesWindows1252();
    void windows1252ShowsItsCharacters_data();
    void windows1252ShowsItsCharacters();
    void utf8RoundTripsText();
    void unencodableCharacterIsNamed_data();
    void unencodableCharacterIsNamed();
    void memoLinesFromTheScreenEndWithCrLf_data();
    void memoLinesFromTheScreenEndWithCrLf();
    void errorReportAddsFullStop_data();
    void errorReportAddsFullStop();
    void guardReportsEveryFailure();
    void qtDateFormatBecomesShortDatePattern_data();
    void qtDateFormatBecomesShortDatePattern();
    void localeDatesRenderInTheUnitsEncoding_data();
    void localeDatesRenderInTheUnitsEncoding();
};

void TestWindowText::everyByteSurvivesWindows1252()
{
    const UnitTextCodec codec(encodingNamed("windows-1252"));
    const std::string bytes = allBytes();
    const QString text = codec.decode(bytes);
    // One UTF-16 unit per byte: a byte that was dropped or widened to two units would change the
    // count even if encoding happened to restore it.
    QCOMPARE(text.size(), 256);
    QCOMPARE(codec.encode(text), bytes);
}

void TestWindowText::windows1252ShowsItsCharacters_data()
{
    // The byte literals end at their first zero byte, so a row for byte 0 could not be written
    // this way.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("euro") << QByteArray("\x80") << u16(u"\u20ac");
    // A byte without a Windows-1252 character decodes to the control character of the same number,
    // 0x81 to U+0081. A replacement character would lose the value, and saving could not restore
    // the byte.
    QTest::newRow("unassigned 0x81") << QByteArray("\x81") << u16(u"\u0081");
    QTest::newRow("unassigned 0x8d 0x8f 0x90 0x9d") << QByteArray("\x8d\x8f\x90\x9d")
                                                    << u16(u"\u008d\u008f\u0090\u009d");
    QTest::newRow("quotes") << QByteArray("\x93x\x94") << u16(u"\u201cx\u201d");
    // In these three, byte and code point have the same number, unlike 0x80, which becomes U+20AC.
    QTest::newRow("latin-1 part") << QByteArray("\xa0\xe9\xff") << u16(u"\u00a0\u00e9\u00ff");
}

// Each row is checked in both directions, so a wrong table entry cannot hide behind a matching
// mistake in the way back.
void TestWindowText::windows1252ShowsItsCharacters()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const UnitTextCodec codec(encodingNamed("windows-1252"));
    QCOMPARE(codec.decode(bytes.toStdString()), text);
    QCOMPARE(QByteArray::fromStdString(codec.encode(text)), bytes);
}

void TestWindowText::utf8RoundTripsText()
{
    const UnitTextCodec codec(encodingNamed("utf-8"));
    // Covers sequences of one to four bytes: ASCII, two for U+00E9, three for U+4E2D and four for
    // U+1F58B. The closing 0x01 shows that a control character passes through as itself.
    const std::string bytes = "Soci\xc3\xa9t\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x96\x8b\x01";
    QCOMPARE(codec.decode(bytes), u16(u"Soci\u00e9t\u00e9 \u4e2d \U0001f58b\u0001"));
    QCOMPARE(codec.encode(codec.decode(bytes)), bytes);
}

void TestWindowText::unencodableCharacterIsNamed_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("text");
    // 0 means that no line is known, and the message then leaves out the "on line" part, as the
    // last row shows by contrast with its 5.
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("error");

    // Two characters here have no Windows-1252 form; the message names the first one, U+4E2D, and
    // not U+6587.
    QTest::newRow("chinese in cp1252")
        << "windows-1252" << u16(u"ab\u4e2d\u6587") << 0
        << u16(u"The character \"\u4e2d\" cannot be saved in this unit's encoding "
               u"(windows-1252): nothing was written.");
    // The emoji is two UTF-16 units, and the message must show it whole, not one half of the pair.
    QTest::newRow("emoji in cp1252")
        << "windows-1252" << u16(u"\U0001f58b") << 0
        << u16(u"The character \"\U0001f58b\" cannot be saved in this unit's encoding "
               u"(windows-1252): nothing was written.");
    // Byte 0x80 belongs to the euro sign, so U+0080 has no byte left. Writing 0x80 anyway would
    // read back as U+20AC, whereas U+0081 has a byte of its own and can be saved.
    QTest::newRow("C1 control cp1252 has a letter for")
        << "windows-1252" << u16(u"\u0080") << 0
        << u16(u"The character \"\u0080\" cannot be saved in this unit's encoding "
               u"(windows-1252): nothing was written.");
    // Half a surrogate pair is no character and has no UTF-8 form. It cannot be printed either, so
    // the message gives its number.
    QTest::newRow("lone surrogate in utf-8")
        << "utf-8" << QString(QChar(0xd800)) << 0
        << QString("The character \"U+D800\" cannot be saved in this unit's encoding (utf-8): "
                   "nothing was written.");
    QTest::newRow("cyrillic in cp1252, on a line")
        << "windows-1252" << u16(u"\u0432") << 5
        << u16(u"The character \"\u0432\" cannot be saved in this unit's encoding "
               u"(windows-1252) on line 5: nothing was written.");
}

void TestWindowText::unencodableCharacterIsNamed()
{
    QFETCH(QString, encoding);
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, error);
    try {
        // encode has to throw. If it returns, the next line fails the test; otherwise the handler
        // compares the wording, the kind and the line, which callers can read without parsing the
        // text.
        UnitTextCodec(encodingNamed(encoding)).encode(text, line);
        QFAIL("no error for a character the encoding cannot hold");
    } catch (const quill::Refusal &failure) {
        QCOMPARE(QString::fromUtf8(failure.what()), error);
        QCOMPARE(failure.kind, quill::RefusalKind::unencodableCharacter);
        QCOMPARE(failure.line, long(line));
    }
}

void TestWindowText::memoLinesFromTheScreenEndWithCrLf_data()
{
    QTest::addColumn<QString>("core");
    QTest::addColumn<QString>("screen");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("lines") << QString("a\r\nb\r\n") << QString("a\nb\n");
    // The blank line survives as two CR LF pairs, and no break is added after the last line.
    QTest::newRow("no final break") << QString("a\r\n\r\nb") << QString("a\n\nb");
}

void TestWindowText::memoLinesFromTheScreenEndWithCrLf()
{
    QFETCH(QString, core);
    QFETCH(QString, screen);
    QCOMPARE(memoTextFromDisplay(screen), core);
    // A text document separates its blocks and soft lines with these.
    QString documentText = screen;
    // Repeats the row with U+2029 in place of each line feed; the result must not depend on which
    // of the two the text arrived with.
    documentText.replace(u'\n', QChar::ParagraphSeparator);
    QCOMPARE(memoTextFromDisplay(documentText), core);
    // U+2028, the soft break inside a block, also becomes a full CR LF.
    QCOMPARE(memoTextFromDisplay(u16(u"x\u2028y")), QString("x\r\ny"));
}

// The report closes each failure's text with a full stop by its kind, not by its last letter:
// the list index ends in its bracket, and a text with a full stop of its own gets no second.
void TestWindowText::errorReportAddsFullStop_data()
{
    // The kind travels as int and is cast back to FailureKind in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("report");

    using quill::FailureKind;
    QTest::newRow("letter") << int(FailureKind::fileNotFound) << QString() << 0
                            << "File not found.";
    QTest::newRow("digit") << int(FailureKind::ioError) << QString() << 16 << "I/O error 16.";
    // The number 4 appears inside the brackets and no full stop follows.
    QTest::newRow("closing parenthesis") << int(FailureKind::listIndex) << QString() << 4
                                         << "List index out of bounds (4)";
    QTest::newRow("full stop of its own") << int(FailureKind::changedMeanwhile) << "/u/a.pas"
                                          << 0
                                          << "/u/a.pas was changed by another program during "
                                             "the save: nothing was written. Save it again.";
    // The path ends in a slash, and the full stop is still added after it.
    QTest::newRow("slash, after the full stop") << int(FailureKind::settingsUnwritable)
                                               << "/tmp/" << 0 << "Unable to write to /tmp/.";
    QTest::newRow("accent") << int(FailureKind::settingsUnwritable) << u16(u"/Soci\u00e9t\u00e9")
                            << 0 << u16(u"Unable to write to /Soci\u00e9t\u00e9.");
}

void TestWindowText::errorReportAddsFullStop()
{
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(int, number);
    QFETCH(QString, report);
    // The row's one number goes into both errorNumber and index, and the kind decides which
    // appears: 16 as an I/O error, 4 as a list index. The path is handed over as UTF-8, which the
    // accent row checks on the way back.
    quill::FailureFields fields;
    fields.path = path.toStdString();
    fields.errorNumber = number;
    fields.index = number;
    QCOMPARE(errorReport(quill::QuillError(quill::FailureKind(kind), fields)), report);
}

void TestWindowText::guardReportsEveryFailure()
{
    FakeDialogs dialogs;
    bool ranToEnd = false;
    // The good case comes first: the command runs to its end and no error is reported, so the list
    // below starts empty.
    runGuarded(dialogs, nullptr, [&] { ranToEnd = true; });
    QVERIFY(ranToEnd);
    QVERIFY(dialogs.errors().isEmpty());

    // Three types of failure follow: a QuillError, another standard exception, and a thrown int
    // that carries no text. None may escape runGuarded, or the calls after it would not run.
    runGuarded(dialogs, nullptr, [] { throw quill::ioError(quill::IoFailure::notFound); });
    runGuarded(dialogs, nullptr, [] { throw std::runtime_error("Out of memory"); });
    runGuarded(dialogs, nullptr, [] { throw 42; });
    // A front end's own words are shown as it words them.
    runGuarded(dialogs, nullptr, [] { throw quill::QuillError("Gone. Nothing was written."); });
    // One report per failure, in the order thrown. The standard exception's text gains a full
    // stop, and the int is reported in general words.
    QCOMPARE(dialogs.errors(), QStringList({"File not found.", "Out of memory.",
                                            "Unknown error.", "Gone. Nothing was written."}));
}

void TestWindowText::qtDateFormatBecomesShortDatePattern_data()
{
    QTest::addColumn<QString>("qtFormat");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("usesNames");

    // Month letters turn from capital to small, and the mark between the fields is reported as the
    // separator.
    QTest::newRow("en_US") << "M/d/yy" << "m/d/yy" << "/" << false;
    QTest::newRow("de_DE") << "dd.MM.yy" << "dd.mm.yy" << "." << false;
    QTest::newRow("ISO") << "yyyy-MM-dd" << "yyyy-mm-dd" << "-" << false;
    // No mark stands between the fields, so the separator is "/". MMM asks for a month name, which
    // sets usesNames.
    QTest::newRow("C locale") << "d MMM yyyy" << "d mmm yyyy" << "/" << true;
    QTest::newRow("day names") << "dddd d/M" << "dddd d/m" << "/" << true;
    // Qt quotes a run of letters in apostrophes; the pattern puts each letter in double quotes of
    // its own, so 'de' becomes "d""e". Unquoted, the d would read as a day.
    QTest::newRow("quoted letters") << "d 'de' MMMM" << "d \"d\"\"e\" mmmm" << "/" << true;
    // Two apostrophes in Qt's format mean one literal apostrophe, which comes out in double
    // quotes.
    QTest::newRow("quote itself") << "d''M" << "d\"'\"m" << "/" << false;
    // The dot is the separator in this format, so the slash is plain text and has to be quoted.
    QTest::newRow("slash that is no separator") << "dd.MM/yy" << "dd.mm\"/\"yy" << "." << false;
    // A letter that is no date field here, such as g, is kept as quoted text.
    QTest::newRow("other letter") << "d.M.yy g" << "d.m.yy \"g\"" << "." << false;
}

void TestWindowText::qtDateFormatBecomesShortDatePattern()
{
    QFETCH(QString, qtFormat);
    QFETCH(QString, pattern);
    QFETCH(QString, separator);
    QFETCH(bool, usesNames);
    const ShortDatePattern converted = shortDatePatternFrom(qtFormat);
    QCOMPARE(converted.pattern, pattern);
    QCOMPARE(converted.separator, separator);
    QCOMPARE(converted.usesNames, usesNames);
}

void TestWindowText::localeDatesRenderInTheUnitsEncoding_data()
{
    // The three columns give the locale, the encoding the unit is saved in, and the bytes expected
    // for 7 March 2025.
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QByteArray>("rendered");

    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "utf-8"
                           << QByteArray("3/7/25");
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "utf-8"
                           << QByteArray("07.03.25");
    QTest::newRow("C, month names") << QLocale::c() << "windows-1252"
                                    << QByteArray("7 Mar 2025");
    // Cyrillic names have no Windows-1252 form, but digits do.
    QTest::newRow("ru_RU in Windows-1252") << QLocale(QLocale::Russian, QLocale::Russia)
                                           << "windows-1252" << QByteArray("07.03.2025");
}

void TestWindowText::localeDatesRenderInTheUnitsEncoding()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, encoding);
    QFETCH(QByteArray, rendered);
    // The codec is passed along with the locale because the choice of format depends on what the
    // encoding can hold, as the Russian row shows with its digits.
    const quill::ShortDateFormat format =
        shortDateFormatFor(locale, UnitTextCodec(encodingNamed(encoding)));
    // Day 7 and month 3 differ, so a swapped order shows: en_US gives 3/7/25 and de_DE 07.03.25.
    const auto date = std::chrono::year_month_day{std::chrono::year{2025}, std::chrono::March,
                                                  std::chrono::day{7}};
    QCOMPARE(QByteArray::fromStdString(quill::formatShortDate(format, date)), rendered);
}

// Runs without an application object, so tests added here must not create widgets or rely on an
// event loop.
QTEST_APPLESS_MAIN(TestWindowText)
#include "test_window_text.moc"
