/*
 * Checks the program's behaviour on a desktop at three levels: the built executable run as a
 * process without a display, the command-line functions called directly, and a started main window
 * driven by openUnit, drops, menus and keys. Units are written into a temporary folder shared by
 * the tests. The settings file, which also stores the recent units, is removed around each test,
 * so a second StartedWindows within a test acts as a restart that knows only what the first one
 * wrote. Messages are compared word for word, so a changed wording has to be changed here too.
 */
#include "about_dialog.h"
#include "application_setup.h"
#include "command_line.h"
#include "company_setting.h"
#include "main_window.h"
#include "modal_helper.h"
#include "quill_error.h"
#include "refusal_text.h"
#include "window_test_support.h"

#include <QDateEdit>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QWindow>

namespace {

// Gives the entries in menu order, newest unit first, with the & signs that mark the keys still in
// the text.
QStringList recentMenu(const MainWindow &form)
{
    QStringList items;
    for (const QAction *action : control<QMenu>(form, "menuRecent")->actions())
        items.append(action->text());
    return items;
}

// What a file manager hands over when a file is dragged: its URL, and the URL as text.
std::unique_ptr<QMimeData> fileDrag(const QString &path)
{
    // The text is set as well because a text field would accept it: a window that ignored the URL
    // would end up with "file:..." typed into a field. The caller owns the data and must keep it
    // until the drop has been handled.
    auto data = std::make_unique<QMimeData>();
    const QUrl url = QUrl::fromLocalFile(path);
    data->setUrls({url});
    data->setText(url.toString());
    return data;
}

// Drags `data` onto `target` at `at` and drops it there, as the mouse would.
void dragAndDrop(QWidget *target, QPoint at, const QMimeData *data)
{
    // Qt expects enter, move and drop in this order. The position is in the coordinates of
    // `target`, and sendEvent runs the handlers before it returns.
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // Lets work that the drop handler queued run before the caller looks at the result.
    QCoreApplication::processEvents();
}

QString status(const MainWindow &form)
{
    return control<QLabel>(form, "statusPanel")->text();
}

}  // namespace

// The window as a desktop program: a unit named on the command line, dropped from a file
// manager or opened again from the recent units; the title, the status bar and the keys.
class TestDesktopWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
    void usageErrorNeedsNoDisplay();
    void commandLineNamesTheUnit_data();
    void commandLineNamesTheUnit();
    void unitGivenAtStartOpensAsOpenUnitDoes();

    void droppedUnitOpens_data();
    void droppedUnitOpens();
    void droppedTextStaysText();

    void recentUnitsOutliveARestart();
    void recentUnitsKeepTheLastEight();
    void goneRecentUnitIsSaidAndTakenOff();

    void titleNamesTheUnitAndItsUnsavedChanges();
    void statusTellsTheLastOutcome();
    void quitAndHelpKeys();
    void savedUnitSetsItsBodyApartWhereAReadFindsIt();

    void refusalsKeepTheCoresWordsInEnglish();

private:
    // Not a mere lookup: it also writes the fixture to that path, replacing what an earlier call
    // with the same name put there.
    QString unitPath(const QString &name, const char *fixture = "full_block.pas");

    QTemporaryDir folder;
    // Kept so that init and cleanup can delete the file; its absence is what makes each test start
    // with an empty recent list.
    QString settingsPath;
};

void TestDesktopWindow::initTestCase()
{
    setUpApplication();
    QVERIFY(folder.isValid());
    settingsPath = QString::fromStdString(quill::companySettingsPath());
}

// Runs before every test function and every data row, so even a test run on its own does not see a
// list left by something else.
void TestDesktopWindow::init()
{
    QFile::remove(settingsPath);
}

void TestDesktopWindow::cleanup()
{
    QFile::remove(settingsPath);
}

QString TestDesktopWindow::unitPath(const QString &name, const char *fixture)
{
    const QString path = folder.filePath(name);
    writeFile(path, fixtureBytes(fixture));
    return path;
}

