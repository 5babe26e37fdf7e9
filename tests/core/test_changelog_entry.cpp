#include "changelog_entry.h"
#include "editing_state.h"
#include "quill_error.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace std::chrono;

namespace {

constexpr year_month_day march7th2025{year{2025}, March, day{7}};  // a Friday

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
        EXPECT_EQ(formatShortDate(englishFormat(c.pattern, c.separator), c.date), c.text)
            << c.pattern << " with separator '" << c.separator << "'";
    }
}

TEST(FormatShortDate, DefaultFormatIsMonthDayYear)
{
    EXPECT_EQ(formatShortDate(ShortDateFormat{}, march7th2025), "3/7/2025");
}

EditingState stateWith(const std::string &memo, const std::string &comment)
{
    EditingState state;
    state.changeLog.setText(memo);
    state.comment = comment;
    state.entryDate = march7th2025;
    return state;
}

TEST(AddChangeLogEntry, GoesBelowTheFirstLine)
{
    const struct {
        const char *name;
        std::string memo;
        std::string comment;
        std::string after;
    } cases[] = {
        {"empty buffer: nothing inserted", "", "note", ""},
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
        EXPECT_EQ(state.comment, c.comment) << c.name;
    }
}

TEST(AddChangeLogEntry, TwiceInsertsTheSameEntryAgainAboveTheFirst)
{
    EditingState state = stateWith("//\r\n// older\r\n", "again");
    state.entryDate = year_month_day{year{2019}, November, day{30}};
    const ShortDateFormat format = englishFormat("dd mmm yyyy");
    addChangeLogEntry(state, format);
    addChangeLogEntry(state, format);
    EXPECT_EQ(state.changeLog.text(),
              "//\r\n// 30 Nov 2019 again\r\n// 30 Nov 2019 again\r\n// older\r\n");
    EXPECT_EQ(state.entryDate, (year_month_day{year{2019}, November, day{30}}));
}

// The reader ends the change log at the first line holding "unit" in any case, anywhere: such
// an entry would turn every older entry into the unit's body at the next read.
TEST(AddChangeLogEntry, RefusesAnEntryThatWouldEndTheChangeLog)
{
    const std::string then = "\", which would end the change log at this entry when the unit "
                             "is read again: nothing was added. ";
    const struct {
        const char *name;
        std::string pattern;
        std::string comment;
        std::string refusal;  // "" when the entry goes in
    } cases[] = {
        {"the word", "M/d/yyyy", "Fixed the unit tests",
         "The comment \"Fixed the unit tests\" holds the word \"unit" + then
             + "Reword it (for example \"module\")."},
        {"inside a word, any case", "M/d/yyyy", "Help the COMMUNITY",
         "The comment \"Help the COMMUNITY\" holds the word \"COMMUNITY" + then
             + "Reword it (for example \"module\")."},
        {"the first of several", "M/d/yyyy", "Reunited; unit 2",
         "The comment \"Reunited; unit 2\" holds the word \"Reunited" + then
             + "Reword it (for example \"module\")."},
        {"a line break pasted in is a blank", "M/d/yyyy", "my\r\nunit-tests",
         "The comment \"my  unit-tests\" holds the word \"unit" + then
             + "Reword it (for example \"module\")."},
        {"in the date text", "'Unit' d/M", "release",
         "The date \"Unit 7/3\" holds the word \"Unit" + then
             + "Choose a date format without it."},
        {"in a month name", "d mmmm", "release",
         "The date \"7 Munitio\" holds the word \"Munitio" + then
             + "Choose a date format without it."},
        {"letters apart", "M/d/yyyy", "u n i t, uni-t", ""},
        {"another word", "M/d/yyyy", "Fixed the module tests", ""},
        {"no comment", "M/d/yyyy", "", ""},
    };
    for (const auto &c : cases) {
        for (const std::string memo : {"//\r\n// older\r\n", ""}) {
            EditingState state = stateWith(memo, c.comment);
            ShortDateFormat format = englishFormat(c.pattern);
            format.longMonthNames[2] = "Munitio";
            std::string refusal;
            RefusalKind kind{};
            try {
                addChangeLogEntry(state, format);
            } catch (const Refusal &error) {
                refusal = error.what();
                kind = error.kind;
            }
            EXPECT_EQ(refusal, c.refusal) << c.name;
            if (c.refusal.empty()) {
                // Added below the first line, as any entry is; an empty editor takes none.
                EXPECT_EQ(state.changeLog.count(), memo.empty() ? 0u : 3u) << c.name;
                continue;
            }
            EXPECT_EQ(kind, RefusalKind::unitWordInEntry) << c.name;
            EXPECT_EQ(state.changeLog.text(), memo) << c.name;
            EXPECT_EQ(state.comment, c.comment) << c.name;
        }
    }
}

}  // namespace
