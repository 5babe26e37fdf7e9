/*
 * Drives the main window with clicks and typed keys, then checks the widgets, the messages the
 * dialogs recorded and the bytes left on disk. The tests build their own StartedWindows, whose
 * dialogs object plays the user: a test sets the next answer, triggers a command and reads back
 * what was asked or reported. Units start as fixture bytes, go into one temporary folder shared by
 * the whole run, are opened through the window and are compared with the expected bytes after a
 * save. The settings file that remembers the company is the other shared state, so it is removed
 * before and after every test. A test with a _data partner runs once for each row of it.
 */
#include "about_dialog.h"
#include "application_setup.h"
#include "company_setting.h"
#include "main_window.h"
#include "platform.h"
#include "save_journal.h"
#include "window_test_support.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QWindow>

#include <sys/stat.h>

namespace {

// The line that frames the block: 2 slashes and 78 asterisks make 80 characters. It is plain
// ASCII, so the same constant serves in comparisons with file bytes and in texts joined to a
// QString.
const QByteArray rule = "//" + QByteArray(78, '*');

// Reads up to the terminating zero of a UTF-16 literal, so accents and Chinese characters in
// expected texts do not depend on how a narrow literal is decoded.
QString u16(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Builds the expected content of a saved unit. The last line gets its CRLF too, so {"a", "b"}
// gives "a\r\nb\r\n" and an empty list gives no bytes.
QByteArray crlfLines(const QByteArrayList &lines)
{
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + "\r\n";
    return bytes;
}

}  // namespace

// The main window driven through its own widgets, offscreen: start-up, the three commands,
// the error report, closing, and units in more than one encoding.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formIsLaidOutAsDesigned_data();
    void formIsLaidOutAsDesigned();
    void menuHasFileAndAbout();
    void tabOrderStartsInProjectName();
    void labelsAreBuddiesOfTheirFields();
    void controlsHaveAccessibleNames_data();
    void controlsHaveAccessibleNames();
    void memoWrapsOnScreenOnly();
    void startUpShowsTheStoredCompany();
    void startUpWithoutSettingsLeavesCompanyEmpty();
    void growingWindowGrowsTheEditors();

    void openFillsTheForm();
    void openOffersTheLastChosenFile();
    void cancelledOpenChangesNothing();
    void openedFileThatVanishedIsReported();
    void filesThatAreNoUnitsAreNotOpened();
    void openAsksToPutBackAStoppedSave();
    void addCommentPutsEntryBelowFirstLine();
    void addCommentOnEmptyEditorOnlySetsStatus();
    void addCommentRefusesAnEntryHoldingUnit();
    void dateFollowsTheUsersLocale();
    void saveWritesTheRebuiltUnit();
    void shortcutsOpenAndSave();
    void saveBeforeOpenReportsMissingFile();
    void saveAfterTooShortHeadOffersABlockInFront();
    void windowStaysUsableAfterError();

    void unitRoundTripsUnedited_data();
    void unitRoundTripsUnedited();
    void accentsShowAsWritten_data();
    void accentsShowAsWritten();
    void characterOutsideUnitEncodingIsReported();
    void utf8UnitTakesAnyCharacter();
    void fieldsAreSavedInTheUnitsEncoding_data();
    void fieldsAreSavedInTheUnitsEncoding();

    void everyWayOfClosingRunsFormCloseOnce_data();
    void everyWayOfClosingRunsFormCloseOnce();

private:
    // Copies a fixture into the temporary folder and opens it through the window.
    QString openFixture(StartedWindows &windows, const QString &name);
    QString openBytes(StartedWindows &windows, const QString &name, const QByteArray &bytes);

    // Lives as long as the test object and is deleted with its content when that goes. Tests share
    // it, so two tests that open full_block.pas work on the same path one after the other, and a
    // test has to supply the content it expects there.
    QTemporaryDir folder;
    // Where the company is remembered between starts. It is filled in by initTestCase, before init
    // or a test uses it.
    QString settingsPath;
};

// Qt Test runs this once, ahead of the tests. If the temporary folder could not be made, the
// failed check here keeps the tests from running at all, rather than letting them fail one by one
// on bad paths.
void TestMainWindow::initTestCase()
{
    setUpApplication();
    QVERIFY(folder.isValid());
    settingsPath = QString::fromStdString(quill::companySettingsPath());
}

// Runs before each test and each data row. Start-up fills the company field from this file, so one
// left by an interrupted run would change what the next window shows. Removing a file that is not
// there just returns false, which does no harm here.
void TestMainWindow::init()
{
    QFile::remove(settingsPath);
}

// Runs after a failed test as well, so a company remembered by a save does not stay behind once
// the run is over.
void TestMainWindow::cleanup()
{
    QFile::remove(settingsPath);
}

// Puts the given bytes under the given name in the temporary folder and opens them through the
// window. The returned full path is what the status line and the error texts contain, so callers
// build their expected messages from it.
QString TestMainWindow::openBytes(StartedWindows &windows, const QString &name,
                                  const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    openThroughWindow(windows, path, bytes);
    return path;
}

// One name serves both to find the fixture and to name the copy. A fixture kept in a subfolder
// goes through openBytes instead, with the folder part taken off the copy's name.
QString TestMainWindow::openFixture(StartedWindows &windows, const QString &name)
{
    return openBytes(windows, name, fixtureBytes(name));
}

// One row for each control on the form. The caption is compared for labels and buttons only; the
// empty ones of the input fields are just placeholders for the column.
void TestMainWindow::formIsLaidOutAsDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");

    // The space at the end belongs to the caption and is compared with it.
    QTest::newRow("Label1") << "Label1" << "Pascal Quillmark ";
    QTest::newRow("btnOpen") << "btnOpen" << "Open Unit";
    QTest::newRow("btnSave") << "btnSave" << "Save Unit";
    QTest::newRow("Label2") << "Label2" << "Project Name:";
    QTest::newRow("edtProj") << "edtProj" << "";
    QTest::newRow("Label3") << "Label3" << "Year:";
    QTest::newRow("edtYear") << "edtYear" << "";
    QTest::newRow("Label4") << "Label4" << "Company:";
    QTest::newRow("edtComp") << "edtComp" << "";
    QTest::newRow("LabelDate") << "LabelDate" << "Date:";
    QTest::newRow("DateTimePicker1") << "DateTimePicker1" << "";
    QTest::newRow("Label5") << "Label5" << "Change Log Comment line:";
    QTest::newRow("edtComm") << "edtComm" << "";
    QTest::newRow("btnAddComm") << "btnAddComm" << "Add Comment";
    QTest::newRow("Memo1") << "Memo1" << "";
}