void TestDesktopWindow::helpAndVersionNeedNoDisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("--help") << "--help" << "Usage: Quillmark [UNIT]";
    QTest::newRow("-h") << "-h" << "Usage: Quillmark [UNIT]";
    // QUILLMARK_VERSION is a string literal, so the compiler joins it to the text before it.
    QTest::newRow("--version") << "--version" << "Quillmark " QUILLMARK_VERSION;
}

void TestDesktopWindow::helpAndVersionNeedNoDisplay()
{
    QFETCH(QString, option);
    QFETCH(QString, firstLine);
    QProcess program;
    // The X11 platform with no display to reach: anything that starts Qt's GUI fails.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    // Replaces whatever platform the test run itself was given, which the child process would
    // otherwise inherit.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(environment);
    program.start(QUILLMARK_PROGRAM, {option});
    // False both when the program could not be started and when it still runs after 30 seconds.
    QVERIFY(program.waitForFinished(30'000));
    // Checked before the exit code, because that code means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()).split(u'\n').first(),
             firstLine);
    // Nothing at all may appear here, not even a warning from Qt.
    QCOMPARE(program.readAllStandardError(), QByteArray());
}

// Without a display, a usage error is reported as such, not as Qt's platform error (exit 134).
void TestDesktopWindow::usageErrorNeedsNoDisplay()
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(environment);
    // The same surroundings as for help and version, so the only thing that can go wrong is the
    // option itself.
    program.start(QUILLMARK_PROGRAM, {"--bogus"});
    QVERIFY(program.waitForFinished(30'000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    // A usage error goes to standard error alone, with exit code 2, so a script reading standard
    // output gets nothing.
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
             QString("Quillmark: unknown option '--bogus'\nTry 'Quillmark --help'.\n"));
}

void TestDesktopWindow::commandLineNamesTheUnit_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("error");
    // Relative names are made absolute against the current directory, so the expected paths start
    // with it.
    const QString here = QDir::currentPath();
    // An empty string in the last two columns means no unit and no error.
    QTest::newRow("nothing") << QStringList{"Quillmark"} << "" << "";
    QTest::newRow("relative path") << QStringList{"Quillmark", "src/Foo.pas"}
                                   << here + "/src/Foo.pas" << "";
    QTest::newRow("absolute path") << QStringList{"Quillmark", "/u/Foo.pas"} << "/u/Foo.pas" << "";
    // A file URL is turned into a local path, with %20 decoded to a space.
    QTest::newRow("file URL") << QStringList{"Quillmark", "file:///u/My%20Foo.pas"}
                              << "/u/My Foo.pas" << "";
    // After -- a leading dash no longer marks an option, so -odd.pas is taken as a file name.
    QTest::newRow("after --") << QStringList{"Quillmark", "--", "-odd.pas"}
                              << here + "/-odd.pas" << "";
    // An error leaves no unit, although Foo.pas on its own would have been a good one.
    QTest::newRow("unknown option")
        << QStringList{"Quillmark", "--frobnicate", "Foo.pas"} << ""
        << "Quillmark: unknown option '--frobnicate'\nTry 'Quillmark --help'.\n";
    QTest::newRow("two units") << QStringList{"Quillmark", "A.pas", "B.pas"} << ""
                               << "Quillmark: one unit at a time, not 2\nTry 'Quillmark "
                                  "--help'.\n";
}

