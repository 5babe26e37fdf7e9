/*
 * Runs the window model without controls and checks what it reports and what it writes. The
 * fixture gives a test its own temporary folder, a FakeView and a started model; the test scripts
 * the view's answers, calls model commands and compares status, title, editor text, recorded
 * messages or the bytes on disk. Questions and failures reach the view during a command, so
 * answers must be set before it and the recorded lists read after it. Those lists only grow, so a
 * test that repeats a command clears them or looks at the last element.
 */
#include "test_support.h"
#include "window_model.h"
#include "unit_path.h"
#include "window_texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using window_model::StatusKind;
using window_model::WindowModel;
using window_model::WindowView;

// A window without controls: the state is set directly, the dialogs answer as the test says
// and keep what they were shown.
class FakeView : public WindowView {
public:
    void takeControls(Taking) override {}
    void showState() override { ++showings; }
    void adoptEncodingOfReadUnit(const quill::EditingState &) override {}
    quill::ShortDateFormat userDateFormat() override
    {
        // The pattern has a two-digit year, which the model has to widen: with this format an
        // entry made on 5 March 2026 is expected in the unit as 05.03.2026, not 05.03.26.
        quill::ShortDateFormat format;
        format.pattern = "dd.MM.yy";
        format.separator = ".";
        return format;
    }
    void fillDayAndMonthNames(quill::ShortDateFormat &) override {}
    // Turns a std::exception thrown by the command into a recorded error and a false result, so a
    // test sees the failure as text. The optional beforeReport runs ahead of the recording, as it
    // would before a message box appears.
    bool runGuarded(const std::function<void()> &command,
                    const std::function<void()> &beforeReport) override
    {
        try {
            command();
            return true;
        } catch (const std::exception &error) {
            if (beforeReport)
                beforeReport();
            errors.push_back(error.what());
            return false;
        }
    }
    void modelChanged() override { ++changes; }
    std::optional<std::string> chooseUnitFile(const std::string &preset) override
    {
        presets.push_back(preset);
        return chosenUnit;
    }
    void showInformation(const std::string &text) override { informations.push_back(text); }
    void showError(const std::string &text) override { errors.push_back(text); }
    bool offerBlockInFront(const std::string &refusal) override
    {
        offers.push_back(refusal);
        return acceptBlockInFront;
    }
    UnsavedChanges askAboutUnsavedChanges(const std::string &unitName) override
    {
        askedAbout.push_back(unitName);
        return unsavedAnswer;
    }
    bool offerPutBack(const std::string &) override { return false; }

    // Left empty, it stands for a cancelled file dialog.
    std::optional<std::string> chosenUnit;
    bool acceptBlockInFront = true;
    UnsavedChanges unsavedAnswer = UnsavedChanges::cancel;
    std::vector<std::string> presets, informations, errors, offers, askedAbout;
    int showings = 0;
    int changes = 0;
};

class WindowModelTest : public ::testing::Test {
protected:
    // The model is started before the test body runs, with its ini path inside the test's own
    // folder instead of a place shared between runs.
    WindowModelTest() : model(view, [this] { return folder.file("Quillmark.ini"); })
    {
        model.startUp();
    }

    std::string unit(const std::string &name, const std::string &bytes)
    {
        const std::string path = folder.file(name);
        quill::test::writeBytes(path, bytes);
        return path;
    }

    // Formats the current local date, so expectations follow the day of the run instead of a fixed
    // date.
    static std::string today(const char *pattern)
    {
        quill::ShortDateFormat format;
        format.pattern = pattern;
        format.separator = ".";
        return quill::formatShortDate(format, quill::localToday());
    }

    // The order matters: members are built from the top and destroyed from the bottom, so the
    // folder and the view exist before the model that is given them, and outlive it.
    quill::test::TempDir folder;
    FakeView view;
    WindowModel model;
};

// Begins with the unit line, so a save has to put a block in front of it. The CRLF line ends
// belong to the bytes the tests compare.
const std::string blockLessUnit = "unit Foo;\r\n\r\ninterface\r\n\r\nimplementation\r\n\r\nend.\r\n";

