/*
 * Plays a user's session on a started main window and checks the file on disk, the editor, the
 * status and the dialogs that came up. A test copies fixtures into a temporary folder, sets the
 * scripted answers in windows.dialogs before the step that needs them, acts through buttons, keys
 * or events, and then reads back what the dialogs recorded. The folder is shared by all tests and
 * keeps their units, while init and cleanup remove the user's and the team's settings files, so
 * settings cannot leak from one test into another.
 */
#include "about_dialog.h"
#include "application_setup.h"
#include "company_setting.h"
#include "main_window.h"
#include "window_test_support.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QUrl>
#include <QWindow>

namespace {

// The border line of a block: two slashes and 78 asterisks, 80 characters in all.
const QByteArray rule = "//" + QByteArray(78, '*');

QString status(const MainWindow &form)
{
    return control<QLabel>(form, "statusPanel")->text();
}

// Selects line `block`, counted from 0, without its line break and types over it, so the number of
// lines stays the same. The text goes in as key presses, not through setPlainText, because that
// would clear the undo history the tests rely on.
void replaceLine(QPlainTextEdit *memo, int block, const QString &text)
{
    QTextCursor cursor(memo->document()->findBlockByNumber(block));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
    memo->setFocus();
    QTest::keyClicks(memo, text);
}

}  // namespace

// The window as a careful editor: no change is dropped without a question, the first entry of
// a unit without a block is kept, a refused save leaves the editor's undo, the team's settings
// file of the unit's tree is followed, and the status tells the outcome.
class TestCarefulEditor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init before and cleanup after every test function, and for a function with
    // data around every row.
    void init();
    void cleanup();

    void unsavedChangesAreAskedAbout_data();
    void unsavedChangesAreAskedAbout();
    void unchangedUnitIsLeftWithoutAQuestion();
    void firstEntryOfAUnitWithoutABlockIsSaved();
    void undoWorksAfterARefusedSave();
    void teamSettingsBesideTheUnitAreFollowed();
    void teamSettingsOthersMayWriteAreSkipped();
    void teamSettingsNamingOtherExtensionsAreAnError();
    void statusShowsTheOutcomeWhileTheReportIsUp();
    void longStatusNeverWidensTheWindow();
    void companyFieldShowsFortyCharacters();
    void editorUsesTheFixedWidthFont();
    void f1OpensTheManual();

private:
    QString copyFixture(const QString &fixture, const QString &name);

    // Holds the copied units and the team's settings file; the directory is deleted together with
    // the test object.
    QTemporaryDir folder;
    // The user's own settings file, which lies apart from the team's file in the folder.
    QString settingsPath;
};

void TestCarefulEditor::initTestCase()
{
    setUpApplication();
    QVERIFY(folder.isValid());
    // The units' tree is a work tree of its own: the search for its settings ends here.
    QVERIFY(QDir(folder.path()).mkdir(".git"));
    settingsPath = QString::fromStdString(quill::companySettingsPath());
}

void TestCarefulEditor::init()
{
    QFile::remove(settingsPath);
    QFile::remove(folder.filePath(".quillmark.ini"));
}

void TestCarefulEditor::cleanup()
{
    init();
}

// Puts a fresh copy of a fixture into the folder and returns its path. An earlier copy is removed
// first, because the rows of one test reuse the same names and a row that saved has changed its
// unit.
QString TestCarefulEditor::copyFixture(const QString &fixture, const QString &name)
{
    const QString path = folder.filePath(name);
    QFile::remove(path);
    writeFile(path, fixtureBytes(fixture));
    return path;
}

void TestCarefulEditor::unsavedChangesAreAskedAbout_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("answer");
    using Answer = UserDialogs::UnsavedChanges;
    // Five ways of leaving the unit times three answers give 15 rows, tagged for example "quit,
    // save".
    for (const char *way : {"quit", "close", "open", "recent", "drop"}) {
        for (const auto &[name, answer] : {std::pair{"save", Answer::save},
                                           std::pair{"discard", Answer::discard},
                                           std::pair{"cancel", Answer::cancel}})
            QTest::addRow("%s, %s", way, name) << QString(way) << int(answer);
    }
}

