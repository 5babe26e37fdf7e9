// Units whose head is in another form than the tool's: a save never writes over it, and adopt
// puts a block of the tool's own in front of it and leaves every byte of it in place.
#include "adopt.h"
#include "block_format.h"
#include "changelog_entry.h"
#include "editing_state.h"
#include "head_form.h"
#include "quill_error.h"
#include "test_support.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quill;
using namespace std::string_literals;
using quill::test::fixturePath;
using quill::test::readBytes;
using quill::test::TempDir;
using quill::test::writeBytes;
using Found = ForeignHeadLine::Found;

namespace {

// Eighty characters, two slashes and 78 asterisks. The tests compare whole files with it, so a
// change of length here fails them even when the tool works.
const std::string rule = "//" + std::string(78, '*');
// Ends the refusal messages for a foreign head. It starts with a comma because it continues their
// sentence; the short text and the status text do without it.
const std::string wayOut =
    ", so nothing was written. Give the unit a Copyright/ID block in front of its own header"
    " first.";

// The header forms of tests/data, each with the line a save would have overwritten.
struct ForeignFixture {
    // The part before the dot also becomes the test's name, so it has to be unique in the table
    // and consist of letters, digits and underscores, as GoogleTest requires.
    const char *fixture;
    ForeignHeadLine foreign;
    // Outer blanks are dropped and a long line is cut. The JCL line is 100 characters, 33 of text,
    // 66 spaces and a brace: the cut falls among the spaces, which go too, so the dots follow
    // "(JCL)" directly.
    const char *quoted;  // that line as the messages quote it
};

const ForeignFixture foreignFixtures[] = {
    {"foreign_vcs_keywords.pas", {3, 3, Found::otherText, "  $Workfile$"}, "$Workfile$"},
    {"foreign_gpl_braces.pas",
     {3, 3, Found::otherText, "    Copyright (c) 1999-2000 by the Free Pascal development team"},
     "Copyright (c) 1999-2000 by the Free Pascal development team"},
    {"foreign_jcl_box.pas",
     {3, 3, Found::otherText, "{ Project JEDI Code Library (JCL)" + std::string(66, ' ') + "}"},
     "{ Project JEDI Code Library (JCL)..."},
    {"foreign_paren_star.pas", {3, 3, Found::otherText, "  Copyright (C) 2004 Someone Else"},
     "Copyright (C) 2004 Someone Else"},
};

std::string fixtureName(const testing::TestParamInfo<ForeignFixture> &info)
{
    const std::string name = info.param.fixture;
    // Without a dot, find gives npos and substr keeps the whole name. "foreign_gpl_braces.pas"
    // becomes "foreign_gpl_braces"; the dot itself would make the test name invalid.
    return name.substr(0, name.find('.'));
}

// Tests that write work on this copy, so the fixture keeps its bytes and can serve as the expected
// value afterwards.
std::string copyOf(const TempDir &dir, const std::string &fixture)
{
    const std::string path = dir.file("Unit.pas");
    writeBytes(path, readBytes(fixturePath(fixture)));
    return path;
}

EditingState opened(const std::string &path)
{
    EditingState state;
    // Set before the unit is opened, to tell two cases apart: a head that gives no company leaves
    // this value standing, while an adopted head replaces it with its own.
    state.company = "Company before";
    openUnit(state, path);
    return state;
}

// The bytes adopt puts in front of a unit with these fields, in the unit's line ends.
std::string adoptedBlockText(const AdoptFields &fields, std::string_view lineEnd)
{
    // The lines come without line ends, and the last one gets one too, so the unit's own bytes can
    // be appended directly. As the block comes from adoptedBlock itself, comparisons with this
    // text check where the block goes; its wording is checked by the tests that spell it out.
    std::string text;
    for (const std::string &line : adoptedBlock(fields, true))
        text.append(line).append(lineEnd);
    return text;
}

std::string lineEndOf(const std::string &unit)
{
    // A single CRLF anywhere decides for CRLF. A unit with no line end at all counts as LF.
    return unit.find("\r\n") == std::string::npos ? "\n" : "\r\n";
}

void addEntryAndSave(const std::string &path, const std::string &comment)
{
    // The unit is read from disk anew on each call, so a second call builds on what the first one
    // saved and no state is carried between them.
    EditingState state = opened(path);
    state.comment = comment;
    // A fixed date, month before day: 7 March 2025, which the default ShortDateFormat writes as
    // 3/7/2025. With the current date the expected bytes would change daily.
    state.entryDate = std::chrono::year{2025} / 3 / 7;
    addChangeLogEntry(state, ShortDateFormat{});
    EXPECT_TRUE(saveUnitFileIfChanged(state)) << path;
}

// Needs no set-up of its own. It exists to carry the parameter, so each TEST_P below runs once per
// row of foreignFixtures.
class ForeignHeads : public testing::TestWithParam<ForeignFixture> {};

TEST_P(ForeignHeads, AreReadWithTheBlockAdoptWouldGiveAndNothingOfTheirOwnText)
{
    const ForeignFixture &c = GetParam();
    // First the check on the head as read from the file, then the same finding as openUnit leaves
    // it in the state. Both must agree, since the state is what the user works with. The fixture
    // can be opened in place because nothing is saved here.
    EXPECT_EQ(foreignHeadLineOf(readUnitHead(fixturePath(c.fixture))), c.foreign);

    const EditingState state = opened(fixturePath(c.fixture));
    EXPECT_EQ(state.foreignHead, c.foreign);
    EXPECT_EQ(state.project, "Project Name");
    EXPECT_EQ(state.year, currentYearText());
    EXPECT_EQ(state.company, "Company before");
    EXPECT_EQ(state.head.lines(),
              (std::vector<std::string>{rule, "//", "// Project Name", "//",
                                        "// Copyright (c) " + currentYearText()}));
    EXPECT_EQ(state.changeLog.text(), "//\r\n//\r\n" + rule + "\r\n");
}

TEST_P(ForeignHeads, AreNeverWrittenOverBySave)
{
    const ForeignFixture &c = GetParam();
    TempDir dir;
    const std::string path = copyOf(dir, c.fixture);
    EditingState state = opened(path);
    state.comment = "an entry";
    addChangeLogEntry(state, ShortDateFormat{});
    // Taken after the entry was added. A refused save must leave the entry in memory, or the user
    // would lose what was typed.
    const std::string changeLog = state.changeLog.text();

    // The preview has to refuse just as the save does, with the same kind, line and message, so
    // that it does not show a result that could not be written.
    for (const bool preview : {true, false}) {
        // A marker: previewSave throws before the assignment happens, so the text must still be
        // there after the catch.
        std::string previewed = "untouched";
        try {
            if (preview)
                previewed = previewSave(state).after;
            else
                saveUnitFile(state);
            // ADD_FAILURE records the failure and goes on without throwing, so a save that wrongly
            // succeeds still reaches the byte comparison after the loop.
            ADD_FAILURE() << c.fixture << ": saved";
        } catch (const Refusal &refusal) {
            EXPECT_EQ(refusal.kind, RefusalKind::foreignHead);
            EXPECT_EQ(refusal.line, c.foreign.line);
            EXPECT_EQ(refusal.what(), "Line 3 of " + path + " is not this tool's project line ("
                                          + c.quoted + "): saving would overwrite it" + wayOut);
        }
        EXPECT_EQ(previewed, "untouched");
    }
    EXPECT_EQ(readBytes(path), readBytes(fixturePath(c.fixture)));
    EXPECT_EQ(state.changeLog.text(), changeLog);
    EXPECT_EQ(test::failureOf([&] { saveUnit(state, dir.file("q.INI")); }).substr(0, 10),
              "Line 3 of ");
    EXPECT_FALSE(std::filesystem::exists(dir.file("q.INI")));
}

// After adopt and any number of entries the unit's own bytes all stand below the block, as
// they stood: a diff against the original shows added lines only.
TEST_P(ForeignHeads, AdoptPutsABlockInFrontAndEntriesGoIntoIt)
{
    const ForeignFixture &c = GetParam();
    TempDir dir;
    const std::string path = copyOf(dir, c.fixture);
    const std::string original = readBytes(path);
    const AdoptFields fields{"Demo", "2024", "Acme Ltd"};

    // ASSERT, because everything after it reads the adopted file and would only add misleading
    // failures.
    ASSERT_TRUE(adoptUnit(path, fields));
    const std::string lineEnd = lineEndOf(original);
    const std::string block = adoptedBlockText(fields, lineEnd);
    EXPECT_EQ(readBytes(path), block + original);
    // Adopting twice must not stack a second block. The second call reports false and does not
    // throw.
    EXPECT_FALSE(adoptUnit(path, fields)) << "an adopted unit is in the tool's form";

    const EditingState adopted = opened(path);
    EXPECT_FALSE(adopted.foreignHead);
    EXPECT_EQ(adopted.project, "Demo");
    EXPECT_EQ(adopted.year, "2024");
    EXPECT_EQ(adopted.company, "Acme Ltd");
    EXPECT_EQ(adopted.changeLog.text(), "//\r\n//\r\n" + rule + "\r\n");

    // Two entries, to show that a new one goes above the older one and that both land in the
    // block, not in the old header.
    addEntryAndSave(path, "first");
    addEntryAndSave(path, "second");
    // The entries go below the change log's first line, line 6 of the block.
    const std::string entries = "// 3/7/2025 second" + lineEnd + "// 3/7/2025 first" + lineEnd;
    std::string expected = block + original;
    std::size_t line7 = 0;
    for (int line = 0; line < 6; ++line)
        line7 = expected.find(lineEnd, line7) + lineEnd.size();
    expected.insert(line7, entries);
    EXPECT_EQ(readBytes(path), expected);
    // Checks again, without the block's other lines, that nothing came between the marker line and
    // the old header. data() is joined as a C string, so the constant has to end in a NUL.
    EXPECT_TRUE(readBytes(path).ends_with(ownHeaderFollowsLine.data() + lineEnd + original));
}

// The window's way: a save refused over the head, then adopt of the open unit with the fields
// and the change log as the user left them, then the save.
TEST_P(ForeignHeads, AdoptOfTheOpenUnitKeepsWhatTheUserTyped)
{
    const ForeignFixture &c = GetParam();
    TempDir dir;
    const std::string path = copyOf(dir, c.fixture);
    const std::string original = readBytes(path);
    EditingState state = opened(path);
    state.project = "Typed Project";
    state.year = "2025";
    state.company = "Typed Ltd";
    state.comment = "typed entry";
    state.entryDate = std::chrono::year{2025} / 3 / 7;
    addChangeLogEntry(state, ShortDateFormat{});
    // The refusal must leave the state usable, since the same object is adopted and saved next.
    EXPECT_THROW(saveUnitFile(state), Refusal);

    // Takes the project, year and company from the state, not from arguments as adoptUnit does.
    // Afterwards foreignHead is empty and the save that was refused goes through.
    adoptOpenUnit(state);
    EXPECT_FALSE(state.foreignHead);
    saveUnit(state, dir.file("q.INI"));

    const std::string lineEnd = lineEndOf(original);
    const std::string block = rule + lineEnd + "//" + lineEnd + "// Typed Project" + lineEnd
                              + "//" + lineEnd + "// Copyright (c) 2025 Typed Ltd" + lineEnd
                              + "//" + lineEnd + "// 3/7/2025 typed entry" + lineEnd + "//"
                              + lineEnd + rule + lineEnd + std::string(ownHeaderFollowsLine)
                              + lineEnd;
    EXPECT_EQ(readBytes(path), block + original);
    // and the next save writes it again, unchanged
    EditingState again = state;
    // False means there was nothing to write: neither the block nor the entry is added a second
    // time.
    EXPECT_FALSE(saveUnitFileIfChanged(again));
}

// fixtureName replaces the default index, giving names such as
// HeaderForms/ForeignHeads.AreNeverWrittenOverBySave/foreign_vcs_keywords.
INSTANTIATE_TEST_SUITE_P(HeaderForms, ForeignHeads, testing::ValuesIn(foreignFixtures),
                         fixtureName);

// A plain TEST may share the suite name, because the parameterised tests run under
// HeaderForms/ForeignHeads.
TEST(ForeignHeads, AdoptOfTheOpenUnitRefusesABlockChangedElsewhere)
{
    TempDir dir;
    const std::string path = copyOf(dir, "foreign_vcs_keywords.pas");
    EditingState state = opened(path);
    std::string changed = readBytes(path);
    // Changes the top of the file after it was opened, so the head in the state no longer matches
    // the one on disk. Adopting from the stale state has to be refused.
    changed.insert(0, "{ added by another program }\r\n");
    writeBytes(path, changed);

    try {
        adoptOpenUnit(state);
        ADD_FAILURE() << "adopted";
    } catch (const Refusal &refusal) {
        EXPECT_EQ(refusal.kind, RefusalKind::blockChangedElsewhere);
        EXPECT_EQ(refusal.what(), "The Copyright/ID block of " + path
                                      + " was changed by another program since it was opened."
                                        " Open it again.");
    }
    EXPECT_EQ(readBytes(path), changed);
    // The refusal must not leave the state half adopted: it still counts as foreign, and the other
    // program's bytes stay as they are.
    EXPECT_TRUE(state.foreignHead);
}

// The fixture shows the bytes: adopt and one entry, nothing of the old header touched.
TEST(ForeignHeads, AdoptAndAnEntryGiveTheseBytes)
{
    TempDir dir;
    const std::string path = copyOf(dir, "foreign_vcs_keywords.pas");
    ASSERT_TRUE(adoptUnit(path, {"Indy Demo", "2025", "Acme Ltd"}));
    addEntryAndSave(path, "adopted");
    // A comparison of whole files, so the fixture's line ends count as well and must not be
    // converted.
    EXPECT_EQ(readBytes(path), readBytes(fixturePath("foreign_vcs_keywords_adopted.pas")));
}

// Every way a head can leave the tool's form, by the lines as read.
TEST(HeadForm, NamesTheFirstOfTheToolsLinesThatIsNotItsOwn)
{
    const std::string free = rule + "\r\n//\r\n";
    const struct {
        const char *name;
        std::string unit;
        std::optional<ForeignHeadLine> foreign;
    } cases[] = {
        {"the tool's own head", free + "// P\r\n//\r\n// Copyright (c) 2024 A\r\nunit A;\r\n",
         std::nullopt},
        {"the tool's own head, no unit line", free + "// P\r\n//\r\n// Copyright (c) 2024 A\r\n",
         std::nullopt},
        {"unit line first: the default block", "unit A;\r\n", std::nullopt},
        {"an empty unit", "", std::nullopt},
        {"line 3 in braces", free + "{ P }\r\n//\r\n// Copyright (c) 2024 A\r\nunit A;\r\n",
         ForeignHeadLine{3, 3, Found::otherText, "{ P }"}},
        {"line 5 in another form", free + "// P\r\n//\r\n// (c) 2024 A\r\nunit A;\r\n",
         ForeignHeadLine{5, 5, Found::otherText, "// (c) 2024 A"}},
        {"the unit line on line 3", free + "unit A;\r\n",
         ForeignHeadLine{3, 3, Found::otherText, "unit A;"}},
        {"the unit line on line 2", "// a\r\nunit A;\r\n// b\r\n",
         ForeignHeadLine{3, 2, Found::bodyStart, "unit A;"}},
        {"the unit line on line 4", free + "// P\r\nunit A;\r\n",
         ForeignHeadLine{5, 4, Found::bodyStart, "unit A;"}},
        {"two lines", "// a\r\n// b\r\n", ForeignHeadLine{3, 2, Found::unitEnds, ""}},
        {"four lines", free + "// P\r\n//", ForeignHeadLine{5, 4, Found::unitEnds, ""}},
        {"a Ctrl-Z ends the unit at line 4", free + "// P\r\n//\r\n\x1A// Copyright (c) 2024\r\n",
         ForeignHeadLine{5, 4, Found::unitEnds, ""}},
    };
    // headOf takes the text itself, so these cases need no files.
    for (const auto &c : cases)
        EXPECT_EQ(foreignHeadLineOf(headOf(c.unit)), c.foreign) << c.name;
}

TEST(HeadForm, MessagesNameTheLineAndTheWayOut)
{
    const std::string path = "src/Demo.pas";
    // One finding is worded three ways. The quote is trimmed, so "  $Workfile$ \t" gives
    // $Workfile$, and blanks alone give "an empty line". The NUL case needs the s suffix, since a
    // plain literal would end at the NUL before the code under test saw it. In the long case 59
    // x's are followed by a two-byte character; the cut goes before it, leaving 59 x's and the
    // dots.
    const struct {
        ForeignHeadLine foreign;
        // The full message of the exception, with the path and the way out.
        std::string refusal;
        // The short form, without the path.
        std::string text;
        // The status form. It leaves out the quoted text and points to Save Unit, which offers the
        // block.
        std::string status;
    } cases[] = {
        {{3, 3, Found::otherText, "  $Workfile$ \t"},
         "Line 3 of src/Demo.pas is not this tool's project line ($Workfile$): saving would"
         " overwrite it" + wayOut,
         "line 3 is not this tool's project line ($Workfile$)",
         "The head of this unit is in another form: line 3 is not this tool's project line."
         " Save Unit offers to put a Copyright/ID block in front of it."},
        {{5, 5, Found::otherText, "   "},
         "Line 5 of src/Demo.pas is not this tool's copyright line (an empty line): saving would"
         " overwrite it" + wayOut,
         "line 5 is not this tool's copyright line (an empty line)",
         "The head of this unit is in another form: line 5 is not this tool's copyright line."
         " Save Unit offers to put a Copyright/ID block in front of it."},
        {{3, 2, Found::bodyStart, "unit A;"},
         "Line 2 of src/Demo.pas (unit A;) starts the unit's body, before this tool's project"
         " line (line 3): saving would overwrite it" + wayOut,
         "line 2 (unit A;) starts the unit's body, before this tool's project line (line 3)",
         "The head of this unit is in another form: its body starts on line 2, before this"
         " tool's project line. Save Unit offers to put a Copyright/ID block in front of it."},
        {{5, 4, Found::unitEnds, ""},
         "src/Demo.pas ends at line 4, before this tool's copyright line (line 5): saving would"
         " write over its own lines" + wayOut,
         "the unit ends at line 4, before this tool's copyright line (line 5)",
         "The head of this unit is in another form: it ends at line 4, before this tool's"
         " copyright line. Save Unit offers to put a Copyright/ID block in front of it."},
        // a NUL ends the quote; a long line is cut, never inside a UTF-8 character
        {{3, 3, Found::otherText, "{ a\0b }"s},
         "Line 3 of src/Demo.pas is not this tool's project line ({ a): saving would overwrite"
         " it" + wayOut,
         "line 3 is not this tool's project line ({ a)",
         "The head of this unit is in another form: line 3 is not this tool's project line."
         " Save Unit offers to put a Copyright/ID block in front of it."},
        {{3, 3, Found::otherText, std::string(59, 'x') + "\xC3\xA9" + "tail"},
         "Line 3 of src/Demo.pas is not this tool's project line (" + std::string(59, 'x')
             + "...): saving would overwrite it" + wayOut,
         "line 3 is not this tool's project line (" + std::string(59, 'x') + "...)",
         "The head of this unit is in another form: line 3 is not this tool's project line."
         " Save Unit offers to put a Copyright/ID block in front of it."},
    };
    for (const auto &c : cases) {
        try {
            refuseForeignHead(path, c.foreign);
        } catch (const Refusal &refusal) {
            EXPECT_EQ(refusal.what(), c.refusal);
            EXPECT_EQ(refusal.kind, RefusalKind::foreignHead);
            EXPECT_EQ(refusal.line, c.foreign.line);
        }
        EXPECT_EQ(foreignHeadLineText(c.foreign), c.text);
        EXPECT_EQ(foreignHeadStatusText(c.foreign), c.status);
    }
}

// A head of the tool's own may hold lines in any other form around lines 3 and 5: a save
// writes them back as they were read, braces and all, and adds the entry alone.
TEST(OwnHead, LinesNotTheToolsOwnAreWrittenBackAsRead)
{
    TempDir dir;
    const std::string path = copyOf(dir, "own_head_brace_lines.pas");
    const std::string original = readBytes(path);
    EditingState state = opened(path);
    EXPECT_FALSE(state.foreignHead);
    EXPECT_EQ(state.changeLog.text(), "//\r\n// 05/06/2024 second\r\n"
                                  "{ This file is free software; see COPYING. }\r\n"
                                  "{ $Id: own.pas 42 2024-05-06 $ }\r\n" + rule + "\r\n\r\n");
    EditingState unchanged = state;
    // Without a new entry there is nothing to write, so brace lines alone must not make the unit
    // count as changed.
    EXPECT_FALSE(saveUnitFileIfChanged(unchanged));

    addEntryAndSave(path, "third");
    std::string expected = original;
    // The new entry goes directly before the newest old one. That one keeps its 05/06/2024 form
    // beside the new 3/7/2025: old dates are not reformatted.
    expected.insert(expected.find("// 05/06"), "// 3/7/2025 third\r\n");
    EXPECT_EQ(readBytes(path), expected);
}

}  // namespace