TEST_F(WindowModelTest, TitleNamesTheUnitAndShowsAnUnsavedChange)
{
    EXPECT_EQ(model.title(), "Pascal Quillmark");
    EXPECT_FALSE(model.hasUnit());
    model.openUnit(unit("Foo.pas", blockLessUnit));
    // The template keeps Qt's [*] placeholder, which title() resolves itself: to nothing while the
    // unit is unchanged, to a plain * after markModified().
    EXPECT_EQ(model.titleTemplate(), "Foo.pas[*] - Pascal Quillmark");
    EXPECT_EQ(model.title(), "Foo.pas - Pascal Quillmark");
    model.markModified();
    EXPECT_EQ(model.title(), "Foo.pas* - Pascal Quillmark");
    EXPECT_TRUE(model.isModified());
}

TEST_F(WindowModelTest, FirstEntryOfABlockLessUnitIsSaved)
{
    const std::string path = unit("Foo.pas", blockLessUnit);
    model.openUnit(path);
    EXPECT_EQ(model.status().kind, StatusKind::opened);
    EXPECT_EQ(model.status().text, "Opened " + window_model::displayPath(path));

    model.state().year = "2026";
    model.state().company = "Acme Ltd";
    model.state().comment = "First entry";
    model.addComment();
    EXPECT_EQ(model.status().kind, StatusKind::entryAdded);
    EXPECT_EQ(model.status().text, "Creating your comment!");
    EXPECT_TRUE(model.isModified());

    ASSERT_TRUE(model.save());
    EXPECT_EQ(model.status().kind, StatusKind::saved);
    EXPECT_EQ(model.status().text, "Saving your Copyright/ID block comment");
    EXPECT_FALSE(model.isModified());
    EXPECT_TRUE(view.errors.empty());
    const std::string saved = quill::test::readBytes(path);
    // The user's two-digit year is widened: a change log is kept for decades.
    EXPECT_NE(saved.find("// " + today("dd.MM.yyyy") + " First entry\r\n"), std::string::npos)
        << saved;
    EXPECT_NE(saved.find("// Copyright (c) 2026 Acme Ltd\r\n"), std::string::npos) << saved;
    // Finding the original text in one piece shows that the block was added and the body left
    // alone. The rfind with position 0 below can match only at the start, so it checks that the
    // file begins with a line comment.
    EXPECT_NE(saved.find(blockLessUnit), std::string::npos);
    EXPECT_EQ(saved.rfind("//", 0), 0u);
}

TEST_F(WindowModelTest, CancelledOpenSaysSoAndOpensNothing)
{
    model.open();
    EXPECT_EQ(view.informations, std::vector<std::string>{"Open file was cancelled"});
    EXPECT_EQ(model.status().kind, StatusKind::nothingOpened);
    EXPECT_EQ(model.status().text, "Nothing was opened");
    EXPECT_FALSE(model.hasUnit());
}

TEST_F(WindowModelTest, UnreadableUnitLeavesTheOneOpenBefore)
{
    const std::string first = unit("Foo.pas", blockLessUnit);
    model.openUnit(first);
    model.openUnit(folder.file("Missing.pas"));
    EXPECT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(model.status().kind, StatusKind::nothingOpened);
    // The failed open must not clear or replace the path, or a later save would go to the wrong
    // unit.
    EXPECT_EQ(model.state().unitPath, first);
}

TEST_F(WindowModelTest, UnsavedChangeIsAskedAboutByTheUnitsName)
{
    struct Case {
        WindowView::UnsavedChanges answer;
        bool mayClose;
        StatusKind status;
    };
    const Case cases[] = {
        {WindowView::UnsavedChanges::cancel, false, StatusKind::changesKept},
        {WindowView::UnsavedChanges::discard, true, StatusKind::opened},
        {WindowView::UnsavedChanges::save, true, StatusKind::saved},
    };
    // The cancel round leaves the change pending when the next round calls openUnit. One recorded
    // name per round therefore also shows that openUnit itself does not ask; only mayClose does.
    for (const Case &c : cases) {
        view.askedAbout.clear();
        model.openUnit(unit("Bar.pas", blockLessUnit));
        model.markModified();
        view.unsavedAnswer = c.answer;
        EXPECT_EQ(model.mayClose(), c.mayClose);
        EXPECT_EQ(view.askedAbout, std::vector<std::string>{"Bar.pas"});
        // Discarding sets no status of its own, so the one from openUnit is still there; cancel
        // and save each replace it.
        EXPECT_EQ(model.status().kind, c.status);
    }
    EXPECT_EQ(model.status().text, "Saving your Copyright/ID block comment");
}