void TestDesktopWindow::commandLineNamesTheUnit()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, unit);
    QFETCH(QString, error);
    // This function takes the arguments with the program's name in front; answerWithoutWindow
    // below takes them without it, hence the mid(1).
    const StartRequest request = startRequestFrom(arguments);
    QCOMPARE(request.unit.value_or(QString()), unit);
    QCOMPARE(request.error, error);

    // Help and version are answered only where they are options.
    std::vector<std::string> raw;
    for (const QString &argument : arguments.mid(1))
        raw.push_back(argument.toStdString());
    // A usage error is answered before Qt starts, with the same words; help and version are
    // answered only where they are options.
    const auto answer = answerWithoutWindow(raw, "1.0.0");
    // No answer counts as an empty text, so this line also checks that the rows without an error
    // get no answer and go on to the window.
    QCOMPARE(answer ? QString::fromStdString(answer->text) : QString(), error);
    if (answer)
        QCOMPARE(std::pair(answer->exitCode, answer->isError), std::pair(2, true));
    // With -- in front, --help is a file name. For the row "nothing" it is the single unit;
    // together with Foo.pas it makes two units, which is an error. The help text, an answer that
    // is not an error, must not come back in either case.
    raw.insert(raw.begin(), {"--", "--help"});
    const auto afterEnd = answerWithoutWindow(raw, "1.0.0");
    QVERIFY(!afterEnd || afterEnd->isError);
    // Qt's own options, with their values, are left to Qt.
    const auto withQtOptions = answerWithoutWindow(
        {"-platform", "offscreen", "--style=fusion", "-reverse", "Foo.pas"}, "1.0.0");
    QVERIFY(!withQtOptions);
}

void TestDesktopWindow::unitGivenAtStartOpensAsOpenUnitDoes()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    const QString path = unitPath("Started.pas");
    // Opens by path without a file dialog, so the list of presets must still be empty.
    form.openUnit(path);
    QVERIFY(windows.dialogs.messages.isEmpty());
    QVERIFY(windows.dialogs.presets.isEmpty());
    QCOMPARE(control<QLineEdit>(form, "edtProj")->text(), QString("Quillmark Demo"));
    QCOMPARE(QString::fromStdString(form.editingState().unitPath), path);

    // Refused the same way, and reported the same way, as through "Open Unit".
    const QString missing = folder.filePath("missing.pas");
    form.openUnit(missing);
    windows.dialogs.nextChoice = missing;
    clickButton(form, "btnOpen");
    // The same text twice, once from openUnit and once from the button, shows that both ways
    // report alike.
    QCOMPARE(windows.dialogs.errors(), QStringList({"File not found.", "File not found."}));
    // A refused open leaves the unit that was open before in place.
    QCOMPARE(QString::fromStdString(form.editingState().unitPath), path);
    // The open dialog then starts where the command line pointed.
    QCOMPARE(windows.dialogs.presets, QStringList{missing});
}

void TestDesktopWindow::droppedUnitOpens_data()
{
    // The column holds object names; the test looks the widget up in its own window, since no
    // window exists yet when the rows are made.
    QTest::addColumn<QString>("target");
    QTest::newRow("on the change-log editor") << "Memo1";
    QTest::newRow("on the comment line") << "edtComm";
    QTest::newRow("on a label") << "Label2";
}

void TestDesktopWindow::droppedUnitOpens()
{
    QFETCH(QString, target);
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QString path = unitPath("drop.pas");
    const auto data = fileDrag(path);

    QWidget *widget = control<QWidget>(form, qPrintable(target));
    // A text editor is a scroll area, and the mouse and drag events over its text go to the
    // viewport inside it.
    if (auto *memo = qobject_cast<QPlainTextEdit *>(widget))
        widget = memo->viewport();
    // A label takes no drops: the event goes to the window, as Qt hands it on.
    if (qobject_cast<QLabel *>(widget))
        widget = &form;
    // The point must be in the coordinates of the widget that gets the events: for the form that
    // is the label's place within it, otherwise the middle of the widget itself.
    const QPoint at = widget == &form ? control<QWidget>(form, "Label2")->geometry().center()
                                      : widget->rect().center();
    dragAndDrop(widget, at, data.get());

    // Waits and tries again, so the test does not depend on the unit being opened before the drop
    // event returns.
    QTRY_COMPARE(QString::fromStdString(form.editingState().unitPath), path);
    QVERIFY(windows.dialogs.messages.isEmpty());
    QCOMPARE(control<QLineEdit>(form, "edtProj")->text(), QString("Quillmark Demo"));
    // The drag also carries its URL as text, which must not have been inserted by the field it was
    // dropped on.
    QVERIFY(!control<QPlainTextEdit>(form, "Memo1")->toPlainText().contains("file:"));
    QVERIFY(!control<QLineEdit>(form, "edtComm")->text().contains("file:"));
}