// What the form promises whatever the font: every control shows whole inside the window, beside
// no other, and every caption fits its control.
void TestMainWindow::formIsLaidOutAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);

    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.show();
    // The layout is settled once the window is on the screen; geometry read earlier could still be
    // that of an unshown form.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QString("Pascal Quillmark"));
    QCOMPARE(form.frameGeometry().topLeft(), QPoint(418, 172));
    const QWidget *central = control<QWidget>(form, "centralwidget");
    QCOMPARE(central->size(), QSize(701, 578));

    const QWidget *widget = control<QWidget>(form, qPrintable(name));
    QVERIFY(widget->isVisible());
    QVERIFY2(central->rect().contains(widget->geometry()), qPrintable(name));
    // Only direct children are compared, because geometry() is relative to the parent: the line
    // edit inside the date picker, for example, counts from the picker's corner. Hidden and
    // unnamed children are passed over.
    for (const QWidget *other : central->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (other != widget && other->isVisible() && !other->objectName().isEmpty())
            QVERIFY2(!other->geometry().intersects(widget->geometry()),
                     qPrintable(name + " overlaps " + other->objectName()));
    }
    // The captions as shown: "&" marks the mnemonic, underlined rather than shown.
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        QCOMPARE(QString(label->text()).remove(u'&'), caption);
        // The size hint follows the font in use, so this holds the label to its own text and not
        // to a fixed number of pixels.
        QVERIFY(label->width() >= label->sizeHint().width());
        QVERIFY(label->height() >= label->sizeHint().height());
    } else if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
        QCOMPARE(QString(button->text()).remove(u'&'), caption);
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // The style knows how much of a button its frame and margins take. The caption has to fit
        // in what is left, and it is measured without the "&", which takes no room on screen.
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        QVERIFY(contents.width() >= button->fontMetrics().horizontalAdvance(caption));
    } else if (qobject_cast<const QDateEdit *>(widget)) {
        // A short date format with month names widens the picker to show a whole date.
        QVERIFY(widget->width() >= widget->sizeHint().width());
    }

    const auto *status = control<QStatusBar>(form, "StatusBar1");
    QCOMPARE(status->geometry().height(), 19);
    // QRect::bottom() is the last row inside the rectangle, top + height - 1. In a window 600
    // high, a bar of 19 starts at row 581 and its bottom is 599, hence height - 1.
    QCOMPARE(status->geometry().bottom(), form.height() - 1);
    QCOMPARE(status->width(), 701);
    QVERIFY(status->isSizeGripEnabled());
}

void TestMainWindow::menuHasFileAndAbout()
{
    StartedWindows windows;
    const auto *menu = control<QMenuBar>(*windows.Form1, "MainMenu1");
    // Each item: object name, text (with its mnemonic), shortcut; a menu's items follow it.
    QStringList items;
    // For a submenu the object name sits on the QMenu and not on the action that opens it, so
    // menuRecent is found through action->menu(). The space before the shortcut is added even when
    // there is none, which is why entries such as "menuFile=&File " end in a space.
    const auto describe = [&items](const QAction *action, const QString &indent) {
        const QString name = action->menu() ? action->menu()->objectName() : action->objectName();
        items.append(indent + name + u'=' + action->text() + u' '
                     + action->shortcut().toString());
    };
    for (const QAction *action : menu->actions()) {
        describe(action, QString());
        if (action->menu()) {
            // Goes one level down: Open Recent is listed as an item, but its own entries are not.
            // Separators are left out, and since the whole list is compared at once, the order of
            // the items is checked along with their texts.
            for (const QAction *item : action->menu()->actions()) {
                if (!item->isSeparator())
                    describe(item, QStringLiteral("  "));
            }
        }
    }
    QCOMPARE(items, QStringList({"menuFile=&File ", "  actionOpen=&Open Unit Ctrl+O",
                                 "  menuRecent=Open &Recent ", "  actionSave=&Save Unit Ctrl+S",
                                 "  Exit1=E&xit Ctrl+Q", "menuHelp=&Help ",
                                 "  actionManual=User's &Manual F1", "  About1=&About "}));
}

// The form's order: the block's fields, the entry (date, comment, Add Comment), the change log,
// then the buttons at the top.
void TestMainWindow::tabOrderStartsInProjectName()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    // focusWidget() gives the child that would get the focus once the window is active, so this
    // can be asked without showing the form.
    QCOMPARE(form.focusWidget(), control<QWidget>(form, "edtProj"));

    const QStringList expected{"edtProj", "edtYear", "edtComp", "DateTimePicker1", "edtComm",
                               "btnAddComm", "Memo1", "btnOpen", "btnSave"};
    QStringList order;
    QWidget *widget = control<QWidget>(form, "edtProj");
    // The focus chain is a ring that also passes labels, containers and the inner parts of Qt
    // widgets, which the test below filters out by focus policy and by the "qt_" prefix. If one of
    // the nine controls were missing, the walk would come round to edtProj again and the
    // comparison would fail.
    while (order.size() < expected.size()) {
        if (widget->focusPolicy() & Qt::TabFocus && !widget->objectName().startsWith("qt_"))
            order.append(widget->objectName());
        widget = widget->nextInFocusChain();
    }
    QCOMPARE(order, expected);
    // Tab has to leave the change log for the buttons. Without this the editor would take the key
    // and insert a tab character into the unit.
    QVERIFY(control<QPlainTextEdit>(form, "Memo1")->tabChangesFocus());
}

// A buddy gets the focus when the mnemonic of its label is pressed. A label without one yields
// "Label2=" with nothing behind it, so the failure shows which label lost its field instead of
// ending in a null pointer.
void TestMainWindow::labelsAreBuddiesOfTheirFields()
{
    StartedWindows windows;
    QStringList pairs;
    for (const char *label : {"Label2", "Label3", "Label4", "LabelDate", "Label5"}) {
        const QWidget *buddy = control<QLabel>(*windows.Form1, label)->buddy();
        pairs.append(QString(label) + u'=' + (buddy ? buddy->objectName() : QString()));
    }
    QCOMPARE(pairs, QStringList({"Label2=edtProj", "Label3=edtYear", "Label4=edtComp",
                                 "LabelDate=DateTimePicker1", "Label5=edtComm"}));
}