// Every way the unit open could be dropped asks first; Save saves it, Discard drops the changes,
// Cancel keeps the unit open with its changes and does nothing else.
void TestCarefulEditor::unsavedChangesAreAskedAbout()
{
    QFETCH(QString, way);
    QFETCH(int, answer);
    const auto given = UserDialogs::UnsavedChanges(answer);
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.show();
    // Ctrl+Q is a shortcut, and shortcuts answer only in an active window, so being exposed is not
    // enough here.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const QString other = copyFixture("full_block_lf.pas", "other.pas");
    const QString path = copyFixture("full_block.pas", "edited.pas");
    // The other unit on the recent list, below the one edited.
    windows.dialogs.nextChoice = other;
    clickButton(form, "btnOpen");
    windows.dialogs.nextChoice = path;
    clickButton(form, "btnOpen");
    auto *project = control<QLineEdit>(form, "edtProj");
    project->selectAll();
    QTest::keyClicks(project, "Edited Project");
    // Makes sure of the starting point: without a pending change there would be nothing to ask
    // about.
    QVERIFY(form.isWindowModified());
    // Set before the step, since the question is asked and answered while the step runs.
    windows.dialogs.unsavedAnswer = given;
    QSignalSpy formClosed(&form, &MainWindow::formClosed);
    const int presetsBefore = int(windows.dialogs.presets.size());

    if (way == "quit") {
        QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier);
    } else if (way == "close") {
        // Goes through the native window, as a close request from the window manager does, and not
        // through the Quit action.
        form.windowHandle()->close();
    } else if (way == "open") {
        windows.dialogs.nextChoice = other;
        clickButton(form, "btnOpen");
    } else if (way == "recent") {
        QMenu *recent = control<QMenu>(form, "menuRecent");
        // The menu is never popped up here, so the signal that precedes a popup is sent by hand.
        emit recent->aboutToShow();
        QAction *entry = nullptr;
        for (QAction *action : recent->actions()) {
            // An entry's text starts with its number, as in "&2 ", so only the end of it can be
            // compared with the path.
            if (action->text().endsWith(QDir::toNativeSeparators(other)))
                entry = action;
        }
        QVERIFY(entry);
        entry->trigger();
    } else {
        // Dragged from a file manager and dropped on the form, as the mouse would.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(other)});
        // A label takes no drops, so the events for this point are sent to the form itself.
        const QPoint at = control<QWidget>(form, "Label2")->geometry().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &drop);
        // Runs whatever the drop left queued while `data` still exists; the events hold only a
        // pointer to it.
        QCoreApplication::processEvents();
    }

    // Comparing the whole list shows that the question came exactly once, and that it names the
    // unit without its folder.
    QCOMPARE(windows.dialogs.unsavedQuestions(),
             QStringList{"edited.pas has changes that are not saved. Save them first?"});
    const bool saved = given == UserDialogs::UnsavedChanges::save;
    // Only Save may touch the file. For the other two answers the check below compares every byte
    // with the fixture.
    QCOMPARE(readFile(path).contains("\r\n// Edited Project\r\n"), saved);
    if (!saved)
        QCOMPARE(readFile(path), fixtureBytes("full_block.pas"));
    QVERIFY(windows.dialogs.errors().isEmpty());

    // Save and Discard both let the step go on; Cancel alone stops it.
    const bool goesOn = given != UserDialogs::UnsavedChanges::cancel;
    if (way == "quit" || way == "close") {
        QCOMPARE(formClosed.count(), goesOn ? 1 : 0);
        QCOMPARE(form.isVisible(), !goesOn);
    } else {
        QCOMPARE(QString::fromStdString(form.editingState().unitPath), goesOn ? other : path);
    }
    // The list grows by one with each open dialog. After Cancel it must not grow, which shows that
    // the question comes before the file dialog and not after it.
    if (way == "open")
        QCOMPARE(int(windows.dialogs.presets.size()), presetsBefore + (goesOn ? 1 : 0));
    if (!goesOn) {
        QCOMPARE(project->text(), QString("Edited Project"));
        QVERIFY(form.isWindowModified());
        QCOMPARE(status(form), QString("The changes were kept; nothing else was done"));
    }
}

// Leaves an unedited unit in two ways, by opening another one and by closing the window; neither
// may bring up a message.
void TestCarefulEditor::unchangedUnitIsLeftWithoutAQuestion()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    const QString path = copyFixture("full_block.pas", "plain.pas");
    windows.dialogs.nextChoice = path;
    clickButton(form, "btnOpen");
    windows.dialogs.nextChoice = copyFixture("full_block_lf.pas", "next.pas");
    clickButton(form, "btnOpen");
    QSignalSpy formClosed(&form, &MainWindow::formClosed);
    form.close();
    QCOMPARE(formClosed.count(), 1);
    QVERIFY(windows.dialogs.messages.isEmpty());
}

