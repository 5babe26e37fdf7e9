#include "block_format.h"
#include "editing_state.h"
#include "quill_error.h"
#include "test_support.h"
#include "saved_unit_view.h"
#include "unit_reader.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quill;
using namespace std::string_literals;
using quill::test::fixturePath;
using Lines = std::vector<std::string>;

namespace {

const std::string rule = "//" + std::string(78, '*');

// Fields hold these before each read, to show which ones the read leaves alone.
constexpr const char *oldProject = "old project";
constexpr const char *oldYear = "old year";
constexpr const char *oldCompany = "old company";

EditingState readFixture(const std::string &name)
{
    EditingState state;
    state.project = oldProject;
    state.year = oldYear;
    state.company = oldCompany;
    state.changeLog.setText("left over\r\n");
    state.head.append("left over");
    state.unitPath = fixturePath(name);
    readUnit(state);
    return state;
}

struct ShapeCase {
    const char *fixture;
    Lines head;
    Lines changeLog;
    std::string project;
    std::string year;
    std::string company;
    long foreignLine = 0;  // the line foreignHead names; 0 for a head of the tool's own
};

class ReadUnitShapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(ReadUnitShapes, DistributeTheFileOverTheEditingState)
{
    const ShapeCase &c = GetParam();
    const EditingState state = readFixture(c.fixture);
    EXPECT_EQ(state.head.lines(), c.head);
    EXPECT_EQ(state.changeLog.splitLines(), c.changeLog);
    EXPECT_EQ(state.project, c.project);
    EXPECT_EQ(state.year, c.year);
    EXPECT_EQ(state.company, c.company);
    EXPECT_EQ(state.unitPath, fixturePath(c.fixture));
    EXPECT_EQ(state.foreignHead ? state.foreignHead->line : 0, c.foreignLine);
}

const Lines fullHead{rule, "//", "// Quillmark Demo", "//", "// Copyright (c) 2019-2024 Acme Ltd"};
const Lines fullChangeLog{"//", "// 12/01/2024 Second entry", "// 11/15/2024 { braced entry }",
                          rule};
// What a head in another form is read as: the block adopt would put in front of it.
const Lines adoptedHead{rule, "//", "// Project Name", "//",
                        "// Copyright (c) " + currentYearText()};
const Lines adoptedChangeLog{"//", "//", rule};

INSTANTIATE_TEST_SUITE_P(
    ResultsByShape, ReadUnitShapes,
    testing::Values(
        // The default block's lines below its head are the change log: an entry has its place.
        ShapeCase{"unit_on_line_1.pas", adoptedHead, adoptedChangeLog, "Project Name",
                  currentYearText(), oldCompany},
        ShapeCase{"unit_on_line_3.pas", adoptedHead, adoptedChangeLog, "Project Name",
                  currentYearText(), oldCompany, 3},
        ShapeCase{"unit_on_line_5.pas", adoptedHead, adoptedChangeLog, "Project Name",
                  currentYearText(), oldCompany, 5},
        ShapeCase{"unit_on_line_6.pas",
                  {rule, "//", "// Six Project", "//", "// Copyright (c) 2021 Six Ltd"}, {},
                  "Six Project", "2021", "Six Ltd"},
        ShapeCase{"full_block.pas", fullHead, fullChangeLog, "Quillmark Demo", "2019-2024",
                  "Acme Ltd"},
        ShapeCase{"full_block_lf.pas", fullHead, fullChangeLog, "Quillmark Demo", "2019-2024",
                  "Acme Ltd"},
        ShapeCase{"full_block_no_final_break.pas", fullHead, fullChangeLog, "Quillmark Demo",
                  "2019-2024", "Acme Ltd"},
        // lone CRs break no line: the whole file is one // line, which is no unit line, and
        // a unit of one line is too short for the tool's head
        ShapeCase{"full_block_lone_cr.pas", adoptedHead, adoptedChangeLog, "Project Name",
                  currentYearText(), oldCompany, 1},
        ShapeCase{"no_unit_line.pas",
                  {rule, "//", "// Script", "//", "// Copyright (c) 2020 Lone Co"},
                  {"//", "program Script;", "begin", "end."}, "Script", "2020", "Lone Co"},
        ShapeCase{"empty.pas", {}, {}, oldProject, oldYear, oldCompany},
        ShapeCase{"brace_block.pas", adoptedHead, adoptedChangeLog, "Project Name",
                  currentYearText(), oldCompany, 3},
        ShapeCase{"own_head_brace_lines.pas",
                  {rule, "//", "// Own Project", "//", "// Copyright (c) 2020-2024 Acme Ltd"},
                  {"//", "// 05/06/2024 second", "{ This file is free software; see COPYING. }",
                   "{ $Id: own.pas 42 2024-05-06 $ }", rule, ""},
                  "Own Project", "2020-2024", "Acme Ltd"},
        // Written when any line naming "unit" ended the change log: its // entries about unit
        // tests are change log now, up to the real unit line.
        ShapeCase{"changelog_mentions_units.pas",
                  {rule, "//", "// Log", "//", "// Copyright (c) 2023 Log Ltd"},
                  {"//", "// 01/02/2024 added unit tests", "// 01/01/2024 start", rule}, "Log",
                  "2023", "Log Ltd"},
        // The line adopt puts in front of the unit's own header starts the body: that header
        // stays the unit's own text, never the change log's.
        ShapeCase{"foreign_vcs_keywords_adopted.pas",
                  {rule, "//", "// Indy Demo", "//", "// Copyright (c) 2025 Acme Ltd"},
                  {"//", "// 3/7/2025 adopted", "//", rule}, "Indy Demo", "2025", "Acme Ltd"},
        ShapeCase{"ctrl_z_ends_input.pas",
                  {rule, "//", "// Zed", "//", "// Copyright (c) 2024 Zed Co"},
                  {"//", "// 01/01/2024 before"}, "Zed", "2024", "Zed Co"}),
    [](const testing::TestParamInfo<ShapeCase> &info) {
        std::string name = info.param.fixture;
        name = name.substr(0, name.find('.'));
        return name;
    });

TEST(readUnit, ChangeLogLinesEndWithCrLfInTheEditor)
{
    const EditingState state = readFixture("full_block.pas");
    EXPECT_EQ(state.changeLog.text(),
              "//\r\n// 12/01/2024 Second entry\r\n// 11/15/2024 { braced entry }\r\n" + rule
                  + "\r\n");
}

// A refused open leaves the window as it was: the unit open before stays open, with its fields,
// block and change log, so a save afterwards still writes that unit and nothing else.
TEST(OpenUnit, ARefusedOpenChangesNothing)
{
    const struct {
        const char *fixture;
        const char *error;
    } cases[] = {
        {"no_such_unit.pas", "File not found"},
        {"binary_with_nul_bytes.pas", "This file holds NUL bytes: it is not a Pascal text unit"},
    };
    for (const auto &c : cases) {
        EditingState state = readFixture("full_block.pas");
        state.project = oldProject;
        state.comment = "typed comment";
        const EditingState before = state;
        try {
            openUnit(state, fixturePath(c.fixture));
            ADD_FAILURE() << c.fixture << " was read as a unit";
        } catch (const QuillError &error) {
            EXPECT_STREQ(error.what(), c.error);
        }
        EXPECT_EQ(state.unitPath, before.unitPath) << c.fixture;
        EXPECT_EQ(state.head, before.head) << c.fixture;
        EXPECT_EQ(state.changeLog.text(), before.changeLog.text()) << c.fixture;
        EXPECT_EQ(state.project, before.project) << c.fixture;
        EXPECT_EQ(state.year, before.year) << c.fixture;
        EXPECT_EQ(state.company, before.company) << c.fixture;
        EXPECT_EQ(state.comment, before.comment) << c.fixture;
        EXPECT_TRUE(state.blockOnDisk == before.blockOnDisk) << c.fixture;
    }
}

// A block goes only in front of a Pascal source: the default block too, which a read gives a
// unit without a block of its own. Anything else is refused at once, and the way an include
// file is named lets it through.
TEST(OpenUnit, OnlyPascalSourcesAreGivenABlock)
{
    const auto notAUnit = [](const std::string &fixture, const std::string &what) {
        return fixturePath(fixture) + " is not a Pascal unit: " + what
               + ", so it gets no Copyright/ID block. An include file gets one when its name"
                 " ends in .inc.";
    };
    const struct {
        const char *fixture;
        std::string error;  // empty: opened with the default block
    } cases[] = {
        // Its first line ends in a Ctrl-Z, and NULs stand behind that.
        {"logo_png.pas", "This file holds NUL bytes: it is not a Pascal text unit"},
        // A line of it mentions units, which a read takes for the unit line.
        {"form_file.pas",
         notAUnit("form_file.pas", "its code begins with \"object Form1: TForm1\", not with"
                                   " unit, program, library or package")},
        {"two_lines_no_unit_line.pas", notAUnit("two_lines_no_unit_line.pas", "it holds no code")},
        {"include_without_block.inc", ""},
        {"unit_on_line_1.pas", ""},
        {"brace_block.pas", ""},
    };
    for (const auto &c : cases) {
        EditingState state;
        try {
            openUnit(state, fixturePath(c.fixture));
            EXPECT_EQ(c.error, "") << c.fixture << " was opened";
            EXPECT_EQ(state.project, "Project Name") << c.fixture;
        } catch (const Refusal &refusal) {
            EXPECT_EQ(refusal.what(), c.error) << c.fixture;
            EXPECT_EQ(refusal.kind, RefusalKind::notPascalUnit) << c.fixture;
        } catch (const QuillError &error) {
            EXPECT_EQ(error.what(), c.error) << c.fixture;
        }
    }
}

// Program, library and package sources count as units, in any case, behind comments and
// directives, and so does a program whose heading is left out; a word that only starts like one
// does not.
TEST(OpenUnit, CodeMayBeginWithAnySourceWord)
{
    const struct {
        const char *name;
        std::string text;
        bool opens;
    } cases[] = {
        {"program", "program Tool;\r\nbegin\r\nend.\r\n", true},
        {"library behind a brace comment", "{ licence }\r\nLIBRARY Plugin;\r\nend.\r\n", true},
        {"package behind a directive and a paren comment",
         "{$mode objfpc}(* a\r\n b *)\r\npackage Widgets;\r\nend.\r\n", true},
        {"unit behind a byte-order mark and a line comment",
         "\xEF\xBB\xBF// note\r\n\tunit U;\r\nend.\r\n", true},
        {"a program without its heading", "{ demo }\r\nuses SysUtils;\r\nbegin\r\nend.\r\n", true},
        {"unit behind a comment with one inside, as Free Pascal nests them",
         "{ a { b } c }\r\nunit U;\r\nend.\r\n", true},
        {"unit behind a comment with an opener inside, as Delphi reads it",
         "{ a { b }\r\nunit U;\r\nend.\r\n", true},
        {"a word that starts like one", "{ a }\r\nprogrammer := 1;\r\nunit U;\r\n", false},
        {"code behind a lone CR ending a line comment", "// a\rb\nunit A;\n", false},
    };
    for (const auto &c : cases) {
        test::TempDir dir;
        const std::string path = dir.file("X.pas");
        test::writeBytes(path, c.text);
        EditingState state;
        try {
            openUnit(state, path);
            EXPECT_TRUE(c.opens) << c.name << " was opened";
        } catch (const Refusal &refusal) {
            EXPECT_FALSE(c.opens) << c.name << ": " << refusal.what();
            EXPECT_EQ(refusal.kind, RefusalKind::notPascalUnit) << c.name;
        }
    }
}

TEST(readUnit, AFailedReadKeepsTheNameItWasGiven)
{
    EditingState state;
    state.project = oldProject;
    state.unitPath = fixturePath("no_such_unit.pas");
    EXPECT_THROW(readUnit(state), QuillError);
    EXPECT_EQ(state.unitPath, fixturePath("no_such_unit.pas"));
    EXPECT_EQ(state.project, oldProject);
}

TEST(TakeBackChangeLog, FindsTheBlockAsAReadOfTheSavedUnitWould)
{
    const struct {
        const char *name;
        std::string memo;
        Lines head;
        Lines changeLog;
    } cases[] = {
        {"head, change log and body",
         "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\nunit A;\r\nend.\r\n",
         {"1", "2", "3", "4", "5"}, {"6", "7"}},
        {"unit line on line 1: the default block from the fields", "unit A;\r\nend.\r\n",
         {rule, "//", "// old project", "//", "// Copyright (c) old year"}, {"//", "//", rule}},
        {"// lines naming units are block", "1\r\n2\r\n3\r\n4\r\n5\r\n// unit tests\r\n"
         "  // community\r\nunit A;\r\n",
         {"1", "2", "3", "4", "5"}, {"// unit tests", "  // community"}},
        {"unit line on line 3", "1\r\n2\r\nunit A;\r\n", {"1", "2"}, {}},
        {"no unit line: all block", "1\r\n2\r\n3\r\n4\r\n5\r\n6", {"1", "2", "3", "4", "5"},
         {"6"}},
        {"empty", "", {}, {}},
        {"lines split at lone CR and LF, and no brace converted",
         "1\r2\n3\r\n4\r\n5\r\n{ six }\r\nunit A;", {"1", "2", "3", "4", "5"}, {"{ six }"}},
    };
    for (const auto &c : cases) {
        EditingState state;
        state.project = oldProject;
        state.year = oldYear;
        state.company = oldCompany;
        state.head.append("left over");
        state.changeLog.setText("left over\r\n");
        const std::optional<SavedUnitView> shown = SavedUnitView(c.memo);

        takeBackChangeLog(state, shown);

        EXPECT_EQ(state.head.lines(), c.head) << c.name;
        EXPECT_EQ(state.changeLog.splitLines(), c.changeLog) << c.name;
        EXPECT_EQ(shown->text(), c.memo) << c.name << ": the view stays as it is";
        EXPECT_EQ(state.project, oldProject) << c.name;
        EXPECT_EQ(state.year, oldYear) << c.name;
        EXPECT_EQ(state.company, oldCompany) << c.name;
    }
}

TEST(TakeBackChangeLog, LeavesAChangeLogAlone)
{
    EditingState state;
    state.head.append("head");
    state.changeLog.setText("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\nunit A;\r\n");
    takeBackChangeLog(state, std::nullopt);
    EXPECT_EQ(state.head.lines(), Lines{"head"});
    EXPECT_EQ(state.changeLog.text(), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\nunit A;\r\n");
}

}  // namespace

namespace {

// More than the start of a unit that an open keeps: what lies further down is only looked at.
const std::size_t pastTheKeptStart = 9 * 1024 * 1024;

std::string longBody(std::size_t bytes)
{
    std::string body = "unit Big;\r\n";
    while (body.size() < bytes)
        body += "  x := x + 1; // a line of the body\r\n";
    return body;
}

}  // namespace

// A large unit is read as a whole one is, wherever its block ends and whatever lies far below.
TEST(OpenUnit, ALargeUnitReadsAsAWholeReadWould)
{
    const std::string head = rule + "\r\n//\r\n// Big\r\n//\r\n// Copyright (c) 2024 Acme Ltd\r\n";
    std::string longChangeLog;
    while (longChangeLog.size() < pastTheKeptStart)
        longChangeLog += "// 01/02/2024 one of many entries in a long change log\r\n";
    const std::string body = longBody(pastTheKeptStart);
    const struct {
        const char *name;
        std::string unit;
        std::string failure;
        std::size_t changeLogBytes;
    } cases[] = {
        {"short block, long body", head + body, "", 0},
        {"block longer than the start kept", head + longChangeLog + body, "",
         longChangeLog.size()},
        {"NUL far down the body", head + body + "end.\0\r\n"s, "This file holds NUL bytes: it is"
         " not a Pascal text unit", 0},
        {"Ctrl-Z ending the unit far down, NUL behind it", head + body + "\x1A\0junk"s,
         "This file holds NUL bytes: it is not a Pascal text unit", 0},
        {"NUL in a line cut by a Ctrl-Z far down", head + body + "end.\x1Ajunk\0\r\n"s,
         "This file holds NUL bytes: it is not a Pascal text unit", 0},
    };
    for (const auto &c : cases) {
        test::TempDir dir;
        const std::string path = dir.file("Big.pas");
        test::writeBytes(path, c.unit);
        EditingState state;
        try {
            openUnit(state, path);
            EXPECT_EQ(c.failure, "") << c.name << ": opened";
        } catch (const QuillError &error) {
            EXPECT_EQ(error.what(), c.failure) << c.name;
            continue;
        }
        EXPECT_EQ(state.project, "Big") << c.name;
        EXPECT_EQ(state.company, "Acme Ltd") << c.name;
        EXPECT_EQ(state.head.lines().size(), 5u) << c.name;
        EXPECT_EQ(state.changeLog.text().size(), c.changeLogBytes) << c.name;
        EXPECT_EQ(state.changeLog.text(), c.changeLogBytes ? longChangeLog : "") << c.name;
    }
}