namespace {

// A head of the tool's own with a line above the first entry that is not a // comment: a save
// with an entry is refused (save_checks.h), and adopt, the way out it names, puts a block in
// front, below which entries are saved; the old head stays in the body, byte for byte.
TEST(OwnHead, AdoptPutsABlockInFrontOfOneWithOtherLinesAboveTheEntries)
{
    TempDir dir;
    const std::string path = dir.file("Unit.pas");
    const std::string original = rule + "\n{ History }\n// Demo\n//\n// Copyright (c) 2024 A\n"
                                        "//\nunit Demo;\nend.\n";
    writeBytes(path, original);
    EditingState state = opened(path);
    state.comment = "refused";
    state.entryDate = std::chrono::year{2025} / 3 / 7;
    addChangeLogEntry(state, ShortDateFormat{});
    try {
        saveUnitFile(state);
        ADD_FAILURE() << "saved";
    } catch (const Refusal &refusal) {
        EXPECT_EQ(refusal.kind, RefusalKind::notPlainComments);
        EXPECT_EQ(refusal.line, 2);
    }
    EXPECT_EQ(readBytes(path), original);

    // True although the head is the tool's own. Adopt leaves a unit alone when its first lines can
    // take entries, which the brace line prevents here.
    ASSERT_TRUE(adoptUnit(path, {"Demo", "2025", "Acme"}));
    addEntryAndSave(path, "saved");
    EXPECT_EQ(readBytes(path), rule + "\n//\n// Demo\n//\n// Copyright (c) 2025 Acme\n//\n"
                                      "// 3/7/2025 saved\n//\n" + rule + "\n"
                                      + std::string(ownHeaderFollowsLine) + "\n" + original);
    // A unit whose first lines already take entries is left alone.
    EXPECT_FALSE(adoptUnit(path, {"Demo", "2025", "Acme"}));
}

// Adopt never writes a block a later save could not write below, nor one in front of a file
// that is no Pascal source.
TEST(Adopt, RefusesWhatWouldNotBeAPlainBlockOrNoUnit)
{
    // The first two cases fail on the fields: a Ctrl-Z breaks the comment line, and 1999 gives a
    // line that looks right but would not read back as the same year and company. The other three
    // fail on the file's content, where the first code decides: the word unit further down the
    // shell script does not help. In "Acme\x1ALtd" the escape ends before the L because L is no
    // hex digit.
    const struct {
        const char *name;
        std::string unit;
        AdoptFields fields;
        std::string failure;  // %s for the path
        RefusalKind kind;
    } cases[] = {
        {"a Ctrl-Z in the company", "unit U;\r\nend.\r\n", {"P", "2025", "Acme\x1ALtd"},
         "Line 5 of the Copyright/ID block would not be a // comment line (// Copyright (c) 2025"
         " Acme\x1ALtd): a save writes only // comment lines, so nothing was written. Make every"
         " line of the block a // comment.",
         RefusalKind::blockLineNotPlain},
        {"a year before 2000", "unit U;\r\nend.\r\n", {"P", "1999", "Acme"},
         "Line 5 of the Copyright/ID block (// Copyright (c) 1999 Acme) would read back as"
         " another year or company, so nothing was written. Give the year as YYYY or YYYY-YYYY"
         " from 2000 on, and after a four-digit year a company that does not start with 2.",
         RefusalKind::copyrightLineNotReadBack},
        {"a Delphi form", "object Form1: TForm1\r\n  Caption = 'Form1'\r\nend\r\n",
         {"P", "2025", "Acme"},
         "%s is not a Pascal unit: its code begins with \"object Form1: TForm1\", not with unit,"
         " program, library or package, so it gets no Copyright/ID block. An include file gets"
         " one when its name ends in .inc.",
         RefusalKind::notPascalUnit},
        {"a shell script", "#!/bin/sh\necho unit\n", {"P", "2025", "Acme"},
         "%s is not a Pascal unit: its code begins with \"#!/bin/sh\", not with unit, program,"
         " library or package, so it gets no Copyright/ID block. An include file gets one when"
         " its name ends in .inc.",
         RefusalKind::notPascalUnit},
        {"an empty file", "", {"P", "2025", "Acme"},
         "%s is not a Pascal unit: it holds no code, so it gets no Copyright/ID block. An"
         " include file gets one when its name ends in .inc.",
         RefusalKind::notPascalUnit},
    };
    for (const auto &c : cases) {
        // A new directory for each case, so no file is left over from the one before.
        TempDir dir;
        const std::string path = dir.file("Unit.pas");
        writeBytes(path, c.unit);
        std::string failure = c.failure;
        // The messages about a block line do not name the path and have no placeholder. Without
        // this test, replace would get npos and throw std::out_of_range.
        if (const auto at = failure.find("%s"); at != std::string::npos)
            failure.replace(at, 2, path);
        try {
            adoptUnit(path, c.fields);
            ADD_FAILURE() << c.name << ": adopted";
        } catch (const Refusal &refusal) {
            EXPECT_EQ(refusal.what(), failure) << c.name;
            EXPECT_EQ(refusal.kind, c.kind) << c.name;
        }
        // Refused means not a byte written, for the empty file too.
        EXPECT_EQ(readBytes(path), c.unit) << c.name;
    }
    // Named as an include file, code that is no unit gets its block.
    TempDir dir;
    // The ending is in capitals, so the name must be recognised whatever its case. The content
    // does not begin with unit, program, library or package; the name alone gets it a block.
    const std::string include = dir.file("Settings.INC");
    writeBytes(include, "MaxItems = 10;\n");
    EXPECT_TRUE(adoptUnit(include, {"P", "2025", "Acme"}));
    // The marker line is spelled out here instead of using the constant. The leading line end
    // makes sure that it stands as a whole line, directly above the old content.
    EXPECT_TRUE(
        readBytes(include).ends_with("\n// The unit's own header follows.\nMaxItems = 10;\n"));
}

}  // namespace