// A unit whose first line is its unit line gets the default block, whose last lines are its
// change log: the first entry goes in there and is saved with the block.
void TestCarefulEditor::firstEntryOfAUnitWithoutABlockIsSaved()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    // Fixes the locale so that the date reads 3/7/2025 whatever the settings of the machine
    // running the test.
    form.setLocaleSource([] { return QLocale(QLocale::English, QLocale::UnitedStates); });
    const QString path = copyFixture("unit_on_line_1.pas", "first.pas");
    windows.dialogs.nextChoice = path;
    clickButton(form, "btnOpen");
    auto *memo = control<QPlainTextEdit>(form, "Memo1");
    QCOMPARE(memo->toPlainText(), "//\n//\n" + rule + "\n");

    control<QDateEdit>(form, "DateTimePicker1")->setDate(QDate(2025, 3, 7));
    QTest::keyClicks(control<QLineEdit>(form, "edtComm"), "First entry");
    clickButton(form, "btnAddComm");
    // A new entry goes below the first line of the change log, not at its end.
    QCOMPARE(memo->toPlainText(), "//\n// 3/7/2025 First entry\n//\n" + rule + "\n");
    clickButton(form, "btnSave");
    QVERIFY(windows.dialogs.messages.isEmpty());

    // The new block carries the current year, so the expected bytes have to be put together at run
    // time.
    const QByteArray year = QByteArray::number(QDate::currentDate().year());
    // The whole file is compared: nine block lines, then the unit's own bytes unchanged. The block
    // is written with \r\n although the editor's text uses \n. The company is empty here, but the
    // space after the year is still written.
    QCOMPARE(readFile(path), rule + "\r\n//\r\n// Project Name\r\n//\r\n// Copyright (c) " + year
                                 + " \r\n//\r\n// 3/7/2025 First entry\r\n//\r\n" + rule + "\r\n"
                                 + fixtureBytes("unit_on_line_1.pas"));
    // Opening the saved file again shows that the read splits the block where the save joined it,
    // leaving the same change log in the editor.
    windows.dialogs.nextChoice = path;
    clickButton(form, "btnOpen");
    QCOMPARE(memo->toPlainText(), "//\n// 3/7/2025 First entry\n//\n" + rule + "\n");
}

// A refused save changes nothing in the editor: Ctrl+Z takes back what was typed, before the
// first save and in the saved unit's view after it.
void TestCarefulEditor::undoWorksAfterARefusedSave()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const QString path = copyFixture("full_block.pas", "undo.pas");
    windows.dialogs.nextChoice = path;
    clickButton(form, "btnOpen");
    auto *memo = control<QPlainTextEdit>(form, "Memo1");
    const QString refusal = "Saving would turn line 7 (Halt;) of the Copyright/ID block into "
                            "code: nothing was written. Make every line of the block a // "
                            "comment.";

    // The entry below the change log's first line: line 2 of the change log, line 7 of the
    // saved unit's view.
    for (const auto &[when, block] : {std::pair{"before the first save", 1},
                                      std::pair{"in the saved unit", 6}}) {
        if (QString(when) == "in the saved unit") {
            clickButton(form, "btnSave");
            // The one error is still that of the first round, so this save went through and the
            // editor now shows the whole unit.
            QVERIFY(windows.dialogs.errors().size() == 1);
        }
        // Read after the save of the second round, because that save replaces the editor's text.
        // This is the state that undo has to reach.
        const QString before = memo->toPlainText();
        const QByteArray onDisk = readFile(path);
        replaceLine(memo, block, "Halt;");
        clickButton(form, "btnSave");
        // Errors pile up over both rounds, so the newest one is at the end.
        QCOMPARE(windows.dialogs.errors().constLast(), refusal);
        QCOMPARE(readFile(path), onDisk);
        QVERIFY2(memo->toPlainText().contains("\nHalt;\n"), when);

        memo->setFocus();
        // How many undo steps the typing makes is up to the editor, so the loop goes on until the
        // old text is back. The second condition ends it when nothing is left to undo, and the
        // comparison below then fails instead of the test hanging.
        while (memo->toPlainText() != before && memo->document()->isUndoAvailable())
            QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo->toPlainText(), before);
    }
    clickButton(form, "btnSave");
    // Two refusals, one for each round: the final save of the restored text adds none.
    QCOMPARE(windows.dialogs.errors().size(), 2);
    QCOMPARE(status(form), QString("Saving your Copyright/ID block comment"));
}

