// Saves that must not damage a unit: what the user types into the fields, edits made by other
// programs, and the unit's own line ends.
#include "changelog_entry.h"
#include "editing_state.h"
#include "quill_error.h"
#include "test_support.h"
#include "unit_reader.h"
#include "saved_unit_view.h"
#include "unit_writer.h"

#include <gtest/gtest.h>

using namespace quill;
using quill::test::readBytes;
using quill::test::TempDir;
using quill::test::writeBytes;

namespace {

// Two slashes and 78 asterisks make a line of 80 characters. It starts with //, so it counts as a
// plain comment line itself, the kind a save insists on for the free lines of a head.
const std::string rule = "//" + std::string(78, '*');
// The change log a unit whose head is in another form is read with: the default block's.
const std::string adoptedChangeLog = "//\r\n//\r\n" + rule + "\r\n";
const std::string fullBlock = rule + "\r\n//\r\n// Demo\r\n//\r\n// Copyright (c) 2024 Acme Ltd\r\n"
                              "//\r\n// 01/02/2024 first entry\r\n"
                              "unit Demo;\r\n\r\ninterface\r\n\r\nimplementation\r\n\r\nend.\r\n";

// Gives the message of a QuillError, or an empty string when the save went through, so one
// comparison covers both outcomes. Any other exception passes through and fails the test. The view
// pointer is handed on to the save as it is; null is for callers that do not look at the saved
// unit.
std::string saveFailure(EditingState &state, std::optional<SavedUnitView> *shown = nullptr)
{
    try {
        saveUnitFile(state, shown);
        return "";
    } catch (const QuillError &error) {
        return error.what();
    }
}

// Starts from a new EditingState on every call, so nothing of an earlier window carries over and a
// test that reopens a unit sees only what a read of the file gives.
EditingState opened(const std::string &path)
{
    EditingState state;
    openUnit(state, path);
    return state;
}

// Writes `unit` to `path`, opens it and saves it with the company changed to "B".
// A unit saved from a window, which shows the saved unit afterwards.
struct SavedUnit {
    EditingState state;
    // Empty until the first save. Tests dereference it afterwards, so a save that succeeds has to
    // fill it, and they hand the same object to the next save to stand for saving again from one
    // window.
    std::optional<SavedUnitView> shown;
};

SavedUnit savedWithCompanyB(const std::string &path, const std::string &unit)
{
    writeBytes(path, unit);
    SavedUnit saved{opened(path), std::nullopt};
    saved.state.company = "B";
    // EXPECT and not ASSERT: the ASSERT macros of googletest return without a value, which does
    // not compile in a function that returns one.
    EXPECT_EQ(saveFailure(saved.state, &saved.shown), "");
    return saved;
}

TEST(OwnHeadLines, AnyProjectOrCompanyCanBeSavedAgainAndAgain)
{
    const struct {
        const char *project;
        const char *company;
    } cases[] = {
        {"Unity Port", "Acme Ltd"},
        {"Demo", "United Ltd"},
        {"Demo", "Community Bank"},
        {"UNIT tests", "unit"},
    };
    for (const auto &c : cases) {
        TempDir dir;
        const std::string path = dir.file("Demo.pas");
        writeBytes(path, fullBlock);
        EditingState state = opened(path);
        state.project = c.project;
        state.company = c.company;
        // ASSERT ends the whole test here, because the steps below compare against the bytes this
        // save has written.
        ASSERT_EQ(saveFailure(state), "") << c.project << " / " << c.company;

        // Opened afresh, the unit shows what was saved and saves again to the same bytes.
        const std::string first = readBytes(path);
        EditingState again = opened(path);
        EXPECT_EQ(again.project, c.project);
        EXPECT_EQ(again.company, c.company);
        EXPECT_EQ(again.changeLog.text(), "//\r\n// 01/02/2024 first entry\r\n");
        std::optional<SavedUnitView> shown;
        ASSERT_EQ(saveFailure(again, &shown), "") << c.project << " / " << c.company;
        EXPECT_EQ(readBytes(path), first);
        // A second save from the same window takes the change log back out the same way.
        ASSERT_EQ(saveFailure(again, &shown), "");
        EXPECT_EQ(readBytes(path), first);
    }
}

TEST(OwnHeadLines, OtherLinesStillEndTheBlock)
{
    using Found = ForeignHeadLine::Found;
    const struct {
        const char *name;
        std::string text;
        std::optional<ForeignHeadLine> foreign;  // where the block ends, as the head's fault
        std::string changeLog;
    } cases[] = {
        // A // line never ends the block, whatever it names; lines 3 and 5 not in the tool's
        // forms still make the head someone else's.
        {"a change-log entry about a community", rule + "\r\n//\r\n// P\r\n//\r\n// Copyright (c) 2024 A\r\n"
         "// the community asked\r\nunit X;\r\n", std::nullopt, "// the community asked\r\n"},
        {"line 3 in another form", rule + "\r\n//\r\n//Unity\r\n//\r\n// Copyright (c) 2024 A\r\n"
         "unit X;\r\n", ForeignHeadLine{3, 3, Found::otherText, "//Unity"}, adoptedChangeLog},
        {"line 4 mentions units", rule + "\r\n//\r\n// P\r\n// units\r\n// Copyright (c) 2024 A\r\n"
         "unit X;\r\n", std::nullopt, ""},
        {"line 4 names a unit outside a // comment", rule + "\r\n//\r\n// P\r\n{ units }\r\n"
         "// Copyright (c) 2024 A\r\nunit X;\r\n",
         ForeignHeadLine{5, 4, Found::bodyStart, "{ units }"}, adoptedChangeLog},
        {"line 5 in another form", rule + "\r\n//\r\n// P\r\n//\r\n// (c) 2024 United\r\n"
         "unit X;\r\n", ForeignHeadLine{5, 5, Found::otherText, "// (c) 2024 United"},
         adoptedChangeLog},
    };
    for (const auto &c : cases) {
        TempDir dir;
        const std::string path = dir.file("X.pas");
        writeBytes(path, c.text);
        const EditingState state = opened(path);
        EXPECT_EQ(state.foreignHead, c.foreign) << c.name;
        EXPECT_EQ(state.head.count(), 5u) << c.name;
        EXPECT_EQ(state.changeLog.text(), c.changeLog) << c.name;
    }
}

// Every CR and every LF becomes one blank, so CR LF gives two: "Acme Ltd\r\nEvil Corp" is saved as
// "Acme Ltd  Evil Corp". The year "2024\r" brings a blank of its own in front of the separating
// one, hence the two blanks behind 2024. If the breaks were kept, "Evil := 1;" would stand on a
// line without // and be compiled as code.
TEST(OneLineFields, ALineBreakIsSavedAsTheBlankTheFieldShows)
{
    TempDir dir;
    const std::string path = dir.file("Demo.pas");
    writeBytes(path, fullBlock);
    EditingState state = opened(path);
    state.project = "Demo\nEvil := 1;";
    state.year = "2024\r";
    state.company = "Acme Ltd\r\nEvil Corp";
    state.comment = "fixed\nbegin halt; end;";
    state.entryDate = std::chrono::year{2025} / 3 / 7;
    // The date has to be in the state before this call, which builds the entry from it. Pattern
    // and separator turn 7 March 2025 into 2025-03-07, and the entry goes below the empty comment
    // line, above the older ones.
    addChangeLogEntry(state, ShortDateFormat{"yyyy-mm-dd", "-"});
    ASSERT_EQ(saveFailure(state), "");

    const std::string saved = readBytes(path);
    // Takes everything in front of the unit line, so a stray line anywhere in the block would
    // break the comparison, not just a wrong field.
    EXPECT_EQ(saved.substr(0, saved.find("unit Demo;")),
              rule + "\r\n//\r\n// Demo Evil := 1;\r\n//\r\n"
                     "// Copyright (c) 2024  Acme Ltd  Evil Corp\r\n//\r\n"
                     "// 2025-03-07 fixed begin halt; end;\r\n// 01/02/2024 first entry\r\n");
    // The fields show what was saved.
    EXPECT_EQ(state.company, "Acme Ltd  Evil Corp");
    EXPECT_EQ(state.comment, "fixed begin halt; end;");
}

// A save writes the block from the editor's fields, so a block changed on disk since the unit was
// opened would lose that change without a word. The save therefore compares the two and refuses.
// Edits to the body do not count, nor do line ends, as long as the lines of the block still read
// the same.
TEST(EditsElsewhere, AChangedBlockOnDiskIsNeverWrittenOver)
{
    const struct {
        const char *name;
        // A plain function pointer is enough because none of the lambdas captures anything. The
        // text is passed by value, so each edit works on its own copy and fullBlock stays as it is
        // for the next case.
        std::string (*edit)(std::string);
        bool refused;
    } cases[] = {
        {"an entry added by another program",
         [](std::string text) {
             return text.insert(text.find("// 01/02"), "// 03/04/2024 added elsewhere\r\n");
         },
         true},
        {"the project line changed",
         [](std::string text) { return text.replace(text.find("Demo"), 4, "Other"); }, true},
        {"the block removed",
         [](std::string text) { return text.substr(text.find("unit Demo;")); }, true},
        {"the body changed in the IDE",
         [](std::string text) { return text.insert(text.find("end."), "procedure P;\r\n"); },
         false},
        {"line ends changed only", [](std::string text) {
             // Dropping every CR leaves LF as the only line end while the lines keep their text,
             // which is why this case has to be saved and not refused.
             std::string lf;
             for (char c : text)
                 if (c != '\r')
                     lf += c;
             return lf;
         }, false},
    };
    for (const auto &c : cases) {
        TempDir dir;
        const std::string path = dir.file("Demo.pas");
        writeBytes(path, fullBlock);
        EditingState state = opened(path);
        // The user's own unsaved entry. It must still be in the editor after a refusal, and must
        // reach the file when the save goes ahead.
        state.changeLog.insert(1, "// 05/06/2024 mine");
        const std::string edited = c.edit(fullBlock);
        // This write has to come after opened(): done earlier, the edit would be part of what the
        // editor read, and there would be no difference left to find.
        writeBytes(path, edited);

        const std::string failure = saveFailure(state);
        if (c.refused) {
            EXPECT_EQ(failure, "The Copyright/ID block of " + path
                                   + " was changed by another program since it was opened."
                                     " Open it again.")
                << c.name;
            EXPECT_EQ(readBytes(path), edited) << c.name;
            EXPECT_EQ(state.changeLog.text(),
                      "//\r\n// 05/06/2024 mine\r\n// 01/02/2024 first entry\r\n")
                << c.name << ": the refused save leaves the editor as it was";
        } else {
            EXPECT_EQ(failure, "") << c.name;
            const std::string saved = readBytes(path);
            EXPECT_NE(saved.find("// 05/06/2024 mine"), std::string::npos) << c.name;
            // Holds for the IDE case alone. The procedure was written to disk after the unit was
            // opened, so finding it in the result shows that the body comes from the file as it is
            // at the time of the save, not from what was read at opening.
            if (edited.find("procedure P;") != std::string::npos) {
                EXPECT_NE(saved.find("procedure P;"), std::string::npos) << c.name;
            }
        }
    }
}

// After a save, the block just written has to replace the one read at opening as the base of the
// comparison. If the base still said "Acme Ltd" while the file says "Acme GmbH", the second save
// would refuse the tool's own work. The entry inserted afterwards must then be noticed against the
// new base.
TEST(EditsElsewhere, ASecondSaveComparesWithWhatTheFirstWrote)
{
    TempDir dir;
    const std::string path = dir.file("Demo.pas");
    writeBytes(path, fullBlock);
    EditingState state = opened(path);
    state.company = "Acme GmbH";
    ASSERT_EQ(saveFailure(state), "");
    ASSERT_EQ(saveFailure(state), "") << "our own save is no edit made elsewhere";

    std::string text = readBytes(path);
    text.insert(text.find("// 01/02"), "// 07/08/2024 added elsewhere\r\n");
    writeBytes(path, text);
    EXPECT_NE(saveFailure(state), "");
    EXPECT_EQ(readBytes(path), text);
}

}  // namespace