// Rows are named after the control, so a failing run says which one has the wrong name for screen
// readers.
void TestMainWindow::controlsHaveAccessibleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessibleName");
    const QList<std::pair<const char *, const char *>> names{
        {"btnOpen", "Open Unit"},
        {"btnSave", "Save Unit"},
        {"edtProj", "Project Name"},
        {"edtYear", "Year"},
        {"edtComp", "Company"},
        {"edtComm", "Change Log Comment line"},
        {"btnAddComm", "Add Comment"},
        {"DateTimePicker1", "Date of the entry"},
        {"Memo1", "Change log"},
        {"StatusBar1", "Status"},
        {"MainMenu1", "Main menu"},
    };
    for (const auto &[name, accessibleName] : names)
        QTest::newRow(name) << name << accessibleName;
}

void TestMainWindow::controlsHaveAccessibleNames()
{
    QFETCH(QString, name);
    QFETCH(QString, accessibleName);
    StartedWindows windows;
    QCOMPARE(control<QWidget>(*windows.Form1, qPrintable(name))->accessibleName(), accessibleName);
}

// Wrapping must stay a matter of display: a line the editor breaks to fit its width has to reach
// the file as one line. The test types a line far too long for the window and looks at both the
// layout and the saved bytes.
void TestMainWindow::memoWrapsOnScreenOnly()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *memo = control<QPlainTextEdit>(form, "Memo1");
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    const QString path = openFixture(windows, "full_block.pas");
    // 303 characters, of which 300 form a single word, so the editor has no space to break at and
    // must wrap inside the word.
    const QByteArray longEntry = "// " + QByteArray(300, 'w');
    // The first line is the short "//", so one step down lands at the start of the newest entry.
    // The typed text and Return push that entry down, and the new text becomes block 1, counted
    // from 0.
    memo->moveCursor(QTextCursor::Start);
    memo->moveCursor(QTextCursor::Down);
    QTest::keyClicks(memo, QString::fromLatin1(longEntry));
    QTest::keyClick(memo, Qt::Key_Return);
    // A block is one line of the document, and its layout counts the screen lines it takes. More
    // than one here proves that the text did wrap, without which the check of the saved file would
    // show nothing.
    QVERIFY(memo->document()->findBlockByNumber(1).layout()->lineCount() > 1);

    clickButton(form, "btnSave");
    QVERIFY(windows.dialogs.messages.isEmpty());
    QVERIFY(readFile(path).contains("//\r\n" + longEntry + "\r\n// 12/01/2024 Second entry\r\n"));
}

void TestMainWindow::startUpShowsTheStoredCompany()
{
    // Has to be written before the windows are made, since the company is already expected in the
    // field right after start-up.
    writeFile(settingsPath, "[Init]\r\nCompany=Acme Ltd\r\n");
    StartedWindows windows;
    const MainWindow &form = *windows.Form1;

    for (const char *edit : {"edtProj", "edtYear", "edtComm"})
        QCOMPARE(control<QLineEdit>(form, edit)->text(), QString());
    QCOMPARE(control<QLineEdit>(form, "edtComp")->text(), QString("Acme Ltd"));
    QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(), QString());
    QCOMPARE(control<QDateEdit>(form, "DateTimePicker1")->date(), QDate::currentDate());
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(), QString());
    // No unit is open yet, so no lines of a head are held.
    QCOMPARE(form.editingState().head.count(), 0u);
    QVERIFY(windows.dialogs.messages.isEmpty());
    QVERIFY(!windows.AboutBox->isVisible());
}

// Relies on init having removed the settings file. A first start is a normal case: the field stays
// empty and no message appears.
void TestMainWindow::startUpWithoutSettingsLeavesCompanyEmpty()
{
    StartedWindows windows;
    QCOMPARE(control<QLineEdit>(*windows.Form1, "edtComp")->text(), QString());
    QVERIFY(windows.dialogs.messages.isEmpty());
}

void TestMainWindow::growingWindowGrowsTheEditors()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Taken after the window is exposed, so that the sizes compared below start from the finished
    // layout.
    const QSize normal = form.size();

    const QRect memo = control<QWidget>(form, "Memo1")->geometry();
    const QRect comment = control<QWidget>(form, "edtComm")->geometry();
    const QRect save = control<QWidget>(form, "btnSave")->geometry();

    form.resize(normal + QSize(300, 200));
    // The resize may reach the window a little later through the event loop, so the size is polled
    // before any geometry is read.
    QTRY_COMPARE(form.size(), normal + QSize(300, 200));
    // The change log takes what the window grows by, the comment line its width.
    QCOMPARE(control<QWidget>(form, "Memo1")->geometry(), memo.adjusted(0, 0, 300, 200));
    QCOMPARE(control<QWidget>(form, "edtComm")->geometry(), comment.adjusted(0, 0, 300, 0));
    QCOMPARE(control<QWidget>(form, "btnSave")->geometry(), save);
    const auto *status = control<QStatusBar>(form, "StatusBar1");
    QCOMPARE(status->geometry().bottom(), form.height() - 1);
    QCOMPARE(status->width(), form.width());

    // Going back to the first size must give the first geometry again, so that repeated resizing
    // does not make the controls creep.
    form.resize(normal);
    QTRY_COMPARE(form.size(), normal);
    QCOMPARE(control<QWidget>(form, "Memo1")->geometry(), memo);
    QCOMPARE(control<QWidget>(form, "edtComm")->geometry(), comment);
}

// Opening splits the unit in two: project, year and company go into their fields, and the change
// log goes into the editor from the "//" above the entries to the closing rule. The editor shows
// plain "\n" where the file has CRLF.
void TestMainWindow::openFillsTheForm()
{
    StartedWindows windows;
    const MainWindow &form = *windows.Form1;
    const QString path = openFixture(windows, "full_block.pas");

    QVERIFY(windows.dialogs.messages.isEmpty());
    QCOMPARE(control<QLineEdit>(form, "edtProj")->text(), QString("Quillmark Demo"));
    QCOMPARE(control<QLineEdit>(form, "edtYear")->text(), QString("2019-2024"));
    QCOMPARE(control<QLineEdit>(form, "edtComp")->text(), QString("Acme Ltd"));
    QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(),
             "//\n// 12/01/2024 Second entry\n// 11/15/2024 { braced entry }\n" + rule + "\n");
    QCOMPARE(QString::fromStdString(form.editingState().unitPath), path);
    QCOMPARE(form.editingState().head.count(), 5u);
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(), "Opened " + path);
}