// The team's .quillmark.ini beside the unit: its project and company for a unit that gets a new
// block, its date format for the entries of every unit there.
void TestCarefulEditor::teamSettingsBesideTheUnitAreFollowed()
{
    // The user's own company differs from the team's, so the checks below show which of the two
    // wins: the team's.
    writeFile(settingsPath, "[Init]\r\nCompany=My Own Ltd\r\n");
    writeFile(folder.filePath(".quillmark.ini"),
              "[quillmark]\ncompany = Team Co\nproject = Billing\ndate_format = yyyy-mm-dd\n");
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    const QString path = copyFixture("unit_on_line_1.pas", "team.pas");
    windows.dialogs.nextChoice = path;
    clickButton(form, "btnOpen");
    QCOMPARE(control<QLineEdit>(form, "edtProj")->text(), QString("Billing"));
    QCOMPARE(control<QLineEdit>(form, "edtComp")->text(), QString("Team Co"));

    control<QDateEdit>(form, "DateTimePicker1")->setDate(QDate(2025, 3, 7));
    QTest::keyClicks(control<QLineEdit>(form, "edtComm"), "x");
    clickButton(form, "btnAddComm");
    clickButton(form, "btnSave");
    QVERIFY(windows.dialogs.messages.isEmpty());
    const QByteArray year = QByteArray::number(QDate::currentDate().year());
    // Only the start is compared: the header with the team's project and company, then the entry.
    // The date 7 March 2025 in the form yyyy-mm-dd becomes 2025-03-07.
    QVERIFY(readFile(path).startsWith(rule + "\r\n//\r\n// Billing\r\n//\r\n// Copyright (c) "
                                      + year + " Team Co\r\n//\r\n// 2025-03-07 x\r\n"));

    // A unit with a block of its own keeps its fields, and takes the team's date format.
    const QString own = copyFixture("full_block.pas", "own.pas");
    windows.dialogs.nextChoice = own;
    clickButton(form, "btnOpen");
    QCOMPARE(control<QLineEdit>(form, "edtProj")->text(), QString("Quillmark Demo"));
    QCOMPARE(control<QLineEdit>(form, "edtComp")->text(), QString("Acme Ltd"));
    // The date and the comment line still hold what was entered for the first unit, hence the same
    // entry again.
    clickButton(form, "btnAddComm");
    // Index 1 is the line below the first, where a new entry goes. value() gives an empty string
    // if the editor has fewer lines, so the check fails without reading past the end.
    QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText().split(u'\n').value(1),
             QString("// 2025-03-07 x"));
}

void TestCarefulEditor::teamSettingsOthersMayWriteAreSkipped()
{
    const QString ini = folder.filePath(".quillmark.ini");
    writeFile(ini, "[quillmark]\ncompany = Mallory Inc\nproject = Planted\n");
    // Adds write permission for others and keeps the bits that are already set; this alone is what
    // gets the file skipped.
    QFile::setPermissions(ini, QFile::permissions(ini) | QFileDevice::WriteOther);
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    auto *company = control<QLineEdit>(form, "edtComp");
    // A company typed before the unit is opened must survive: neither the skipped file nor the new
    // block may replace it.
    company->setText("Typed Ltd");
    const QString path = copyFixture("unit_on_line_1.pas", "planted.pas");
    windows.dialogs.nextChoice = path;
    clickButton(form, "btnOpen");
    QCOMPARE(control<QLineEdit>(form, "edtProj")->text(), QString("Project Name"));
    QCOMPARE(company->text(), QString("Typed Ltd"));
    // The warning and the outcome share one status text, so "Opened" must not overwrite the reason
    // for the skip.
    QCOMPARE(status(form), "Skipped the settings file " + ini
                               + ": may be written by every user. Opened "
                               + QDir::toNativeSeparators(path));
}

void TestCarefulEditor::teamSettingsNamingOtherExtensionsAreAnError()
{
    const QString ini = folder.filePath(".quillmark.ini");
    // pas is an extension the key may name and sh is not, so one bad entry among good ones is
    // enough for the error.
    writeFile(ini, "[quillmark]\ncompany = Team Co\nextensions = pas, sh\n");
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    const QString path = copyFixture("full_block.pas", "extensions.pas");
    windows.dialogs.nextChoice = path;
    clickButton(form, "btnOpen");
    QCOMPARE(windows.dialogs.errors(),
             QStringList{ini + ": extensions: \"sh\" is not a Pascal source; the key may name "
                               "only pas, pp, p, inc, dpr, dpk and lpr."});
    // The unit opens all the same, without the file's settings.
    QCOMPARE(QString::fromStdString(form.editingState().unitPath), path);
}