void TestDesktopWindow::droppedTextStaysText()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    openThroughWindow(windows, folder.filePath("text.pas"), fixtureBytes("full_block.pas"));
    auto *memo = control<QPlainTextEdit>(form, "Memo1");
    const QString before = memo->toPlainText();

    QMimeData data;
    data.setText("// dropped line\n");
    // A new cursor on the document stands at position 0, so the drop lands in front of the first
    // character. The rectangle is in viewport coordinates, like the events.
    dragAndDrop(memo->viewport(), memo->cursorRect(QTextCursor(memo->document())).center(),
                &data);

    // The text goes in once and in front of everything, and the same unit stays open. The drop
    // counts as an edit, so the window is marked as changed.
    QCOMPARE(memo->toPlainText(), "// dropped line\n" + before);
    QCOMPARE(QString::fromStdString(form.editingState().unitPath), folder.filePath("text.pas"));
    QVERIFY(form.isWindowModified());
}

void TestDesktopWindow::recentUnitsOutliveARestart()
{
    // Lines of the settings file that are not the list's stay as they are.
    writeFile(settingsPath, "[Init]\r\nCompany=Acme Ltd\r\n; kept comment\r\n[Other]\r\nx=1\r\n");
    const QString first = unitPath("First.pas");
    const QString second = unitPath("Second & Co.pas");
    {
        // The first set of windows is gone before the second starts, so only the settings file can
        // carry the list over.
        StartedWindows windows;
        // The settings file has no recent units yet, and an empty menu is disabled.
        QVERIFY(!control<QMenu>(*windows.Form1, "menuRecent")->isEnabled());
        windows.Form1->openUnit(first);
        windows.Form1->openUnit(second);
        // Opening First.pas again moves it to the top instead of adding it twice: three opens
        // leave two entries.
        windows.Form1->openUnit(first);
        // A single & marks the key of a menu entry, so the one in the file name is doubled for
        // display. The settings file checked below stores it as a single one.
        QCOMPARE(recentMenu(*windows.Form1),
                 QStringList({"&1 " + first, "&2 " + folder.filePath("Second && Co.pas")}));
    }
    StartedWindows restarted;
    MainWindow &form = *restarted.Form1;
    QVERIFY(control<QMenu>(form, "menuRecent")->isEnabled());
    QCOMPARE(recentMenu(form).size(), 2);
    // The list is added as a section of its own at the end, newest unit first, with the line ends
    // of the rest of the file.
    QCOMPARE(readFile(settingsPath),
             "[Init]\r\nCompany=Acme Ltd\r\n; kept comment\r\n[Other]\r\nx=1\r\n[Recent]\r\nUnit1="
                 + QFile::encodeName(first) + "\r\nUnit2="
                 + QFile::encodeName(folder.filePath("Second & Co.pas")) + "\r\n");

    // The second entry opens its unit.
    control<QMenu>(form, "menuRecent")->actions().at(1)->trigger();
    QCOMPARE(QString::fromStdString(form.editingState().unitPath),
             folder.filePath("Second & Co.pas"));
    QCOMPARE(recentMenu(form).first(), "&1 " + folder.filePath("Second && Co.pas"));
    QVERIFY(restarted.dialogs.messages.isEmpty());
}