// The file dialog starts from the file chosen last, and a cancelled dialog does not change that.
// With no choice set, a click on Open counts as cancelled.
void TestMainWindow::openOffersTheLastChosenFile()
{
    StartedWindows windows;
    const QString first = openFixture(windows, "full_block.pas");
    clickButton(*windows.Form1, "btnOpen");  // cancelled
    const QString second = openFixture(windows, "no_unit_line.pas");
    clickButton(*windows.Form1, "btnOpen");
    // One preset for each of the four dialogs: nothing at the first, full_block.pas at the one
    // that is cancelled, full_block.pas again since the cancel kept it, and no_unit_line.pas at
    // the last.
    QCOMPARE(windows.dialogs.presets, QStringList({"", first, first, second}));
}

void TestMainWindow::cancelledOpenChangesNothing()
{
    StartedWindows windows;
    const MainWindow &form = *windows.Form1;
    const QString path = openFixture(windows, "full_block.pas");
    auto *project = control<QLineEdit>(form, "edtProj");
    project->clear();
    QTest::keyClicks(project, "Typed project");
    auto *memo = control<QPlainTextEdit>(form, "Memo1");
    const QString memoText = memo->toPlainText();
    // A copy taken before the cancelled open, to be compared line by line with what the form holds
    // afterwards.
    const std::vector<std::string> head = form.editingState().head.lines();

    // The typed project is an unsaved change: the open asks first, and Discard goes on to the
    // dialog, which drops nothing by itself.
    windows.dialogs.unsavedAnswer = UserDialogs::UnsavedChanges::discard;
    clickButton(form, "btnOpen");

    QCOMPARE(windows.dialogs.unsavedQuestions().size(), 1);
    // The question about unsaved changes is recorded as a message too, so there are two: the
    // question first, then the note that the open was cancelled.
    QCOMPARE(windows.dialogs.messages.size(), 2);
    const FakeDialogs::Message &message = windows.dialogs.messages.constLast();
    QCOMPARE(message.kind, FakeDialogs::Message::Kind::Information);
    QCOMPARE(message.caption, QString("Quillmark"));
    QCOMPARE(message.text, QString("Open file was cancelled"));
    QCOMPARE(project->text(), QString("Typed project"));
    QCOMPARE(control<QLineEdit>(form, "edtYear")->text(), QString("2019-2024"));
    QCOMPARE(memo->toPlainText(), memoText);
    QCOMPARE(QString::fromStdString(form.editingState().unitPath), path);
    QCOMPARE(form.editingState().head.lines(), head);
}

// The dialog hands back a path at which no file exists, as when a file is removed between choosing
// and opening it. That must give one error and leave the form without a unit.
void TestMainWindow::openedFileThatVanishedIsReported()
{
    StartedWindows windows;
    const MainWindow &form = *windows.Form1;
    const QString missing = folder.filePath("removed meanwhile.pas");
    windows.dialogs.nextChoice = missing;
    clickButton(form, "btnOpen");

    QCOMPARE(windows.dialogs.errors(), QStringList{"File not found."});
    QCOMPARE(windows.dialogs.messages.constFirst().caption, QString("Quillmark"));
    // Nothing was opened, so a save still has no unit to write.
    QCOMPARE(QString::fromStdString(form.editingState().unitPath), QString());
}

// A Delphi form and a PNG named .pas are refused at the open, before a block could be offered
// for them; the unit open before stays open.
void TestMainWindow::filesThatAreNoUnitsAreNotOpened()
{
    StartedWindows windows;
    const MainWindow &form = *windows.Form1;
    const QString unit = openFixture(windows, "full_block.pas");
    const QString formFile = folder.filePath("Form1.pas");
    const QString png = folder.filePath("logo.pas");
    writeFile(formFile, fixtureBytes("form_file.pas"));
    writeFile(png, fixtureBytes("logo_png.pas"));
    // The two refusals are reported in this order, which the list of errors below depends on.
    for (const QString &path : {formFile, png}) {
        windows.dialogs.nextChoice = path;
        clickButton(form, "btnOpen");
    }
    QCOMPARE(windows.dialogs.errors(),
             QStringList({formFile + " is not a Pascal unit: its code begins with \"object Form1:"
                                     " TForm1\", not with unit, program, library or package,"
                                     " so it gets no Copyright/ID block. An include file gets"
                                     " one when its name ends in .inc.",
                          "This file holds NUL bytes: it is not a Pascal text unit."}));
    QCOMPARE(QString::fromStdString(form.editingState().unitPath), unit);
    QCOMPARE(control<QLineEdit>(form, "edtProj")->text(), QString("Quillmark Demo"));
    // A refused file must also stay as it was on disk.
    QCOMPARE(fixtureBytes("form_file.pas"), readFile(formFile));
}

