/*
 * Tests the date text and the change-log entry built from it. The FormatShortDate tests run
 * patterns through the formatter, the check for day and month names and the widening of the year.
 * The AddChangeLogEntry tests make an EditingState with stateWith(), insert an entry and compare
 * the whole memo text, line ends included. englishFormat() supplies fixed names, so that the
 * expected texts can be written out in the tables.
 */
#include "changelog_entry.h"
#include "editing_state.h"
#include "quill_error.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace std::chrono;

namespace {

constexpr year_month_day march7th2025{year{2025}, March, day{7}};  // a Friday

// The names are the same for each caller, but the result is the caller's own copy to change, as
// the test of entries naming units does with March.
ShortDateFormat englishFormat(std::string pattern, std::string separator = "/")
{
    ShortDateFormat format;
    format.pattern = std::move(pattern);
    format.separator = std::move(separator);
    format.shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    format.longDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                           "Thursday", "Friday", "Saturday"};
    format.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    format.longMonthNames = {"January", "February", "March",     "April",
                             "May",     "June",     "July",      "August",
                             "September", "October", "November", "December"};
    return format;
}

TEST(FormatShortDate, Patterns)
{
    // An opening quote is closed by its own kind, so the apostrophe in "it's" is text; in ''d the
    // pair holds nothing and leaves 7. The expected text with the year, month and day signs is
    // split into several literals because a digit right after a hex escape would be read as part
    // of it.
    const struct {
        std::string pattern;
        std::string separator;
        year_month_day date;
        std::string text;
    } cases[] = {
        {"M/d/yyyy", "/", march7th2025, "3/7/2025"},
        {"dd.MM.yyyy", "/", march7th2025, "07.03.2025"},
        {"yyyy-MM-dd", "/", march7th2025, "2025-03-07"},
        // letters in any case; a mixed-case run is still one field
        {"DD/mM/YYYY", "/", march7th2025, "07/03/2025"},
        // one or two y give two digits, three or more the four-digit year
        {"y", "/", march7th2025, "25"},
        {"yy", "/", year_month_day{year{2005}, January, day{2}}, "05"},
        {"yyy", "/", march7th2025, "2025"},
        {"yyyyy", "/", march7th2025, "2025"},
        {"yyyy", "/", year_month_day{year{987}, January, day{2}}, "0987"},
        // names, Sunday and January first
        {"ddd dddd", "/", march7th2025, "Fri Friday"},
        {"ddd", "/", year_month_day{year{2025}, March, day{9}}, "Sun"},
        {"mmm mmmm", "/", march7th2025, "Mar March"},
        {"mmmm", "/", year_month_day{year{2025}, January, day{9}}, "January"},
        {"mmm", "/", year_month_day{year{2025}, December, day{9}}, "Dec"},
        // runs longer than four take the long name
        {"ddddd", "/", march7th2025, "Friday"},
        {"MMMMMMM", "/", march7th2025, "March"},
        // the separator stands for "/" when it is one character, else "/" stays
        {"d/M/yyyy", ".", march7th2025, "7.3.2025"},
        {"d/M/yyyy", ". ", march7th2025, "7/3/2025"},
        {"d/M/yyyy", "", march7th2025, "7/3/2025"},
        {"d-M", ".", march7th2025, "7-3"},
        // quoted text is copied without its quotes, and its letters and slashes are no fields
        {"d 'de' mmmm 'de' yyyy", "/", march7th2025, "7 de March de 2025"},
        {"yyyy\"\xE5\xB9\xB4\"M\"\xE6\x9C\x88\"d\"\xE6\x97\xA5\"", "/", march7th2025,
         "2025\xE5\xB9\xB4" "3\xE6\x9C\x88" "7\xE6\x97\xA5"},
        {"'dd/mm' d", ".", march7th2025, "dd/mm 7"},
        {"\"it's\" d", "/", march7th2025, "it's 7"},
        {"d 'open", "/", march7th2025, "7 open"},
        {"''d", "/", march7th2025, "7"},
        // every other character is copied
        {"d. x g e [M]", "/", march7th2025, "7. x g e [3]"},
        {"", "/", march7th2025, ""},
    };
    for (const auto &c : cases) {
        // The separator is printed between quotes because an empty one, or one ending in a blank,
        // would not show in the message.
        EXPECT_EQ(formatShortDate(englishFormat(c.pattern, c.separator), c.date), c.text)
            << c.pattern << " with separator '" << c.separator << "'";
    }
}

