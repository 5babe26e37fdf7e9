#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quill {

// The first line of a unit that mentions "unit" in any letter case, anywhere, starts its body.
bool isUnitLine(std::string_view line);

// The same test for line `lineNumber` (from 1) of a file, except that the project and copyright
// lines the tool writes itself ("// " on line 3, "// Copyright (c) " on line 5) never count:
// they hold whatever the user typed into the fields, and a project "Unity Port" or a company
// "United Ltd" must not end the block, or the unit could never be saved again.
bool isUnitLineAt(std::string_view line, long lineNumber);

// A field's text as one line: every CR and every LF becomes the blank a one-line field shows
// for it, so that text pasted with a line break cannot put a line of its own into the unit.
std::string asOneLine(std::string_view field);

// Turns brace comments of the Copyright/ID block into line comments where that keeps the code
// both Delphi and Free Pascal see: a "{...}" opened and closed on one line becomes "//..."
// without its "}" when nothing but blanks and comments follows it. Everything else is kept as
// it stands: a brace comment with code after it, one that runs on to later lines (and the
// lines up to where it closes), one that holds a "{" (Free Pascal nests comments, so it closes
// later there than in Delphi), a "}" that closes no comment, braces inside a string or a
// (* *) comment, a compiler directive "{$...}", which is code, and every line after a string
// left open at the end of its line.
// One converter follows one pass over the block, since a comment may span lines.
class BraceConverter {
public:
    std::string convert(std::string_view line);

    // Where one reading stands between two lines of the block.
    struct Reading {
        bool nested = false;         // Free Pascal's reading: { } and (* *) comments nest
        long braces = 0;             // brace comments (and directives) open
        long parens = 0;             // (* *) comments open
        bool parenDirective = false; // the (* open is a (*$ directive: it ends at its first *)
        std::size_t stringQuotes = 0; // the quotes that opened a multi-line string, if in one

        // In place of a count of quotes: a string left open at the end of its line, which the
        // code guard takes to run on to the end of the unit.
        static constexpr std::size_t openToTheEnd = std::size_t(-1);

        bool atTopLevel() const { return braces == 0 && parens == 0 && stringQuotes == 0; }
    };

private:
    Reading delphi_;
    Reading freePascal_{true};
};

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