// A save in place stopped halfway left the unit part new: opening it only reads, and asks
// whether to put the old content back; the unit is written only when the user agrees.
void TestMainWindow::openAsksToPutBackAStoppedSave()
{
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", folder.filePath("config").toUtf8());
    // A failed QVERIFY or QCOMPARE leaves the function with a return, so the variable is put back
    // by a guard and not by a last statement that might not be reached.
    const auto restoreConfig = qScopeGuard([&config] { qputenv("XDG_CONFIG_HOME", config); });
    QByteArray old = fixtureBytes("full_block.pas");
    // Makes the unit clearly longer than the 4096 bytes that count as written below. A line has 38
    // to 40 bytes with its CRLF, which adds 11890 bytes in all; the short fixture alone would
    // leave no old part behind the break.
    for (int line = 0; line < 300; ++line)
        old += "    Total := Total + Items[" + QByteArray::number(line) + "].Price;\r\n";
    QByteArray made = old;
    // The new content differs by one line of 30 bytes near the top, so everything after it sits 30
    // bytes further on than in the old content.
    made.insert(made.indexOf("// 12/01/2024"), "// 01/03/2025 saved in place\r\n");
    // What a write in place leaves when it stops after 4096 bytes: the start of the new content,
    // then the old content from the same offset on. Because of the shift by 30, the old bytes 4066
    // to 4095 are in neither part, so the old content cannot be rebuilt from the file alone.
    const QByteArray left = made.left(4096) + old.mid(4096);
    const QString path = folder.filePath("stopped.pas");
    const QString journal = folder.filePath(".stopped.pas.quillmark-journal");

    // Both answers start from the same stopped save, which is set up afresh in each pass: first
    // the user declines, then agrees.
    for (const bool agree : {false, true}) {
        writeFile(path, old);
        quill::FileStatus unitStatus;
        // Read while the file still holds the old content, as the journal is given this status
        // together with that content.
        QVERIFY(quill::platform::statPath(QFile::encodeName(path).toStdString(), unitStatus));
        {
            const quill::platform::Folder dir(
                quill::platform::openFolder(QFile::encodeName(folder.path()).toStdString(),
                                            false));
            quill::SaveJournal written(dir, path.toStdString(), "stopped.pas", unitStatus,
                                       old.toStdString(), {made.toStdString()});
            // The journal object goes out of scope right after this with no call that completes
            // the save, and its file stays in the folder, as it would when the program stops in
            // the middle of a write.
            written.beginWrite();
        }
        QFile unit(path);
        // ReadWrite keeps the existing content, so the write replaces the first 4096 bytes and
        // leaves the rest in place. Opening with WriteOnly alone would empty the file first.
        QVERIFY(unit.open(QIODevice::ReadWrite));
        QCOMPARE(unit.write(left.left(4096)), 4096);
        unit.close();
        QCOMPARE(readFile(path), left);

        // New windows for each pass, as after a restart: nothing but the files on disk tells them
        // about the stopped save.
        StartedWindows windows;
        windows.dialogs.acceptPutBack = agree;
        windows.dialogs.nextChoice = path;
        clickButton(*windows.Form1, "btnOpen");
        // The same sentence is used twice: it is the text of the question, and after a refusal the
        // status line repeats it in front of "Opened".
        const QString report =
            path + " was being saved when Quillmark stopped and holds part of the new content:"
                   " its old content in " + journal
            + " was not put back here. The next save of the unit puts it back.";
        // The offer is the only message in both cases; what came of it is told in the status line.
        QCOMPARE(windows.dialogs.messages.size(), 1);
        QCOMPARE(windows.dialogs.messages.constFirst().kind,
                 FakeDialogs::Message::Kind::PutBackOffer);
        QCOMPARE(windows.dialogs.messages.constFirst().text, report);
        const QString status = control<QLabel>(*windows.Form1, "statusPanel")->text();
        if (agree) {
            QCOMPARE(readFile(path), old);
            QVERIFY(!QFile::exists(journal));
            QCOMPARE(status, path + " was being saved when Quillmark stopped: its old content was"
                                    " put back from " + journal + ". Opened " + path);
        } else {
            QCOMPARE(readFile(path), left);
            QVERIFY(QFile::exists(journal));
            QCOMPARE(status, report + " Opened " + path);
            // After a refusal the journal is still there, so it is removed here to let the next
            // pass begin without it.
            QFile::remove(journal);
        }
    }
}

void TestMainWindow::addCommentPutsEntryBelowFirstLine()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    // A fixed locale makes the date in the entry predictable: 7 March 2025 becomes 3/7/2025,
    // without leading zeros, wherever the test runs.
    form.setLocaleSource([] { return QLocale(QLocale::English, QLocale::UnitedStates); });
    openFixture(windows, "full_block.pas");
    control<QDateEdit>(form, "DateTimePicker1")->setDate(QDate(2025, 3, 7));
    QTest::keyClicks(control<QLineEdit>(form, "edtComm"), "Fixed the parser");

    // Two clicks add two equal entries: the comment field keeps its text after an entry is added,
    // and a repeated entry is not dropped.
    clickButton(form, "btnAddComm");
    clickButton(form, "btnAddComm");

    QVERIFY(windows.dialogs.messages.isEmpty());
    const QString entry = "// 3/7/2025 Fixed the parser\n";
    QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(),
             "//\n" + entry + entry
                 + "// 12/01/2024 Second entry\n// 11/15/2024 { braced entry }\n" + rule + "\n");
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(), QString("Creating your comment!"));
    QCOMPARE(control<QLineEdit>(form, "edtComm")->text(), QString("Fixed the parser"));
}

// Before a unit is open there is nothing to add an entry to or to save: the commands are off,
// and the editor says what to do.
void TestMainWindow::addCommentOnEmptyEditorOnlySetsStatus()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.show();
    // Shortcuts work in the active window only, so without this wait Ctrl+S below could do nothing
    // for the wrong reason.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *memo = control<QPlainTextEdit>(form, "Memo1");
    QCOMPARE(memo->placeholderText(), QString("Open a Pascal unit (Ctrl+O) or drop one here"));
    QVERIFY(!control<QPushButton>(form, "btnAddComm")->isEnabled());
    QVERIFY(!control<QPushButton>(form, "btnSave")->isEnabled());
    QVERIFY(!form.findChild<QAction *>("actionSave")->isEnabled());

    // The disabled commands must not be reachable by keyboard either: neither Return in the
    // comment field nor Ctrl+S may change the editor, set the status or raise a message.
    auto *comment = control<QLineEdit>(form, "edtComm");
    QTest::keyClicks(comment, "nothing to go below");
    QTest::keyClick(comment, Qt::Key_Return);
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(windows.dialogs.messages.isEmpty());
    QCOMPARE(memo->toPlainText(), QString());
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(), QString());

    openFixture(windows, "full_block.pas");
    QVERIFY(control<QPushButton>(form, "btnAddComm")->isEnabled());
    QVERIFY(control<QPushButton>(form, "btnSave")->isEnabled());
    // Enter in the comment line adds the entry.
    QTest::keyClick(comment, Qt::Key_Return);
    // The comment typed before the open is still in its field and is now used. Only the end of the
    // line is compared, since the date in front follows the locale and day of the run. value(1)
    // gives an empty string if there is no second line, so that case fails the check and does not
    // crash.
    QCOMPARE(memo->toPlainText().split(u'\n').value(1).endsWith(" nothing to go below"), true);
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(), QString("Creating your comment!"));
}