TEST_F(WindowModelTest, NoQuestionWithoutAnUnsavedChangeOfAUnit)
{
    // Fields typed before any unit was opened are no unit's changes.
    model.markModified();
    EXPECT_TRUE(model.mayClose());
    // Opening also drops the earlier modified mark, otherwise the next mayClose would ask about
    // Foo.pas.
    model.openUnit(unit("Foo.pas", blockLessUnit));
    EXPECT_TRUE(model.mayClose());
    EXPECT_TRUE(view.askedAbout.empty());
}

TEST_F(WindowModelTest, RecentUnitsNewestFirstAndGoneOnesTakenOff)
{
    const std::string first = unit("A.pas", blockLessUnit);
    const std::string second = unit("B.pas", blockLessUnit);
    model.openUnit(first);
    model.openUnit(second);
    // Opening A.pas again moves it to the front without a second entry: A, B, A gives the list A,
    // B.
    model.openUnit(first);
    const std::vector<std::string> expected{window_model::absoluteUnitPath(first),
                                            window_model::absoluteUnitPath(second)};
    EXPECT_EQ(model.recentUnits(), expected);

    std::filesystem::remove(window_model::pathOf(second));
    // Uses the path as the list holds it. The file is gone by now, so the model must report it and
    // remove that entry while A.pas stays.
    model.openRecent(expected[1]);
    EXPECT_EQ(view.errors, std::vector<std::string>{
                               window_model::displayPath(expected[1])
                               + " is no longer there; it was taken off the recent units."});
    EXPECT_EQ(model.status().kind, StatusKind::nothingOpened);
    EXPECT_EQ(model.recentUnits(), std::vector<std::string>{expected[0]});
}

TEST_F(WindowModelTest, RecentMenuTextKeepsAnAmpersandOfThePath)
{
    // The index counts from 0 and the shown number from 1. A single & marks the shortcut key in a
    // menu text, so an & in the path is doubled to be shown as itself.
    EXPECT_EQ(WindowModel::recentMenuText(0, "/units/R&D.pas"),
              "&1 " + window_model::displayPath("/units/R&&D.pas"));
    EXPECT_EQ(WindowModel::recentMenuText(7, "/u.pas"),
              "&8 " + window_model::displayPath("/u.pas"));
}

TEST_F(WindowModelTest, SaveOfAForeignHeadOffersABlockInFront)
{
    const std::string header = "{\r\n  Copyright (c) 1999 by somebody\r\n}\r\nunit Foo;\r\nend.\r\n";
    // Declining comes first and must leave the bytes as they were, with save() returning false.
    // Accepting then writes a block ahead of the old head, which stays whole behind it.
    for (const bool accept : {false, true}) {
        const std::string path = unit("Foreign.pas", header);
        model.openUnit(path);
        EXPECT_EQ(model.status().kind, StatusKind::foreignHead);
        view.acceptBlockInFront = accept;
        view.offers.clear();
        EXPECT_EQ(model.save(), accept);
        EXPECT_EQ(view.offers.size(), 1u);
        const std::string saved = quill::test::readBytes(path);
        if (accept) {
            EXPECT_EQ(saved.rfind("//", 0), 0u) << saved;
            EXPECT_NE(saved.find(header), std::string::npos);
        } else {
            EXPECT_EQ(saved, header);
            EXPECT_EQ(model.status().text, "Nothing was written");
        }
    }
}

TEST_F(WindowModelTest, DeletedUnitIsNamedWhenItsSaveFails)
{
    const std::string path = unit("Gone.pas", blockLessUnit);
    model.openUnit(path);
    // Removed behind the model's back: save() has to notice the missing file and must not create
    // it anew from what it holds in memory.
    std::filesystem::remove(window_model::pathOf(path));
    EXPECT_FALSE(model.save());
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0], window_model::displayPath(path)
                                  + " is no longer there: it was deleted or moved since it was "
                                    "opened. Nothing was written.");
    EXPECT_EQ(model.status().kind, StatusKind::nothingWritten);
}