void TestDesktopWindow::recentUnitsKeepTheLastEight()
{
    StartedWindows windows;
    QStringList expected;
    for (int number = 1; number <= 10; ++number) {
        const QString path = unitPath(QStringLiteral("Unit%1.pas").arg(number));
        windows.Form1->openUnit(path);
        // Builds the expected order, newest first, in the same way as the list itself grows.
        expected.prepend(path);
    }
    QStringList shown;
    // Ten units are opened and eight stay: "&1 " goes with Unit10.pas and "&8 " with Unit3.pas,
    // while Unit1.pas and Unit2.pas have dropped out.
    for (qsizetype index = 0; index < 8; ++index)
        shown.append(QStringLiteral("&%1 ").arg(index + 1) + expected[index]);
    QCOMPARE(recentMenu(*windows.Form1), shown);
}

void TestDesktopWindow::goneRecentUnitIsSaidAndTakenOff()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    const QString kept = unitPath("Kept.pas");
    const QString gone = unitPath("Gone.pas");
    form.openUnit(kept);
    form.openUnit(gone);
    // Removed after it was opened, so its entry stands at the top of the menu without a file
    // behind it.
    QFile::remove(gone);

    control<QMenu>(form, "menuRecent")->actions().at(0)->trigger();

    QCOMPARE(windows.dialogs.errors(),
             QStringList{gone + " is no longer there; it was taken off the recent units."});
    // The entry that is left moves up and takes the number 1.
    QCOMPARE(recentMenu(form), QStringList{"&1 " + kept});
    QCOMPARE(status(form), QString("Nothing was opened"));
    // The unit open before stays open.
    QCOMPARE(QString::fromStdString(form.editingState().unitPath), gone);
    // The first windows still exist here, so the shorter list must have been written when the
    // entry was taken off and not only at exit.
    StartedWindows restarted;
    QCOMPARE(recentMenu(*restarted.Form1), QStringList{"&1 " + kept});
}

// After a save the editor shows the whole unit, its body set apart from the line on which a
// read finds it: here the line adopt put in front of the unit's own header, a // comment.
void TestDesktopWindow::savedUnitSetsItsBodyApartWhereAReadFindsIt()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.openUnit(unitPath("Adopted.pas", "foreign_vcs_keywords_adopted.pas"));
    QTest::keyClicks(control<QLineEdit>(form, "edtComm"), "reviewed");
    clickButton(form, "btnAddComm");
    clickButton(form, "btnSave");
    QVERIFY(windows.dialogs.messages.isEmpty());

    auto *memo = control<QPlainTextEdit>(form, "Memo1");
    // Extra selections only change how text is drawn, so the body can be set apart without
    // altering the document or its undo history.
    const QList<QTextEdit::ExtraSelection> apart = memo->extraSelections();
    QCOMPARE(apart.size(), 1);
    const QTextCursor &body = apart.front().cursor;
    // The start is checked by the text of its line and not by a number, so the test does not
    // depend on the length of the block.
    QCOMPARE(memo->document()->findBlock(body.selectionStart()).text(),
             QString("// The unit's own header follows."));
    // characterCount includes the closing paragraph mark, so the last position is one less: a
    // document holding "ab" counts 3 and ends at position 2. The selection therefore reaches to
    // the very end.
    QCOMPARE(body.selectionEnd(), memo->document()->characterCount() - 1);
    QVERIFY(memo->toPlainText().contains("reviewed"));
}