// An entry is a // comment, which never ends the change log: entries about a community or unit
// tests are taken, and read back after a reopen with every older entry.
void TestMainWindow::addCommentRefusesAnEntryHoldingUnit()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.setLocaleSource([] { return QLocale(QLocale::English, QLocale::UnitedStates); });
    const QString path = openFixture(windows, "full_block.pas");
    control<QDateEdit>(form, "DateTimePicker1")->setDate(QDate(2025, 3, 7));
    auto *comment = control<QLineEdit>(form, "edtComm");
    // Both texts hold the letters "unit", once as a word and once inside "community". Taken for
    // the unit line, either would cut the change log short at the next open.
    for (const char *text : {"Fixed the unit tests", "Asked the community"}) {
        comment->clear();
        QTest::keyClicks(comment, text);
        clickButton(form, "btnAddComm");
    }
    clickButton(form, "btnSave");
    QVERIFY(windows.dialogs.messages.isEmpty());

    windows.dialogs.nextChoice = path;
    clickButton(form, "btnOpen");
    // The entry added last stands on top, because new entries go directly below the first line.
    QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(),
             "//\n// 3/7/2025 Asked the community\n// 3/7/2025 Fixed the unit tests\n"
             "// 12/01/2024 Second entry\n// 11/15/2024 { braced entry }\n" + rule + "\n");
    QVERIFY(readFile(path).contains("\r\n" + rule + "\r\nunit Demo;\r\n"));
}

void TestMainWindow::dateFollowsTheUsersLocale()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    QLocale userLocale(QLocale::English, QLocale::UnitedStates);
    // The variable is captured by reference, so a later assignment to it changes what the source
    // returns, the way regional settings change under a running program.
    form.setLocaleSource([&userLocale] { return userLocale; });
    auto *picker = control<QDateEdit>(form, "DateTimePicker1");
    // The year with its century, whatever the locale's short format gives.
    QCOMPARE(picker->displayFormat(), QString("M/d/yyyy"));
    QVERIFY(picker->calendarPopup());
    QVERIFY(picker->width() >= picker->sizeHint().width());
    userLocale = QLocale::c();
    // Setting the source again makes the form read the locale at once. The German case further
    // down leaves this out and relies on the event alone.
    form.setLocaleSource([&userLocale] { return userLocale; });
    QCOMPARE(picker->displayFormat(), QString("d MMM yyyy"));
    QVERIFY(picker->width() >= picker->sizeHint().width());

    // The user changes the regional settings while the program runs.
    userLocale = QLocale(QLocale::German, QLocale::Germany);
    QEvent localeChange(QEvent::LocaleChange);
    // Sent to the application object, not to the form, and handled before sendEvent returns, so
    // the new format can be checked on the next line.
    QCoreApplication::sendEvent(qApp, &localeChange);
    QCOMPARE(picker->displayFormat(), QString("dd.MM.yyyy"));

    openFixture(windows, "full_block.pas");
    picker->setDate(QDate(2025, 3, 7));
    QTest::keyClicks(control<QLineEdit>(form, "edtComm"), "Neu");
    clickButton(form, "btnAddComm");
    QVERIFY(windows.dialogs.messages.isEmpty());
    QVERIFY(control<QPlainTextEdit>(form, "Memo1")->toPlainText().startsWith(
        "//\n// 07.03.2025 Neu\n"));
}

void TestMainWindow::saveWritesTheRebuiltUnit()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.setLocaleSource([] { return QLocale(QLocale::English, QLocale::UnitedStates); });
    const QString path = openFixture(windows, "full_block.pas");
    auto *company = control<QLineEdit>(form, "edtComp");
    company->clear();
    QTest::keyClicks(company, "Quill Works");
    control<QDateEdit>(form, "DateTimePicker1")->setDate(QDate(2025, 3, 7));
    QTest::keyClicks(control<QLineEdit>(form, "edtComm"), "Fixed the parser");
    clickButton(form, "btnAddComm");

    clickButton(form, "btnSave");

    QVERIFY(windows.dialogs.messages.isEmpty());
    const QByteArray saved = crlfLines({rule, "//", "// Quillmark Demo", "//",
                                        "// Copyright (c) 2019-2024 Quill Works", "//",
                                        "// 3/7/2025 Fixed the parser",
                                        "// 12/01/2024 Second entry",
                                        "// 11/15/2024 { braced entry }", rule, "unit Demo;", "",
                                        "interface", "{ body brace }", "implementation", "end."});
    QCOMPARE(readFile(path), saved);
    // After a save the editor shows the whole rebuilt unit, not just the change log as it does
    // after an open.
    QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(),
             QString::fromLatin1(saved).replace("\r\n", "\n"));
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(),
             QString("Saving your Copyright/ID block comment"));

    // The company is remembered for the next start.
    StartedWindows nextRun;
    QCOMPARE(control<QLineEdit>(*nextRun.Form1, "edtComp")->text(), QString("Quill Works"));
}

void TestMainWindow::shortcutsOpenAndSave()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const QString path = folder.filePath("shortcut.pas");
    writeFile(path, fixtureBytes("full_block.pas"));
    windows.dialogs.nextChoice = path;

    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    // One preset means the dialog came up once, so the shortcut did not trigger the command twice.
    QCOMPARE(windows.dialogs.presets.size(), 1);
    QCOMPARE(control<QLineEdit>(form, "edtProj")->text(), QString("Quillmark Demo"));

    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(windows.dialogs.messages.isEmpty());
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(),
             QString("Saving your Copyright/ID block comment"));
}

// A unit that was deleted while it was open is named with its path, and nothing is written.
void TestMainWindow::saveBeforeOpenReportsMissingFile()
{
    StartedWindows windows;
    const QString path = openFixture(windows, "full_block.pas");
    // The file goes away behind the window's back, while Save is still enabled from the open.
    QVERIFY(QFile::remove(path));
    clickButton(*windows.Form1, "btnSave");
    QCOMPARE(windows.dialogs.errors(),
             QStringList{path + " is no longer there: it was deleted or moved since it was "
                                "opened. Nothing was written."});
    QCOMPARE(windows.dialogs.messages.constFirst().caption, QString("Quillmark"));
    QCOMPARE(control<QLabel>(*windows.Form1, "statusPanel")->text(), QString("Nothing was written"));
    QVERIFY(!QFile::exists(path));
    // A save that wrote nothing must not remember its company either. A missing settings file is
    // as good as one without the entry, and testing for it first avoids reading a file that is not
    // there.
    QVERIFY(!QFile::exists(settingsPath) || !readFile(settingsPath).contains("Company="));
}

