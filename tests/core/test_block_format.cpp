#include "block_format.h"
#include "code_guard.h"

#include <gtest/gtest.h>

using namespace quill;
using Lines = std::vector<std::string>;

namespace {

TEST(BlockFormat, UnitLineIsAnyLineMentioningUnitInAnyCase)
{
    const struct {
        std::string line;
        bool isUnit;
    } cases[] = {
        {"unit Foo;", true},
        {"UNIT Foo;", true},
        {"  uNiT Foo;", true},
        {"// a community project", true},
        {"// Opportunity", true},
        {"{ units of measure }", true},
        {"program Foo;", false},
        {"// un it", false},
        {"uni", false},
        {"", false},
        {"\xE9unit\xFC", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isUnitLine(c.line), c.isUnit) << c.line;
}

// Each case is a run of block lines converted in one pass, since a comment may span lines.
TEST(BlockFormat, BraceConversionKeepsWhatTheCompilerSees)
{
    const struct {
        const char *name;
        Lines in;
        Lines out;
    } cases[] = {
        {"one-line comment", {"{ Title }"}, {"// Title "}},
        {"two on a line", {"{a}{b}"}, {"//a//b"}},
        // Free Pascal nests comments: there the comment runs on past the line.
        {"inner opening brace is kept", {"{ a { b }", "x }"}, {"{ a { b }", "x }"}},
        {"no brace", {"// plain", "   "}, {"// plain", "   "}},
        {"directive kept whole", {"{$mode objfpc}{$H+}"}, {"{$mode objfpc}{$H+}"}},
        {"directive then comment", {"{$I x.inc} { note }"}, {"{$I x.inc} // note "}},
        {"comment after code", {"x := 1; { note }"}, {"x := 1; // note "}},
        {"comment before code is kept", {"{ note } x := 1;"}, {"{ note } x := 1;"}},
        {"comment before a directive is kept", {"{ a } {$H+}"}, {"{ a } {$H+}"}},
        {"comment before a line comment", {"{ a } // b"}, {"// a  // b"}},
        {"braces inside a string", {"s := '{' + '}';"}, {"s := '{' + '}';"}},
        {"kept comment, then one at the end", {"{a} x; {b}"}, {"{a} x; //b"}},
        {"closing brace of no comment is kept", {"// end }"}, {"// end }"}},
        {"closing brace in a string after a kept comment",
         {"s := '{a{b}}';"}, {"s := '{a{b}}';"}},
        {"comment over several lines",
         {"{", "  Project X", "  Copyright (c) 2019 Acme", "}", "{ after }"},
         {"{", "  Project X", "  Copyright (c) 2019 Acme", "}", "// after "}},
        {"comment closing mid-line",
         {"{ starts here", " ends here } { next }", "plain"},
         {"{ starts here", " ends here } // next ", "plain"}},
        {"opening brace inside a spanning comment is kept",
         {"{ a", " b { c", " d }"},
         {"{ a", " b { c", " d }"}},
        {"one-line comment before one that runs on is kept",
         {"{x} {y", "}"},
         {"{x} {y", "}"}},
        {"lines inside a comment only Free Pascal leaves open are kept",
         {"{ History { see notes }", "{$DEFINE LEGACY} // }", "{ after }"},
         {"{ History { see notes }", "{$DEFINE LEGACY} // }", "// after "}},
        {"nested comment closed on its line is kept", {"{ a { b } c }"}, {"{ a { b } c }"}},
        {"brace inside a paren comment", {"(* { *) { x }"}, {"(* { *) // x "}},
        {"braces inside a paren comment over several lines",
         {"(* a", "{ x *) }", "{ y }"},
         {"(* a", "{ x *) }", "// y "}},
        {"paren comment nested in Free Pascal's reading",
         {"(* a (* b *)", "{ x } *)", "{ y }"},
         {"(* a (* b *)", "{ x } *)", "// y "}},
        {"paren directive ends at its first closer", {"(*$I a (* *) { x }"},
         {"(*$I a (* *) // x "}},
        {"multi-line string kept", {"s = '''", "{ x }", "  ''';", "{ y }"},
         {"s = '''", "{ x }", "  ''';", "// y "}},
        {"brace comment inside a line comment", {"x; // { a }"}, {"x; // // a "}},
        {"brace comment inside a line comment, code after it", {"// { a } b"},
         {"// { a } b"}},
        {"string left open keeps the lines after it", {"'//", "{ a }"}, {"'//", "{ a }"}},
    };
    const auto joined = [](const Lines &lines) {
        std::string text;
        for (const auto &line : lines)
            text += line + "\r\n";
        return text + "unit A;\r\n";
    };
    for (const auto &c : cases) {
        BraceConverter converter;
        Lines out;
        for (const auto &line : c.in)
            out.push_back(converter.convert(line));
        EXPECT_EQ(out, c.out) << c.name;
        // The same code in both readings, Delphi's and Free Pascal's, up to the unit line.
        EXPECT_EQ(findCodeChange(joined(c.in), joined(out)), std::nullopt) << c.name;
    }
}

TEST(BlockFormat, ProjectNameIsLineThreeAfterItsThirdCharacter)
{
    const struct {
        std::string line;
        std::string project;
    } cases[] = {
        {"// Quillmark", "Quillmark"}, {"//", ""},     {"// ", ""},
        {"//Word", "ord"},             {"", ""},       {"//  two blanks", " two blanks"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(projectNameFrom(c.line), c.project) << c.line;
}

TEST(BlockFormat, YearAndCompanyFollowThePositionRule)
{
    const struct {
        std::string line;
        std::string year;
        std::string company;
    } cases[] = {
        {"// Copyright (c) 2019 Acme Ltd", "2019", "Acme Ltd"},
        {"// Copyright (c) 2018-2021 Acme Ltd", "2018-2021", "Acme Ltd"},
        {"// Copyright (c) 2020", "2020", ""},
        {"// Copyright (c) 2019 2K Labs", "2019 2K L", "bs"},
        {"// Copyright (c) 1999 Acme 2003", "2003", ""},
        // no "20": the year is the first four characters, the company from the fifth on
        {"//", "//", ""},
        {"// (c) Acme", "// (", "c) Acme"},
        {"abcde", "abcd", "e"},
        {"abc", "abc", ""},
        {"", "", ""},
        // no "20" and a "2" in fifth place: nine characters, company from the tenth
        {"abcd2fghijkl", "abcd2fghi", "jkl"},
        {"abcd2", "abcd2", ""},
        {"// Copyright (c) 2020 ", "2020", ""},
    };
    for (const auto &c : cases) {
        const auto [year, company] = yearAndCompanyFrom(c.line);
        EXPECT_EQ(year, c.year) << c.line;
        EXPECT_EQ(company, c.company) << c.line;
    }
}

TEST(BlockFormat, CopyFromTakesAStartBelowOneAsOne)
{
    EXPECT_EQ(copyFrom("abcdef", 0, 4), "abcd");
    EXPECT_EQ(copyFrom("abcdef", -3, 2), "ab");
    EXPECT_EQ(copyFrom("abcdef", 5, 9), "ef");
    EXPECT_EQ(copyFrom("abcdef", 7, 1), "");
    EXPECT_EQ(copyFrom("abcdef", 2, 0), "");
}

TEST(BlockFormat, LinesAreRebuiltInTheToolsForm)
{
    EXPECT_EQ(projectLine("Quillmark"), "// Quillmark");
    EXPECT_EQ(copyrightLine("2019", "Acme Ltd"), "// Copyright (c) 2019 Acme Ltd");
    EXPECT_EQ(copyrightLine("2019", ""), "// Copyright (c) 2019 ");
}

TEST(BlockFormat, DefaultBlockHasEightLinesBetweenRuleLines)
{
    const std::string rule = ruleLine();
    EXPECT_EQ(rule.size(), 80u);
    EXPECT_EQ(rule, "//" + std::string(78, '*'));
    EXPECT_EQ(defaultBlock("Project Name", "2026"),
              (Lines{rule, "//", "// Project Name", "//", "// Copyright (c) 2026", "//", "//",
                     rule}));
}

}  // namespace