namespace {

// The rule line and an empty comment line, the free lines of a head.
const std::string free1 = rule + "\r\n//\r\n";

// One refusal: the unit is written and opened, the state is edited, and the save must stop with
// this message and kind. The table of cases is filled at program start in the order of definition
// within the file, so the strings it is built from, such as rule, free1 and fullBlock, have to
// stay above it.
struct GuardCase {
    const char *name;
    std::string unit;
    // Null for a unit that is refused as it stands, with no change made by the user.
    void (*edit)(EditingState &);
    std::string failure;
    RefusalKind kind;
};

// The common end of the foreignHead messages. It starts in mid-sentence, since each message leads
// up to it with "saving would overwrite it, ".
const std::string headInAnotherForm = "so nothing was written. Give the unit a Copyright/ID"
                                      " block in front of its own header first.";

// Refusals name %s for the unit's path.
const GuardCase guardCases[] = {
    {"line 5 holds a directive",
     free1 + "// Demo\r\n//\r\n{$mode objfpc}\r\n//\r\nunit Demo;\r\nend.\r\n", nullptr,
     "Line 5 of %s is not this tool's copyright line ({$mode objfpc}): saving would overwrite"
     " it, " + headInAnotherForm,
     RefusalKind::foreignHead},
    // The year read from this line is its first four characters ("// C"): a save that
    // changes nothing would write "// Copyright (c) // C opyright (c) 2*19-2*25 Acme".
    {"line 5 whose year holds no 20",
     free1 + "// Demo\r\n//\r\n// Copyright (c) 2*19-2*25 Acme\r\n//\r\nunit Demo;\r\nend.\r\n",
     nullptr,
     "Line 5 of %s is not this tool's copyright line (// Copyright (c) 2*19-2*25 Acme): saving"
     " would overwrite it, " + headInAnotherForm,
     RefusalKind::foreignHead},
    // Read back as the year "2019 2K L" and the company "bs".
    {"line 5 whose company starts with a 2",
     free1 + "// Demo\r\n//\r\n// Copyright (c) 2019 2K Labs\r\n//\r\nunit Demo;\r\nend.\r\n",
     nullptr,
     "Line 5 of %s is not this tool's copyright line (// Copyright (c) 2019 2K Labs): saving"
     " would overwrite it, " + headInAnotherForm,
     RefusalKind::foreignHead},
    {"line 3 opens a comment that the rebuilt line would drop",
     free1 + "{ Demo\r\n  a comment over lines\r\n  Copyright 2019 }\r\n//\r\nunit Demo;\r\n",
     nullptr,
     "Line 3 of %s is not this tool's project line ({ Demo): saving would overwrite it, "
         + headInAnotherForm,
     RefusalKind::foreignHead},
    {"a program without a unit line",
     "program Demo;\r\n\r\nbegin\r\n  WriteLn('Hi');\r\nend.\r\n", nullptr,
     "Line 3 of %s is not this tool's project line (begin): saving would overwrite it, "
         + headInAnotherForm,
     RefusalKind::foreignHead},

    // Free Pascal ends the unit there; a read ends the line, so a save would drop what follows.
    {"a Ctrl-Z inside a change-log line",
     free1 + "// Demo\r\n//\r\n// Copyright (c) 2024 A\r\n// a\x1A{$define X}\r\n"
             "unit Demo;\r\nend.\r\n",
     nullptr,
     "Line 6 of the Copyright/ID block holds a Ctrl-Z byte, where Free Pascal ends the unit: a"
     " save would drop it and what a read skips behind it, so nothing was written. Remove it"
     " first.",
     RefusalKind::ctrlZOnDisk},
    {"a Ctrl-Z starting a line, the unit behind it",
     free1 + "// Demo\r\n//\r\n// Copyright (c) 2024 A\r\n//\r\n\x1A\r\nunit U;\r\nend.\r\n",
     [](EditingState &state) { state.changeLog.insert(1, "// 1/1/2025 new"); },
     "Line 7 of the Copyright/ID block holds a Ctrl-Z byte, where Free Pascal ends the unit: a"
     " save would drop it and what a read skips behind it, so nothing was written. Remove it"
     " first.",
     RefusalKind::ctrlZOnDisk},

    // Lines a save writes below, which no code comparison has to vouch for.
    {"a brace comment above the new entry",
     free1 + "// Demo\r\n//\r\n// Copyright (c) 2024 A\r\n{ History }\r\n// 1/1/2024 old\r\n"
             "unit Demo;\r\nend.\r\n",
     [](EditingState &state) { state.changeLog.insert(1, "// 1/1/2025 new"); },
     "Line 6 of %s is not a // comment line ({ History }): a save writes only below // comment"
     " lines, so nothing was written. Give the unit a Copyright/ID block in front of it first"
     " (quillmark-cli adopt puts one there).",
     RefusalKind::notPlainComments},
    {"a directive on a free line of the head",
     rule + "\r\n{$I+}\r\n// Demo\r\n//\r\n// Copyright (c) 2024 A\r\nunit Demo;\r\nend.\r\n",
     nullptr,
     "Line 2 of %s is not a // comment line ({$I+}): a save writes only below // comment lines,"
     " so nothing was written. Give the unit a Copyright/ID block in front of it first"
     " (quillmark-cli adopt puts one there).",
     RefusalKind::notPlainComments},
    {"code on the first line of a program without a unit line",
     "program P; const C = ^{; (*\r\n//\r\n// Demo\r\n//\r\n// Copyright (c) 2024 A\r\n*)\r\n"
     "begin end.\r\n",
     nullptr,
     "Line 1 of %s is not a // comment line (program P; const C = ^{; (*): a save writes only"
     " below // comment lines, so nothing was written. Give the unit a Copyright/ID block in"
     " front of it first (quillmark-cli adopt puts one there).",
     RefusalKind::notPlainComments},
    {"a brace comment typed into the change log",
     fullBlock,
     [](EditingState &state) { state.changeLog.insert(1, "{ note }"); },
     "Line 7 of the Copyright/ID block would not be a // comment line ({ note }): a save writes"
     " only // comment lines, so nothing was written. Make every line of the block a //"
     " comment.",
     RefusalKind::blockLineNotPlain},
    {"a change-log line holding a directive, retyped as a comment",
     free1 + "// Demo\r\n//\r\n// Copyright (c) 2024 A\r\n//\r\n{$define Extra}\r\nunit Demo;\r\n",
     [](EditingState &state) { state.changeLog.setText("//\r\n// define Extra\r\n"); },
     "Saving would change the code on line 7 ({$define Extra}): nothing was written. Give the"
     " unit a Copyright/ID block of five comment lines first.",
     RefusalKind::codeChange},

    {"code typed into the change log",
     fullBlock,
     [](EditingState &state) { state.changeLog.insert(1, "Halt;"); },
     "Saving would turn line 7 (Halt;) of the Copyright/ID block into code: nothing was"
     " written. Make every line of the block a // comment.",
     RefusalKind::blockIntoCode},
    {"a Ctrl-Z typed at the start of a change-log line",
     fullBlock,
     [](EditingState &state) { state.changeLog.insert(1, "\x1A// gone"); },
     "Saving would put a Ctrl-Z byte on line 7, where the next read would end the unit:"
     " nothing was written. Remove it first.",
     RefusalKind::ctrlZInBlock},
    {"a Ctrl-Z pasted into the company",
     fullBlock,
     [](EditingState &state) { state.company = "Acme\x1ALtd"; },
     "Saving would put a Ctrl-Z byte on line 5, where the next read would end the unit:"
     " nothing was written. Remove it first.",
     RefusalKind::ctrlZInBlock},
    // Line 5 would not give back the fields it is written from: the next open would take it
    // for a head in another form, and a save from the fields read would rewrite it.
    {"a year before 2000", fullBlock, [](EditingState &state) { state.year = "1999"; },
     "Line 5 of the Copyright/ID block (// Copyright (c) 1999 Acme Ltd) would read back as"
     " another year or company, so nothing was written. Give the year as YYYY or YYYY-YYYY"
     " from 2000 on, and after a four-digit year a company that does not start with 2.",
     RefusalKind::copyrightLineNotReadBack},
    {"an empty year", fullBlock, [](EditingState &state) { state.year.clear(); },
     "Line 5 of the Copyright/ID block (// Copyright (c)  Acme Ltd) would read back as"
     " another year or company, so nothing was written. Give the year as YYYY or YYYY-YYYY"
     " from 2000 on, and after a four-digit year a company that does not start with 2.",
     RefusalKind::copyrightLineNotReadBack},
    {"a company starting with 2 after a four-digit year", fullBlock,
     [](EditingState &state) { state.company = "2K Labs"; },
     "Line 5 of the Copyright/ID block (// Copyright (c) 2024 2K Labs) would read back as"
     " another year or company, so nothing was written. Give the year as YYYY or YYYY-YYYY"
     " from 2000 on, and after a four-digit year a company that does not start with 2.",
     RefusalKind::copyrightLineNotReadBack},
    // Free Pascal reads the { as a comment inside the one opened on line 6, never closed.
    {"a brace typed into a change log written as one brace comment",
     free1 + "// Demo\r\n//\r\n// Copyright (c) 2024 A\r\n{ Change log:\r\n  2019 first }\r\n"
             "unit Demo;\r\nend.\r\n",
     [](EditingState &state) { state.changeLog.insert(1, "// 1/1/2025 Handle { in names"); },
     "Saving would change the code on line 8 (unit Demo;) as Free Pascal reads it: nothing was"
     " written. Free Pascal nests { } and (* *) comments, and the { or (* on line 7 of the saved"
     " unit opens one inside another: take it out of its comment, or make every line of the"
     " block a // comment.",
     RefusalKind::nestedComments},
    // Line 3 closes the comment opened on line 1: a save would write over it.
    {"a comment over the head",
     "{\r\n  licence\r\n}\r\n// TODO:\r\n{\r\n  - more\r\n}\r\nunit Demo;\r\nend.\r\n", nullptr,
     "Line 3 of %s is not this tool's project line (}): saving would overwrite it, "
         + headInAnotherForm,
     RefusalKind::foreignHead},
};

TEST(CodeGuard, ASaveThatWouldChangeTheCodeWritesNothing)
{
    for (const GuardCase &c : guardCases) {
        TempDir dir;
        const std::string path = dir.file("Demo.pas");
        writeBytes(path, c.unit);
        EditingState state = opened(path);
        if (c.edit)
            c.edit(state);
        // Taken after the edit, so the comparison at the end shows that the user's typing survives
        // the refusal, not that the change log went back to what the file holds.
        const std::string changeLog = state.changeLog.text();

        std::string failure = c.failure;
        // The path is known only now, since each case has a folder of its own. Messages that name
        // no path, such as those about a Ctrl-Z, hold no %s and are compared as they stand.
        if (const auto at = failure.find("%s"); at != std::string::npos)
            failure.replace(at, 2, path);
        // ADD_FAILURE lets the loop go on to the next case when a save wrongly succeeds. An
        // exception other than Refusal is not caught here and ends the test as failed, with the
        // remaining cases not run.
        try {
            saveUnitFile(state);
            ADD_FAILURE() << c.name << ": saved";
        } catch (const Refusal &error) {
            EXPECT_EQ(error.what(), failure) << c.name;
            EXPECT_EQ(error.kind, c.kind) << c.name;
        }
        // Compares the whole file, so a save that wrote part of the unit before it refused would
        // be caught, as would one that only changed line ends.
        EXPECT_EQ(readBytes(path), c.unit) << c.name;
        EXPECT_EQ(state.changeLog.text(), changeLog)
            << c.name << ": the editor keeps the change log";
    }
}

// The body is copied as it stands, so a line end inside a multi-line string keeps its bytes
// even in a unit of mixed line ends, where the block is written with CR LF.
TEST(CodeGuard, AMultiLineStringKeepsItsLineEnds)
{
    TempDir dir;
    const std::string path = dir.file("Demo.pas");
    // The two breaks inside the ''' string are bare LFs among lines that end in CR LF, so writing
    // the body with a single kind of line end would show in the comparison below.
    const std::string body = "unit Demo;\r\nconst S = '''\n  a\n  ''';\r\nend.\r\n";
    writeBytes(path, free1 + "// Demo\r\n//\r\n// Copyright (c) 2024 A\r\n" + body);
    EditingState state = opened(path);
    state.company = "B";
    saveUnitFile(state);
    EXPECT_EQ(readBytes(path), free1 + "// Demo\r\n//\r\n// Copyright (c) 2024 B\r\n" + body);
}

TEST(CodeGuard, APreviewIsRefusedAlikeAndCarriesTheLine)
{
    TempDir dir;
    const std::string path = dir.file("Demo.pas");
    // Relies on the first entry of the table being the unit with {$mode objfpc} on its fifth line;
    // the 5 expected below comes from there. A case put in front of it would break this test.
    writeBytes(path, guardCases[0].unit);
    EditingState state = opened(path);
    // When previewSave throws, the assignment below never takes place, so this text is still there
    // at the end.
    std::string preview = "untouched";
    try {
        preview = previewSave(state).after;
        FAIL() << "previewed";
    } catch (const Refusal &error) {
        EXPECT_EQ(error.line, 5);
    }
    EXPECT_EQ(preview, "untouched");
}

TEST(LineEnds, AUnitKeepsItsLineEnds)
{
    const struct {
        const char *name;
        std::string unit;
        std::string saved;
    } cases[] = {
        {"LF alone", "//a\n//\n// P\n//\n// Copyright (c) 2024 A\nunit U;\nend.\n",
         "//a\n//\n// P\n//\n// Copyright (c) 2024 B\nunit U;\nend.\n"},
        {"LF alone, no break at the end", "//a\n//\n// P\n//\n// Copyright (c) 2024 A\nunit U;",
         "//a\n//\n// P\n//\n// Copyright (c) 2024 B\nunit U;"},
        {"CR LF", "//a\r\n//\r\n// P\r\n//\r\n// Copyright (c) 2024 A\r\nunit U;\r\n",
         "//a\r\n//\r\n// P\r\n//\r\n// Copyright (c) 2024 B\r\nunit U;\r\n"},
        // the block in CR LF, the body as it stands
        {"mixed", "//a\r\n//\n// P\n//\n// Copyright (c) 2024 A\nunit U;\n",
         "//a\r\n//\r\n// P\r\n//\r\n// Copyright (c) 2024 B\r\nunit U;\n"},
    };
    for (const auto &c : cases) {
        TempDir dir;
        const std::string path = dir.file("U.pas");
        SavedUnit saved = savedWithCompanyB(path, c.unit);
        EXPECT_EQ(readBytes(path), c.saved) << c.name;
        // The editor keeps CR LF between lines, and a second save writes the same bytes.
        EXPECT_EQ(saved.shown->text().find("\n//\n"), std::string::npos) << c.name;
        // Works with the state and view the first save left behind. In the mixed case the block on
        // disk is CR LF by now, over a body still in LF, and has to come out the same again.
        ASSERT_EQ(saveFailure(saved.state, &saved.shown), "") << c.name;
        EXPECT_EQ(readBytes(path), c.saved) << c.name;
    }
}

}  // namespace