void TestDesktopWindow::titleNamesTheUnitAndItsUnsavedChanges()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    // Keeps the date format independent of the locale of the machine that runs the test.
    form.setLocaleSource([] { return QLocale(QLocale::English, QLocale::UnitedStates); });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QString("Pascal Quillmark"));
    QCOMPARE(form.windowHandle()->title(), QString("Pascal Quillmark"));

    form.openUnit(unitPath("Foo.pas"));
    // windowTitle gives the text with its [*] mark. Qt replaces the mark with * or with nothing
    // for the native window, so what the user sees is checked on the window handle.
    QCOMPARE(form.windowTitle(), QString("Foo.pas[*] - Pascal Quillmark"));
    QVERIFY(!form.isWindowModified());
    QCOMPARE(form.windowHandle()->title(), QString("Foo.pas - Pascal Quillmark"));

    // What goes into the unit's block is a change; the comment line and the date are not.
    QTest::keyClicks(control<QLineEdit>(form, "edtComm"), "a comment");
    control<QDateEdit>(form, "DateTimePicker1")->setDate(QDate(2025, 3, 7));
    QVERIFY(!form.isWindowModified());
    // Selected first, so that the typed years replace the old text instead of being added to it.
    control<QLineEdit>(form, "edtYear")->selectAll();
    QTest::keyClicks(control<QLineEdit>(form, "edtYear"), "2019-2025");
    QVERIFY(form.isWindowModified());
    QCOMPARE(form.windowHandle()->title(), QString("Foo.pas* - Pascal Quillmark"));

    clickButton(form, "btnSave");
    QVERIFY(windows.dialogs.messages.isEmpty());
    QVERIFY(!form.isWindowModified());
    // Adding the entry changes the block, although typing the same comment into its line did not.
    clickButton(form, "btnAddComm");
    QVERIFY(form.isWindowModified());
    clickButton(form, "btnSave");
    QVERIFY(!form.isWindowModified());
    QTest::keyClicks(control<QPlainTextEdit>(form, "Memo1"), "x");
    QVERIFY(form.isWindowModified());

    // Another unit opened starts unchanged, under its own name.
    form.openUnit(unitPath("Bar.pas"));
    QCOMPARE(form.windowHandle()->title(), QString("Bar.pas - Pascal Quillmark"));
    QVERIFY(!form.isWindowModified());
}

void TestDesktopWindow::statusTellsTheLastOutcome()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    const QString path = unitPath("Status.pas");
    const QString refused = unitPath("Refused.pas", "unit_on_line_3.pas");
    // Never created, so opening it fails each time.
    const QString missing = folder.filePath("missing.pas");

    // Each step: what it does, and the status it leaves.
    const QList<std::pair<std::function<void()>, QString>> steps{
        {[&] { form.openUnit(path); }, "Opened " + path},
        {[&] { clickButton(form, "btnAddComm"); }, "Creating your comment!"},
        {[&] { clickButton(form, "btnSave"); }, "Saving your Copyright/ID block comment"},
        {[&] { form.openUnit(missing); }, "Nothing was opened"},
        {[&] { clickButton(form, "btnSave"); }, "Saving your Copyright/ID block comment"},
        {[&] { clickButton(form, "btnOpen"); }, "Nothing was opened"},  // cancelled
        {[&] { form.openUnit(refused); },
         "The head of this unit is in another form: line 3 is not this tool's project line."
         " Save Unit offers to put a Copyright/ID block in front of it."},
        {[&] { clickButton(form, "btnSave"); }, "Nothing was written"},
    };
    // The statuses are collected and compared once at the end, so a wrong one does not keep the
    // later steps from running.
    QStringList statuses;
    QStringList expected;
    for (const auto &[step, after] : steps) {
        step();
        statuses.append(status(form));
        expected.append(after);
    }
    QCOMPARE(statuses, expected);
}

void TestDesktopWindow::quitAndHelpKeys()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.show();
    // Key presses sent to the form reach its shortcuts only while the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // The buttons answer Alt and their underlined letter.
    QCOMPARE(control<QPushButton>(form, "btnOpen")->shortcut(), QKeySequence("Alt+O"));
    QCOMPARE(control<QPushButton>(form, "btnSave")->shortcut(), QKeySequence("Alt+S"));
    QCOMPARE(control<QPushButton>(form, "btnAddComm")->shortcut(), QKeySequence("Alt+D"));

    // The date's label answers Alt+T, which no other control takes.
    QCOMPARE(control<QLabel>(form, "LabelDate")->text(), QString("Da&te:"));
    QTest::keyClick(&form, Qt::Key_T, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), control<QWidget>(form, "DateTimePicker1"));

    // F1 opens the user's manual; About is in the Help menu.
    QTest::keyClick(&form, Qt::Key_F1);
    QCOMPARE(windows.dialogs.manualsShown.size(), 1);
    bool aboutShown = false;
    // Queued before About is triggered, because trigger() does not return until the box has
    // closed.
    answerModal<AboutDialog>([&](AboutDialog *box) {
        aboutShown = true;
        QTest::keyClick(box, Qt::Key_Escape);
    });
    form.findChild<QAction *>("About1")->trigger();
    // Stays false if the box was never the modal dialog, in which case the callback did not run.
    QVERIFY(aboutShown);

    // The platform of the tests leaves no window active once a dialog has closed.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The last step of the test, since it closes the window the other keys need.
    QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!form.isVisible());
}

