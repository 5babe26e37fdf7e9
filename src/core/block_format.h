#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quill {

// The head lines a save writes from the fields, and the forms that make a line of a unit the
// tool's own: line 3 starting with projectLinePrefix, line 5 starting with copyrightLinePrefix
// and written back as it stands from the year and company read from it. A save rewrites these
// two lines and no other line of the head; any other text on them is someone else's, and is
// never written over.
inline constexpr long projectLineNumber = 3;
inline constexpr long copyrightLineNumber = 5;
inline constexpr std::string_view projectLinePrefix = "// ";
inline constexpr std::string_view copyrightLinePrefix = "// Copyright (c) ";
// The project a unit without a block of its own starts with.
inline constexpr std::string_view defaultProjectName = "Project Name";

// Whether `line`, as read, is line 3 or line 5 in the tool's own form: a line 5 is when
// copyrightLine(yearAndCompanyFrom(line)) gives it back, or it holds the year alone.
bool isToolsProjectLine(std::string_view line);
bool isToolsCopyrightLine(std::string_view line);

// The line adopt puts between the block it adds and the unit's own header. It is the tool's
// own line and starts the body, exactly as written: the old header below it is body text, which
// every save copies byte for byte, and never part of the change log that saves rewrite.
inline constexpr std::string_view ownHeaderFollowsLine = "// The unit's own header follows.";

// The first line of a unit that mentions "unit" in any letter case starts its body, unless the
// line is a // comment (its text begins, after blanks, with "//"): no compiler takes a comment
// for the start of a unit, and change-log entries about a community or unit tests must not end
// the change log. adopt's ownHeaderFollowsLine is the one // line that starts the body.
bool isUnitLine(std::string_view line);

// Whether `line` begins, after blanks, with "//".
bool isLineComment(std::string_view line);

// The same test for line `lineNumber` (from 1) of a file. The tool's own project and copyright
// lines are // comments, so a project "Unity Port" or a company "United Ltd" never ends the
// block.
bool isUnitLineAt(std::string_view line, long lineNumber);

// A field's text as one line: every CR and every LF becomes the blank a one-line field shows
// for it, so that text pasted with a line break cannot put a line of its own into the unit.
std::string asOneLine(std::string_view field);

// Pascal's Copy: a start below 1 counts as 1 without shortening the count, a start past the
// end gives "", a count running past the end stops there.
std::string copyFrom(std::string_view text, long start, long count);

// The project name on line 3: everything after its first three characters.
std::string projectNameFrom(std::string_view line3);

struct YearAndCompany {
    std::string year;
    std::string company;
};

// The year (four characters, or nine for a range) and the company on line 5.
YearAndCompany yearAndCompanyFrom(std::string_view line5);

std::string projectLine(std::string_view project);
std::string copyrightLine(std::string_view year, std::string_view company);

// "//" followed by 78 asterisks.
std::string ruleLine();

// The head given to a unit that has no block; line 5 carries the year alone.
std::vector<std::string> defaultBlock(std::string_view project, std::string_view year);

// The calendar year of today's local date, in decimal digits.
std::string currentYearText();

}  // namespace quill