namespace {

// A body of many lines, larger than the part of it the code check reads before it falls back
// to the whole unit.
std::string largeBody(std::string_view lineEnd)
{
    std::string body = "unit U;";
    body.append(lineEnd).append("interface").append(lineEnd);
    // 8000 lines make a body of about 135,000 bytes with LF and 143,000 with CR LF; a much smaller
    // count might no longer reach the fallback. The numbered names make each of these lines
    // different, so a lost or doubled one shows. None holds a brace, which the last test needs.
    for (int index = 0; index < 8000; ++index)
        body.append("const C").append(std::to_string(index)).append(" = 1;").append(lineEnd);
    body.append("implementation").append(lineEnd).append("end.").append(lineEnd);
    return body;
}

// Expects bare LFs in the text. A CR already there is copied along, so converting CR LF text to CR
// LF would give "\r\r\n".
std::string withLineEnds(std::string_view text, std::string_view lineEnd)
{
    std::string converted;
    for (const char c : text) {
        if (c == '\n')
            converted.append(lineEnd);
        else
            converted.push_back(c);
    }
    return converted;
}

}  // namespace

// The body is the unit's own text: it goes to the file byte for byte, whatever its line ends,
// lone CRs or Ctrl-Z bytes, and the editor shows it as a read gives its lines.
TEST(LineEnds, TheBodyIsCopiedByteForByte)
{
    // The first line is "//a" and not a rule of asterisks: the first two lines of a head are free
    // as long as they are // comments.
    const std::string head = "//a\n//\n// P\n//\n// Copyright (c) 2024 A\n";
    const std::string crLfHead = withLineEnds(head, "\r\n");
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char *name;
        std::string unit;
        // A CR without an LF vanishes from the view, so "unit U;\r x" shows as "unit U; x". A
        // Ctrl-Z hides only the rest of its own line: "const X = 1;\x1A Y = 2;" shows as "const X
        // = 1;", and "end." still follows. A last line without a break is shown with one. The file
        // keeps all these bytes.
        std::string shownBody;  // the body in the editor
    } cases[] = {
        {"CR LF body", crLfHead + "unit U;\r\nend.\r\n", "unit U;\r\nend.\r\n"},
        {"CR LF body without a break at the end", crLfHead + "unit U;\r\nend.",
         "unit U;\r\nend.\r\n"},
        {"lone CR in the body", crLfHead + "unit U;\r\r\nend.\r\n", "unit U;\r\nend.\r\n"},
        {"lone CR ending a line comment in the body",
         crLfHead + "unit U;\r\nvar X: Integer; // n\rY: Integer;\r\n",
         "unit U;\r\nvar X: Integer; // nY: Integer;\r\n"},
        {"LF in a CR LF body", crLfHead + "unit U;\nend.\r\n", "unit U;\r\nend.\r\n"},
        {"LF body", head + "unit U;\nend.", "unit U;\r\nend.\r\n"},
        {"lone CR in an LF body", head + "unit U;\r x\nend.\n", "unit U; x\r\nend.\r\n"},
        {"Ctrl-Z after the body", crLfHead + "unit U;\r\nend.\r\n\x1A", "unit U;\r\nend.\r\n"},
        {"Ctrl-Z cutting a body line", crLfHead + "unit U;\r\nconst X = 1;\x1A Y = 2;\r\nend.\r\n",
         "unit U;\r\nconst X = 1;\r\nend.\r\n"},
        {"byte-order mark, CR LF", bom + crLfHead + "unit U;\r\nend.", "unit U;\r\nend.\r\n"},
        {"byte-order mark, LF", bom + head + "unit U;\nend.\n", "unit U;\r\nend.\r\n"},
        {"large CR LF body", crLfHead + largeBody("\r\n"), largeBody("\r\n")},
        {"large LF body", head + largeBody("\n"), largeBody("\r\n")},
        {"large LF body with a byte-order mark", bom + head + largeBody("\n"), largeBody("\r\n")},
        {"large LF body without a break at the end",
         head + largeBody("\n").substr(0, largeBody("\n").size() - 1), largeBody("\r\n")},
    };
    for (const auto &c : cases) {
        TempDir dir;
        const std::string path = dir.file("U.pas");
        const SavedUnit savedUnit = savedWithCompanyB(path, c.unit);
        std::string saved = c.unit;
        saved.replace(saved.find("2024 A"), 6, "2024 B");
        EXPECT_EQ(readBytes(path), saved) << c.name;
        // The expected text starts with "//a" for units with a byte-order mark too: the mark stays
        // in the file but is not part of what the editor shows.
        EXPECT_EQ(savedUnit.shown->text(),
                  withLineEnds("//a\n//\n// P\n//\n// Copyright (c) 2024 B\n", "\r\n")
                      + c.shownBody)
            << c.name << ": the editor shows the saved unit";
    }
}

// A comment opened in the change log that runs on deep into a large body changes the code,
// though the body's first lines are the same bytes on both sides.
TEST(CodeGuard, ACommentRunningIntoALargeBodyIsFound)
{
    for (const std::string_view lineEnd : {"\r\n", "\n"}) {
        TempDir dir;
        const std::string path = dir.file("U.pas");
        const std::string unit = withLineEnds("//a\n//\n// P\n//\n// Copyright (c) 2024 A\n",
                                              lineEnd) +
                                 largeBody(lineEnd) + "{ closed }" + std::string(lineEnd);
        writeBytes(path, unit);
        EditingState state = opened(path);
        // The unit had no change log, so this becomes its first line. Read without nesting, the
        // comment it opens ends only at the brace of "{ closed }" behind the large body, which
        // swallows the whole program.
        state.changeLog.setText("{ a note\r\n");
        EXPECT_EQ(saveFailure(state),
                  "Saving would change the code on line 6 (unit U;): nothing was written. Give"
                  " the unit a Copyright/ID block of five comment lines first.");
        EXPECT_EQ(readBytes(path), unit);
    }
}
