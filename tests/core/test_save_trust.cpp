// Saves that must not damage a unit: what the user types into the fields, edits made by other
// programs, and the unit's own line ends.
#include "changelog_entry.h"
#include "editing_state.h"
#include "quill_error.h"
#include "test_support.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <gtest/gtest.h>

using namespace quill;
using quill::test::readBytes;
using quill::test::TempDir;
using quill::test::writeBytes;

namespace {

const std::string rule = "//" + std::string(78, '*');
const std::string fullBlock = rule + "\r\n//\r\n// Demo\r\n//\r\n// Copyright (c) 2024 Acme Ltd\r\n"
                              "//\r\n// 01/02/2024 first entry\r\n"
                              "unit Demo;\r\n\r\ninterface\r\n\r\nimplementation\r\n\r\nend.\r\n";

std::string saveFailure(EditingState &state)
{
    try {
        saveUnitFile(state);
        return "";
    } catch (const QuillError &error) {
        return error.what();
    }
}

EditingState opened(const std::string &path)
{
    EditingState state;
    openUnit(state, path);
    return state;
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
        state.edtProj = c.project;
        state.edtComp = c.company;
        ASSERT_EQ(saveFailure(state), "") << c.project << " / " << c.company;

        // Opened afresh, the unit shows what was saved and saves again to the same bytes.
        const std::string first = readBytes(path);
        EditingState again = opened(path);
        EXPECT_EQ(again.edtProj, c.project);
        EXPECT_EQ(again.edtComp, c.company);
        EXPECT_EQ(again.Memo1.text(), "//\r\n// 01/02/2024 first entry\r\n");
        ASSERT_EQ(saveFailure(again), "") << c.project << " / " << c.company;
        EXPECT_EQ(readBytes(path), first);
        // A second save from the same window takes the change log back out the same way.
        ASSERT_EQ(saveFailure(again), "");
        EXPECT_EQ(readBytes(path), first);
    }
}

TEST(OwnHeadLines, OtherLinesStillEndTheBlock)
{
    const struct {
        const char *name;
        std::string text;
        std::size_t headLines;
        std::string changeLog;
    } cases[] = {
        // Only the tool's own forms of lines 3 and 5 are skipped.
        {"a change-log entry about a community", rule + "\r\n//\r\n// P\r\n//\r\n// Copyright (c) 2024 A\r\n"
         "// the community asked\r\nunit X;\r\n", 5, ""},
        {"line 3 in another form", rule + "\r\n//\r\n//Unity\r\n//\r\n// Copyright (c) 2024 A\r\n"
         "unit X;\r\n", 2, ""},
        {"line 4 mentions units", rule + "\r\n//\r\n// P\r\n// units\r\n// Copyright (c) 2024 A\r\n"
         "unit X;\r\n", 3, ""},
        {"line 5 in another form", rule + "\r\n//\r\n// P\r\n//\r\n// (c) 2024 United\r\n"
         "unit X;\r\n", 4, ""},
    };
    for (const auto &c : cases) {
        TempDir dir;
        const std::string path = dir.file("X.pas");
        writeBytes(path, c.text);
        const EditingState state = opened(path);
        EXPECT_EQ(state.HeaderLines.count(), c.headLines) << c.name;
        EXPECT_EQ(state.Memo1.text(), c.changeLog) << c.name;
    }
}

TEST(OneLineFields, ALineBreakIsSavedAsTheBlankTheFieldShows)
{
    TempDir dir;
    const std::string path = dir.file("Demo.pas");
    writeBytes(path, fullBlock);
    EditingState state = opened(path);
    state.edtProj = "Demo\nEvil := 1;";
    state.edtYear = "2024\r";
    state.edtComp = "Acme Ltd\r\nEvil Corp";
    state.edtComm = "fixed\nbegin halt; end;";
    state.DateTimePicker1 = std::chrono::year{2025} / 3 / 7;
    addChangeLogEntry(state, ShortDateFormat{"yyyy-mm-dd", "-"});
    ASSERT_EQ(saveFailure(state), "");

    const std::string saved = readBytes(path);
    EXPECT_EQ(saved.substr(0, saved.find("unit Demo;")),
              rule + "\r\n//\r\n// Demo Evil := 1;\r\n//\r\n"
                     "// Copyright (c) 2024  Acme Ltd  Evil Corp\r\n//\r\n"
                     "// 2025-03-07 fixed begin halt; end;\r\n// 01/02/2024 first entry\r\n");
    // The fields show what was saved.
    EXPECT_EQ(state.edtComp, "Acme Ltd  Evil Corp");
    EXPECT_EQ(state.edtComm, "fixed begin halt; end;");
}

TEST(EditsElsewhere, AChangedBlockOnDiskIsNeverWrittenOver)
{
    const struct {
        const char *name;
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
        state.Memo1.insert(1, "// 05/06/2024 mine");
        const std::string edited = c.edit(fullBlock);
        writeBytes(path, edited);

        const std::string failure = saveFailure(state);
        if (c.refused) {
            EXPECT_EQ(failure, "The Copyright/ID block of " + path
                                   + " was changed by another program since it was opened."
                                     " Open it again.")
                << c.name;
            EXPECT_EQ(readBytes(path), edited) << c.name;
            EXPECT_EQ(state.Memo1.text(), "//\r\n// 05/06/2024 mine\r\n// 01/02/2024 first entry\r\n")
                << c.name << ": the refused save leaves the editor as it was";
        } else {
            EXPECT_EQ(failure, "") << c.name;
            const std::string saved = readBytes(path);
            EXPECT_NE(saved.find("// 05/06/2024 mine"), std::string::npos) << c.name;
            if (edited.find("procedure P;") != std::string::npos) {
                EXPECT_NE(saved.find("procedure P;"), std::string::npos) << c.name;
            }
        }
    }
}

TEST(EditsElsewhere, ASecondSaveComparesWithWhatTheFirstWrote)
{
    TempDir dir;
    const std::string path = dir.file("Demo.pas");
    writeBytes(path, fullBlock);
    EditingState state = opened(path);
    state.edtComp = "Acme GmbH";
    ASSERT_EQ(saveFailure(state), "");
    ASSERT_EQ(saveFailure(state), "") << "our own save is no edit made elsewhere";

    std::string text = readBytes(path);
    text.insert(text.find("// 01/02"), "// 07/08/2024 added elsewhere\r\n");
    writeBytes(path, text);
    EXPECT_NE(saveFailure(state), "");
    EXPECT_EQ(readBytes(path), text);
}

}  // namespace