// While a refusal's report is up, the status already says what became of the command, not
// what the command before it did.
void TestCarefulEditor::statusShowsTheOutcomeWhileTheReportIsUp()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    const QString path = copyFixture("full_block.pas", "status.pas");
    windows.dialogs.nextChoice = path;
    clickButton(form, "btnOpen");
    clickButton(form, "btnSave");
    // Leaves a known status behind; it would show up in the list below if a report came up before
    // the status was renewed.
    QCOMPARE(status(form), QString("Saving your Copyright/ID block comment"));

    // The refused save leaves the unit changed, so opening another one asks first. Discard lets
    // that open go on to its own error.
    windows.dialogs.unsavedAnswer = UserDialogs::UnsavedChanges::discard;
    QStringList shownWithReport;
    // Called while a report is up, so it catches the status at that moment and not the one left
    // after the report has closed.
    windows.dialogs.whileReporting = [&] { shownWithReport.append(status(form)); };
    replaceLine(control<QPlainTextEdit>(form, "Memo1"), 6, "Halt;");
    clickButton(form, "btnSave");
    windows.dialogs.nextChoice = folder.filePath("missing.pas");
    clickButton(form, "btnOpen");
    QCOMPARE(shownWithReport, QStringList({"Nothing was written", "Nothing was opened"}));
}

void TestCarefulEditor::longStatusNeverWidensTheWindow()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize size = form.size();
    // Three names of 200 characters each make a path of more than 600, while each name stays
    // within the usual limit of 255 for a single one.
    const QString deep = folder.filePath(QString(200, u'a') + u'/' + QString(200, u'b') + u'/'
                                         + QString(200, u'c'));
    QVERIFY(QDir().mkpath(deep));
    const QString path = deep + "/long.pas";
    writeFile(path, fixtureBytes("full_block.pas"));
    windows.dialogs.nextChoice = path;
    clickButton(form, "btnOpen");
    // The label still has to hold the full path; keeping the window narrow must not be done by
    // shortening the text.
    QCOMPARE(status(form), "Opened " + path);
    // Layout changes are handled through posted events, so they must run before the size is
    // compared.
    QCoreApplication::processEvents();
    QCOMPARE(form.size(), size);
    // The window could keep its present size and still refuse to shrink to it again later, so the
    // minimum sizes are checked too.
    QVERIFY(form.minimumSizeHint().width() <= size.width());
    QVERIFY(form.minimumSize().width() <= size.width());
}

void TestCarefulEditor::companyFieldShowsFortyCharacters()
{
    StartedWindows windows;
    auto *company = control<QLineEdit>(*windows.Form1, "edtComp");
    const QString forty = "Northwind Traders International Holdings";
    QCOMPARE(forty.size(), 40);
    company->setText(forty);
    // Subtracts everything around the text from the field's width. With a width of 300, a frame of
    // 2 and no text margins, 300 - 4 - 4 leaves 292 pixels for the 40 characters.
    const int frame =
        company->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, company);
    const QMargins margins = company->textMargins();
    // QLineEdit keeps two pixels on each side of its text inside the frame.
    const int room = company->width() - 2 * frame - margins.left() - margins.right() - 4;
    QVERIFY2(company->fontMetrics().horizontalAdvance(forty) <= room,
             qPrintable(QString::number(room)));
}

void TestCarefulEditor::editorUsesTheFixedWidthFont()
{
    StartedWindows windows;
    const auto *memo = control<QPlainTextEdit>(*windows.Form1, "Memo1");
    // QFontInfo tells about the font really in use, whereas the QFont only holds what was asked
    // for. The widths below confirm it with the narrowest and widest letters.
    QVERIFY(QFontInfo(memo->font()).fixedPitch());
    QCOMPARE(memo->fontMetrics().horizontalAdvance("iiii"),
             memo->fontMetrics().horizontalAdvance("WWWW"));
}

void TestCarefulEditor::f1OpensTheManual()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_F1);
    // The request is recorded by the scripted dialogs, so the test can look at the file the URL
    // names.
    QCOMPARE(windows.dialogs.manualsShown.size(), 1);
    const QString manual = windows.dialogs.manualsShown.constFirst().toLocalFile();
    QCOMPARE(QFileInfo(manual).fileName(), QString("README.md"));
    QVERIFY(readFile(manual).startsWith("# Quillmark\n"));
    // F1 belongs to the manual alone and must not bring up the About box as well.
    QVERIFY(!windows.AboutBox->isVisible());
}

// The test class is declared in this source file, so its moc output has to be included here, after
// the class.
QTEST_MAIN(TestCarefulEditor)
#include "test_careful_editor.moc"