// Without a translation the report is the core's English, word for word as the core words it.
void TestDesktopWindow::refusalsKeepTheCoresWordsInEnglish()
{
    using quill::RefusalKind;
    // Fills only the three fields the messages below use; the path stays empty for refusals that
    // do not name the unit.
    const auto fields = [](long line, std::string quoted, std::string path = {}) {
        quill::FailureFields f;
        f.line = line;
        f.quoted = std::move(quoted);
        f.path = std::move(path);
        return f;
    };
    quill::FailureFields form = fields(0, "object Form1: TForm1", "/u/Form1.pas");
    // Each case pairs a kind of refusal and its fields with the full text expected for them.
    const struct {
        RefusalKind kind;
        quill::FailureFields fields;
        const char *text;
    } cases[] = {
        {RefusalKind::codeChange, fields(7, "x := (1);"),
         "Saving would change the code on line 7 (x := (1);): nothing was written. Give the "
         "unit a Copyright/ID block of five comment lines first."},
        {RefusalKind::droppedBytes, fields(2, "begin"),
         "Saving would change the code on line 2 (begin): nothing was written. The unit holds "
         "a Ctrl-Z byte or a lone carriage return, which a save drops; remove it first."},
        {RefusalKind::blockIntoCode, fields(3, "// a): b"),
         "Saving would turn line 3 (// a): b) of the Copyright/ID block into code: nothing was "
         "written. Make every line of the block a // comment."},
        {RefusalKind::ctrlZInBlock, fields(4, ""),
         "Saving would put a Ctrl-Z byte on line 4, where the next read would end the unit: "
         "nothing was written. Remove it first."},
        {RefusalKind::blockChangedElsewhere, fields(0, "", "/u/Foo.pas"),
         "The Copyright/ID block of /u/Foo.pas was changed by another program since it was "
         "opened. Open it again."},
        {RefusalKind::notPlainComments, fields(6, "{ History }", "/u/Foo.pas"),
         "Line 6 of /u/Foo.pas is not a // comment line ({ History }): a save writes only "
         "below // comment lines, so nothing was written. Give the unit a Copyright/ID block "
         "in front of it first (quillmark-cli adopt puts one there)."},
        {RefusalKind::notPascalUnit, form,
         "/u/Form1.pas is not a Pascal unit: its code begins with \"object Form1: TForm1\", "
         "not with unit, program, library or package, so it gets no Copyright/ID block. An "
         "include file gets one when its name ends in .inc."},
        // A % in a quoted line is kept, never taken for a place of the form.
        {RefusalKind::adoptCodeChange, fields(5, "x := 100%1"),
         "Adopting would change the code on line 5 (x := 100%1): nothing was written."},
    };
    // The same words are asked for twice: from the exception itself, as UTF-8, and from
    // errorReport, which makes the text for the window. A wording changed in only one of the two
    // places fails here.
    for (const auto &c : cases) {
        const quill::Refusal refusal(c.kind, c.fields);
        QCOMPARE(QString::fromUtf8(refusal.what()), QString(c.text));
        QCOMPARE(errorReport(refusal), QString(c.text));
    }
}

QTEST_MAIN(TestDesktopWindow)
#include "test_desktop_window.moc"