TEST_F(WindowModelTest, TextsComeThroughTheTranslator)
{
    window_model::setTranslator([](const char *, const char *source) {
        return std::string(source) == "Nothing was opened" ? "Nichts wurde geöffnet"
                                                           : std::string(source);
    });
    model.open();
    // The translator is set for the whole process, so it is reset before the checks; a failing one
    // cannot leave it in place for later tests. The status is still German afterwards because its
    // text was translated when it was set.
    window_model::setTranslator({});
    EXPECT_EQ(model.status().text, "Nichts wurde geöffnet");
    EXPECT_EQ(model.aboutTexts("1.2.3").version, "Version 1.2.3");
}

}  // namespace

// After a save the editor shows the whole saved unit: edits of its change log are kept by the
// next save, an edit of its body is refused, and a command that stops leaves the editor's
// text as it is; an entry or an open shows the change log alone again.
TEST_F(WindowModelTest, TheEditorShowsTheSavedUnitUntilAnEntryOrAnOpen)
{
    const std::string rule = "//" + std::string(78, '*');
    const std::string block = rule + "\r\n//\r\n// Demo\r\n//\r\n// Copyright (c) 2024 Acme\r\n"
                              "//\r\n// 01/02/2024 first\r\n" + rule + "\r\n";
    const std::string path = unit("Demo.pas", block + blockLessUnit);

    model.openUnit(path);
    EXPECT_FALSE(model.savedUnitView());
    EXPECT_EQ(model.editorText(), "//\r\n// 01/02/2024 first\r\n" + rule + "\r\n");

    ASSERT_TRUE(model.save());
    ASSERT_TRUE(model.savedUnitView());
    EXPECT_EQ(model.editorText(), block + blockLessUnit);

    // The body edited in the editor: refused, nothing written, the editor's text kept.
    std::string edited = model.editorText();
    // The only "end." lies in the body, so this edit touches nothing of the block.
    edited.replace(edited.find("end."), 4, "{ edited } end.");
    model.takeEditorText(edited);
    EXPECT_FALSE(model.save());
    ASSERT_FALSE(view.errors.empty());
    EXPECT_EQ(view.errors.back(),
              "The unit's text was changed in the editor from line 9 on, where its body "
              "starts; the body is saved as it stands in the file, so nothing was written. "
              "Undo that change, or open the unit again.");
    EXPECT_EQ(quill::test::readBytes(path), block + blockLessUnit);
    EXPECT_EQ(model.editorText(), edited);

    // A change-log line reworded there is saved.
    std::string reworded = block + blockLessUnit;
    reworded.replace(reworded.find("first"), 5, "first, reworded");
    // Built from the original text, so it also undoes the refused body edit; otherwise this save
    // would be refused as well.
    model.takeEditorText(reworded);
    ASSERT_TRUE(model.save());
    EXPECT_EQ(quill::test::readBytes(path), reworded);
    EXPECT_EQ(model.editorText(), reworded);

    // A unit that cannot be opened leaves the saved unit shown.
    model.openUnit(folder.file("missing.pas"));
    EXPECT_TRUE(model.savedUnitView());
    EXPECT_EQ(model.editorText(), reworded);

    // An entry goes into the change log taken back from the view, which the editor then shows.
    model.state().comment = "second";
    model.addComment();
    EXPECT_FALSE(model.savedUnitView());
    EXPECT_EQ(model.editorText().find("unit Foo;"), std::string::npos);
    // The new entry must stand directly above the older one. The search starts after the date,
    // which the check at the end of the test covers.
    EXPECT_NE(model.editorText().find(" second\r\n// 01/02/2024 first, reworded\r\n"),
              std::string::npos)
        << model.editorText();

    ASSERT_TRUE(model.save());
    EXPECT_TRUE(model.savedUnitView());
    model.openUnit(path);
    EXPECT_FALSE(model.savedUnitView());
    // This text is read back from the file, so it proves that both the reworded line and the new
    // entry were saved, newest first.
    EXPECT_EQ(model.editorText(), "//\r\n// " + today("dd.MM.yyyy")
                                      + " second\r\n// 01/02/2024 first, reworded\r\n" + rule
                                      + "\r\n");
}