// The unit line on line 3 leaves no room for the tool's own project line: the save would write
// over it, so it offers a block in front instead; declined, nothing is written.
void TestMainWindow::saveAfterTooShortHeadOffersABlockInFront()
{
    StartedWindows windows;
    const QString path = openFixture(windows, "unit_on_line_3.pas");
    clickButton(*windows.Form1, "btnSave");
    // The offer is recorded apart from the errors, so this list stays empty although nothing could
    // be saved. The test sets no answer, and the outcome is that of a declined offer.
    QCOMPARE(windows.dialogs.errors(), QStringList());
    QCOMPARE(windows.dialogs.offers(),
             QStringList{"Line 3 of " + path + " is not this tool's project line (unit Third;):"
                         " saving would overwrite it, so nothing was written. Give the unit a"
                         " Copyright/ID block in front of its own header first."});
    QCOMPARE(readFile(path), fixtureBytes("unit_on_line_3.pas"));
    QCOMPARE(control<QLabel>(*windows.Form1, "statusPanel")->text(), QString("Nothing was written"));
    QVERIFY(!QFile::exists(settingsPath) || !readFile(settingsPath).contains("Company="));
}

void TestMainWindow::windowStaysUsableAfterError()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    windows.dialogs.nextChoice = folder.filePath("not there.pas");
    clickButton(form, "btnOpen");
    QCOMPARE(windows.dialogs.errors().size(), 1);

    const QString path = openFixture(windows, "full_block.pas");
    clickButton(form, "btnSave");
    // The list of errors grows over the life of the windows, so a count that is still 1 shows that
    // the open and the save after the failure added none.
    QCOMPARE(windows.dialogs.errors().size(), 1);
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(),
             QString("Saving your Copyright/ID block comment"));
    QVERIFY(readFile(path).startsWith(rule + "\r\n//\r\n// Quillmark Demo\r\n"));
}

// The mixed unit is the hard case: one line is not valid UTF-8 while the others are, and its bytes
// must still come back unchanged.
void TestMainWindow::unitRoundTripsUnedited_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("UTF-8") << "utf8_accents.pas";
    QTest::newRow("Windows-1252") << "cp1252_accents.pas";
    QTest::newRow("UTF-8 with a Windows-1252 line") << "mixed_utf8_and_cp1252.pas";
}

// Saving without an edit must give the same bytes. The second round starts from the tool's own
// output, so a change that shows up only when a saved unit is read again is caught as well.
void TestMainWindow::unitRoundTripsUnedited()
{
    QFETCH(QString, fixture);
    StartedWindows windows;
    const QString path = openFixture(windows, fixture);
    clickButton(*windows.Form1, "btnSave");
    QVERIFY(windows.dialogs.messages.isEmpty());
    QCOMPARE(readFile(path), fixtureBytes(fixture));

    // Opened again, the saved unit is the same again.
    windows.dialogs.nextChoice = path;
    clickButton(*windows.Form1, "btnOpen");
    clickButton(*windows.Form1, "btnSave");
    QCOMPARE(readFile(path), fixtureBytes(fixture));
}

void TestMainWindow::accentsShowAsWritten_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("encoding");

    QTest::newRow("UTF-8") << "utf8_accents.pas" << "utf-8";
    QTest::newRow("Windows-1252") << "cp1252_accents.pas" << "windows-1252";
}

void TestMainWindow::accentsShowAsWritten()
{
    QFETCH(QString, fixture);
    QFETCH(QString, encoding);
    StartedWindows windows;
    const MainWindow &form = *windows.Form1;
    openFixture(windows, fixture);

    QCOMPARE(form.unitCodec().name(), encoding);
    QCOMPARE(control<QLineEdit>(form, "edtProj")->text(), u16(u"Café Ünïcode"));
    QCOMPARE(control<QLineEdit>(form, "edtComp")->text(),
             u16(u"Société Générale"));
    const QStringList lines = control<QPlainTextEdit>(form, "Memo1")->toPlainText().split(u'\n');
    // The first entry below "//". The curly apostrophe and the euro sign lie at 0x92 and 0x80 in
    // Windows-1252, where Latin-1 has control characters, so decoding the unit as Latin-1 would
    // not pass.
    QCOMPARE(lines.value(1), u16(u"// 03/01/2025 Ajouté l’entrée « déjà vu » pour 5 €"));
}

void TestMainWindow::characterOutsideUnitEncodingIsReported()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    const QString path = openFixture(windows, "cp1252_accents.pas");
    auto *comment = control<QLineEdit>(form, "edtComm");
    // The Ü exists in Windows-1252, so the first character that does not fit is 中, and that is the
    // one the error names.
    typeText(comment, u16(u"Übersetzt 中文"));
    const QString memoBefore = control<QPlainTextEdit>(form, "Memo1")->toPlainText();

    clickButton(form, "btnAddComm");
    clickButton(form, "btnSave");

    const QString error = u16(u"The character \"中\" cannot be saved in this unit's "
                              u"encoding (windows-1252) on line 7: nothing was written.");
    // One error from Add Comment and an equal one from Save. The editor, the typed comment and the
    // file all stay as they were, so the user can correct the text and go on.
    QCOMPARE(windows.dialogs.errors(), QStringList({error, error}));
    QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(), memoBefore);
    QCOMPARE(comment->text(), u16(u"Übersetzt 中文"));
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(), QString("Nothing was written"));
    QCOMPARE(readFile(path), fixtureBytes("cp1252_accents.pas"));

    // What the encoding holds goes in as its own bytes.
    comment->clear();
    typeText(comment, u16(u"Übersetzt"));
    control<QDateEdit>(form, "DateTimePicker1")->setDate(QDate(2025, 3, 7));
    form.setLocaleSource([] { return QLocale(QLocale::English, QLocale::UnitedStates); });
    clickButton(form, "btnAddComm");
    clickButton(form, "btnSave");
    // Still the two errors from before: the corrected comment was added and saved without a new
    // one.
    QCOMPARE(windows.dialogs.errors().size(), 2);
    // The literal is split after \xdc because a hex escape takes every hex digit that follows, and
    // the "b" and "e" of the word would count as such.
    QVERIFY(readFile(path).contains("//\r\n// 3/7/2025 \xdc" "bersetzt\r\n// 03/01/2025 Ajout\xe9"));
}

