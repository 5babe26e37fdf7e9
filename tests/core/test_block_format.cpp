#include "block_format.h"
#include "code_guard.h"

#include <gtest/gtest.h>

using namespace quill;
using Lines = std::vector<std::string>;

namespace {

// A // comment is never the unit line, however it mentions units: no compiler starts a unit
// in a comment. Every other line that names the four letters is.
TEST(BlockFormat, UnitLineIsAnyLineButALineCommentMentioningUnitInAnyCase)
{
    const struct {
        std::string line;
        bool isUnit;
    } cases[] = {
        {"unit Foo;", true},
        {"UNIT Foo;", true},
        {"  uNiT Foo;", true},
        {"// a community project", false},
        {"// Opportunity", false},
        {"   \t// 12/01/2024 unit tests", false},
        {"//unit", false},
        {"/ / unit", true},
        {"x // unit", true},
        {"{ units of measure }", true},
        {"(* unit *)", true},
        {"\tunit Foo; // the unit", true},
        {"// The unit's own header follows.", true},
        {"// The unit's own header follows. ", false},
        {"program Foo;", false},
        {"// un it", false},
        {"uni", false},
        {"", false},
        {"\xE9unit\xFC", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isUnitLine(c.line), c.isUnit) << c.line;
}

// Lines 3 and 5 are the tool's own in their form alone; being // comments, no text of theirs
// ends the block, nor does any other // line that mentions units.
TEST(BlockFormat, OwnLinesAreLinesThreeAndFiveInTheToolsForm)
{
    const struct {
        std::string line;
        long number;
        bool own;
        bool endsBlock;
    } cases[] = {
        {"// Unity Port", 3, true, false},
        {"// ", 3, true, false},
        {"//", 3, false, false},
        {"//Unity", 3, false, false},
        {"  $Workfile$", 3, false, false},
        {"{ Project JEDI Code Library (JCL) }", 3, false, false},
        {"// Copyright (c) 2024 United Ltd", 5, true, false},
        {"// Copyright (c) 2018-2021 Acme Ltd", 5, true, false},
        {"// Copyright (c) 2019  two blanks ", 5, true, false},
        {"// Copyright (c) 2020", 5, true, false},
        {"// Copyright (c) 2020 ", 5, true, false},
        // Lines a save would not write back as they stand from the year and company read
        // from them: the year of the first two is "// C", of the others "2019 2K L" and "2003".
        {"// Copyright (c) ", 5, false, false},
        {"// Copyright (c) 1999 Acme", 5, false, false},
        {"// Copyright (c) 2019 2K Labs", 5, false, false},
        {"// Copyright (c) 1999 Acme 2003", 5, false, false},
        {"// Copyright (C) 2024 United Ltd", 5, false, false},
        {"{ Copyright (c) 2024 Acme }", 5, false, false},
        {"// Unity Port", 4, false, false},
        {"{ Unity Port }", 4, false, true},
        {"// Copyright (c) 2024 United Ltd", 3, true, false},
    };
    for (const auto &c : cases) {
        const bool own = c.number == projectLineNumber     ? isToolsProjectLine(c.line)
                         : c.number == copyrightLineNumber ? isToolsCopyrightLine(c.line)
                                                           : false;
        EXPECT_EQ(own, c.own) << c.number << ": " << c.line;
        EXPECT_EQ(isUnitLineAt(c.line, c.number), c.endsBlock) << c.number << ": " << c.line;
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