// A ShortDateFormat with nothing filled in must be usable as it is; the entry tests below rely on
// it for their 3/7/2025.
TEST(FormatShortDate, DefaultFormatIsMonthDayYear)
{
    EXPECT_EQ(formatShortDate(ShortDateFormat{}, march7th2025), "3/7/2025");
}

// The date is the same for each state, so a test that needs another one sets entryDate afterwards.
EditingState stateWith(const std::string &memo, const std::string &comment)
{
    EditingState state;
    state.changeLog.setText(memo);
    state.comment = comment;
    state.entryDate = march7th2025;
    return state;
}

TEST(FormatShortDate, TellsWhetherAPatternShowsNames)
{
    // The length of a run decides, for d and m in either case: three letters or more show a name,
    // so DDD counts and dd does not. A run of y shows digits at any length.
    const struct {
        const char *pattern;
        bool names;
    } cases[] = {
        {"M/d/yyyy", false},
        {"dd.MM.yyyy", false},
        {"ddd d/M", true},
        {"d MMMM yyyy", true},
        {"DDD", true},
        {"yyyy-mm-dd", false},
        {"'ddd' d", false},      // quoted text is copied, not read as a field
        {"\"mmm\" d", false},
        {"'open d mmm", false},  // an unclosed quote runs to the end
        {"yyyyy", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(showsDayOrMonthNames(c.pattern), c.names) << c.pattern;
}

TEST(FormatShortDate, WidensATwoDigitYearToFour)
{
    // A run of one or two y grows to four in its own case, YY to YYYY; yyy stays, since it already
    // prints four digits. A quoted y and a pattern without a year are left alone.
    const struct {
        std::string pattern;
        std::string widened;
    } cases[] = {
        {"dd.MM.yy", "dd.MM.yyyy"},
        {"M/d/yy", "M/d/yyyy"},
        {"d/M/y", "d/M/yyyy"},
        {"YY-MM-DD", "YYYY-MM-DD"},
        {"yyyy-MM-dd", "yyyy-MM-dd"},
        {"d MMM yyy", "d MMM yyy"},
        {"'yy' dd.MM.yy", "'yy' dd.MM.yyyy"},
        {"\"y\" d", "\"y\" d"},
        {"dd.MM.", "dd.MM."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withFourDigitYear(c.pattern), c.widened) << c.pattern;
    EXPECT_EQ(formatShortDate(englishFormat(withFourDigitYear("dd.MM.yy")), march7th2025),
              "07.03.2025");
}

TEST(AddChangeLogEntry, GoesBelowTheFirstLine)
{
    // The memo's end keeps its form: a lone // without a line break gives an entry without one,
    // and // with a break gives an entry that ends in one. Each expected entry has one blank
    // between date and comment, so the comment's own two leading blanks make three.
    const struct {
        const char *name;
        std::string memo;
        std::string comment;
        std::string after;
    } cases[] = {
        {"one line without a break", "//", "note", "//\r\n// 3/7/2025 note"},
        {"one line with a break", "//\r\n", "note", "//\r\n// 3/7/2025 note\r\n"},
        {"longer buffer, whatever line 0 holds", "x\r\n// old\r\n//***\r\n", "note",
         "x\r\n// 3/7/2025 note\r\n// old\r\n//***\r\n"},
        {"empty comment keeps the blank", "//\r\n", "", "//\r\n// 3/7/2025 \r\n"},
        {"comment not trimmed", "//\r\n", "  two  blanks  ",
         "//\r\n// 3/7/2025   two  blanks  \r\n"},
    };
    for (const auto &c : cases) {
        EditingState state = stateWith(c.memo, c.comment);
        addChangeLogEntry(state, ShortDateFormat{});
        EXPECT_EQ(state.changeLog.text(), c.after) << c.name;
        // The comment must stay in the state: adding an entry does not use it up, and the same one
        // can be added again.
        EXPECT_EQ(state.comment, c.comment) << c.name;
    }
}

TEST(AddChangeLogEntry, TwiceInsertsTheSameEntryAgainAboveTheFirst)
{
    EditingState state = stateWith("//\r\n// older\r\n", "again");
    // A date other than the one stateWith() sets shows that the entry takes its date from the
    // state.
    state.entryDate = year_month_day{year{2019}, November, day{30}};
    const ShortDateFormat format = englishFormat("dd mmm yyyy");
    addChangeLogEntry(state, format);
    addChangeLogEntry(state, format);
    // The second entry goes in under the first line again and pushes the first one down, so both
    // stand above the older line.
    EXPECT_EQ(state.changeLog.text(),
              "//\r\n// 30 Nov 2019 again\r\n// 30 Nov 2019 again\r\n// older\r\n");
    // The outer parentheses keep the macro from splitting the braced date at its commas.
    EXPECT_EQ(state.entryDate, (year_month_day{year{2019}, November, day{30}}));
}

// An entry is a // comment, and no // comment ends the change log: every word is taken, in the
// comment and in the date text alike, and a line break in either is a blank.
TEST(AddChangeLogEntry, TakesEntriesNamingUnits)
{
    // CR and LF each become a blank of their own: the comment with CR LF gets two blanks in its
    // entry, the date text with a lone LF gets one.
    const struct {
        const char *name;
        std::string pattern;
        std::string comment;
        std::string entry;
    } cases[] = {
        {"the word", "M/d/yyyy", "Fixed the unit tests", "// 3/7/2025 Fixed the unit tests"},
        {"inside a word, any case", "M/d/yyyy", "Help the COMMUNITY",
         "// 3/7/2025 Help the COMMUNITY"},
        {"a line break pasted in is a blank", "M/d/yyyy", "my\r\nunit-tests",
         "// 3/7/2025 my  unit-tests"},
        {"in the date text", "'Unit' d/M", "release", "// Unit 7/3 release"},
        {"a line break in the date text", "'a\nunit' d/M", "release",
         "// a unit 7/3 release"},
        {"in a month name", "d mmmm", "release", "// 7 Munitio release"},
    };
    for (const auto &c : cases) {
        EditingState state = stateWith("//\r\n// older\r\n", c.comment);
        ShortDateFormat format = englishFormat(c.pattern);
        // Index 2 is March, the month of the state's date. The made-up name holds the letters
        // "unit", and the pattern with mmmm is the one row that prints it.
        format.longMonthNames[2] = "Munitio";
        addChangeLogEntry(state, format);
        EXPECT_EQ(state.changeLog.text(), "//\r\n" + c.entry + "\r\n// older\r\n") << c.name;
    }
}

// With no line to go below, the entry is refused rather than dropped while the command
// reports it done.
TEST(AddChangeLogEntry, RefusesAnEntryWithNoChangeLogLineToGoBelow)
{
    EditingState state = stateWith("", "note");
    // Caught by hand and not with EXPECT_THROW, because both the kind and the message are checked.
    // FAIL() leaves the test at once when nothing is thrown.
    try {
        addChangeLogEntry(state, ShortDateFormat{});
        FAIL() << "the entry was taken";
    } catch (const Refusal &refusal) {
        EXPECT_EQ(refusal.kind, RefusalKind::noChangeLogLine);
        // what() gives a char pointer; EXPECT_EQ would compare addresses, EXPECT_STREQ compares
        // the characters.
        EXPECT_STREQ(refusal.what(),
                     "The Copyright/ID block has no change-log line below its fifth line to put "
                     "the entry under: nothing was added. Type a // line into the change log "
                     "first.");
    }
    // The refusal must leave the memo as it was, without a half-made entry or a line break.
    EXPECT_EQ(state.changeLog.text(), "");
}

}  // namespace