// The counterpart of the test before: in a UTF-8 unit the same kind of text is simply taken, and
// reaches the file as its UTF-8 bytes.
void TestMainWindow::utf8UnitTakesAnyCharacter()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.setLocaleSource([] { return QLocale(QLocale::English, QLocale::UnitedStates); });
    const QString path = openFixture(windows, "utf8_accents.pas");
    typeText(control<QLineEdit>(form, "edtComm"), u16(u"中文 ✓"));
    control<QDateEdit>(form, "DateTimePicker1")->setDate(QDate(2025, 3, 7));
    clickButton(form, "btnAddComm");
    clickButton(form, "btnSave");
    QVERIFY(windows.dialogs.messages.isEmpty());
    const QString entries = u16(u"//\r\n// 3/7/2025 中文 ✓\r\n// 03/01/2025 Ajouté");
    QVERIFY(readFile(path).contains(entries.toUtf8()));
}

// Covers one unit for each way the encoding is found or stored. The expected lines are bytes in
// the unit's own encoding, with the UTF-16 row as the exception.
void TestMainWindow::fieldsAreSavedInTheUnitsEncoding_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QByteArray>("companyLine");
    QTest::addColumn<QByteArray>("entryLine");

    // The block is plain ASCII; the body's Windows-1252 bytes decide.
    QTest::newRow("ASCII block over a Windows-1252 body")
        << "encodings/ascii_block_cp1252_body.pas" << "windows-1252"
        << QByteArray("// Copyright (c) 2024 M\xFCller GmbH\r\n")
        << QByteArray("// 3/7/2025 \xDC" "bernahme\r\n");
    QTest::newRow("UTF-8") << "encodings/utf8.pas" << "utf-8"
                           << QByteArray("// Copyright (c) 2024 M\xC3\xBCller GmbH\r\n")
                           << QByteArray("// 3/7/2025 \xC3\x9C" "bernahme\r\n");
    // These lines are given in UTF-8, because the test converts the saved UTF-16 text to UTF-8
    // before it searches it.
    QTest::newRow("UTF-16 LE") << "encodings/utf16le_bom.pas" << "utf-16le"
                               << QString("// Copyright (c) 2024 Müller GmbH\r\n").toUtf8()
                               << QString("// 3/7/2025 Übernahme\r\n").toUtf8();
}

// What is typed goes into the unit in the encoding the whole unit is in, and nothing else of
// the unit changes.
void TestMainWindow::fieldsAreSavedInTheUnitsEncoding()
{
    QFETCH(QString, fixture);
    QFETCH(QString, encoding);
    QFETCH(QByteArray, companyLine);
    QFETCH(QByteArray, entryLine);
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.setLocaleSource([] { return QLocale(QLocale::English, QLocale::UnitedStates); });
    // The fixtures lie in a subfolder; fileName() turns "encodings/utf8.pas" into "utf8.pas", so
    // the copy goes straight into the temporary folder.
    const QString path = openBytes(windows, QFileInfo(fixture).fileName(), fixtureBytes(fixture));
    QCOMPARE(form.unitCodec().name(), encoding);

    auto *company = control<QLineEdit>(form, "edtComp");
    company->clear();
    typeText(company, u16(u"Müller GmbH"));
    typeText(control<QLineEdit>(form, "edtComm"), u16(u"Übernahme"));
    control<QDateEdit>(form, "DateTimePicker1")->setDate(QDate(2025, 3, 7));
    clickButton(form, "btnAddComm");
    clickButton(form, "btnSave");
    QVERIFY(windows.dialogs.messages.isEmpty());

    const QByteArray before = fixtureBytes(fixture);
    const QByteArray after = readFile(path);
    QByteArray text = after;
    if (encoding.startsWith(u"utf-16")) {
        // The first two bytes are the byte order mark, which must survive the save.
        QCOMPARE(after.left(2), before.left(2));
        // Starts behind the 2 bytes of the mark. The length is counted in 16-bit units and not in
        // bytes, hence the division: a file of 202 bytes holds 100 of them.
        text = QString::fromUtf16(reinterpret_cast<const char16_t *>(after.constData() + 2),
                                  (after.size() - 2) / 2).toUtf8();
    }
    QVERIFY(text.contains(companyLine));
    QVERIFY(text.contains("//\r\n" + entryLine));
    // The body, from the unit line on, byte for byte.
    const QByteArray unitLine = encoding.startsWith(u"utf-16") ? QByteArray("u\0n\0i\0t\0 \0", 10)
                                                              : QByteArray("unit ");
    // The saved unit has an additional entry above the unit line, so that line starts at a
    // different offset in the two files and is searched for in each.
    QCOMPARE(after.mid(after.indexOf(unitLine)), before.mid(before.indexOf(unitLine)));
}

// The names are matched as text in the test, where a way that none of its branches knows falls
// through to Alt+F4.
void TestMainWindow::everyWayOfClosingRunsFormCloseOnce_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("menu Exit") << "Exit";
    QTest::newRow("Ctrl+Q") << "Ctrl+Q";
    QTest::newRow("close box") << "close box";
    QTest::newRow("Alt+F4") << "Alt+F4";
}

void TestMainWindow::everyWayOfClosingRunsFormCloseOnce()
{
    QFETCH(QString, way);
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    openFixture(windows, "full_block.pas");
    // Made after the open and before the close, so it counts just the signals sent by closing.
    QSignalSpy formClosed(&form, &MainWindow::formClosed);

    if (way == "Exit") {
        auto *menu = control<QMenuBar>(form, "MainMenu1");
        auto *file = control<QMenu>(form, "menuFile");
        // A menu bar is one widget, so the click has to be aimed at the middle of the area the
        // File item takes up.
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(file->menuAction()).center());
        // The menu pops up through the event loop, and its items can be clicked only when it is
        // visible.
        QTRY_VERIFY(file->isVisible());
        QAction *exit = form.findChild<QAction *>("Exit1");
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(exit).center());
    } else if (way == "Ctrl+Q") {
        QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier);
    } else if (way == "close box") {
        // What the window manager sends when the close box is clicked.
        form.windowHandle()->close();
    } else {
        QTest::keyClick(&form, Qt::Key_F4, Qt::AltModifier);
    }

    // Exactly once: closing work must not be skipped on any of the four ways, nor run again when
    // one of them passes through another.
    QCOMPARE(formClosed.count(), 1);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.editingState().head.count(), 0u);
    // The unit was opened but not changed, so closing asks nothing about unsaved changes.
    QVERIFY(windows.dialogs.messages.isEmpty());
}

// Supplies main() with a QApplication and runs the private slots as tests. The moc file is
// included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
