/*
 * Opens and saves Pascal units that begin with someone else's header through the main window, and
 * compares the status bar, the offers, the file bytes and the stored company with fixed texts.
 * Each test builds its own StartedWindows, whose fake dialogs record what was asked and give the
 * answer set beforehand. The tests share one temporary folder and one settings file. That file is
 * deleted around each test, because a company stored by one save would otherwise fill the field in
 * the next window.
 */
#include "application_setup.h"
#include "company_setting.h"
#include "main_window.h"
#include "window_test_support.h"

#include <QDate>
#include <QDir>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Two slashes and 78 stars make a line of 80 characters.
const QByteArray rule = "//" + QByteArray(78, '*');
const QString thisYear = QString::number(QDate::currentDate().year());

QString statusFor(const QString &where)
{
    return "The head of this unit is in another form: " + where
           + ". Save Unit offers to put a Copyright/ID block in front of it.";
}

// Takes the path as it was handed to the window, and the text found on the unit's third line, here
// "$Workfile$".
QString refusalFor(const QString &path, const QString &line3)
{
    return "Line 3 of " + path + " is not this tool's project line (" + line3
           + "): saving would overwrite it, so nothing was written. Give the unit a"
             " Copyright/ID block in front of its own header first.";
}

}  // namespace

// A unit whose head is in another form than the tool's, through the window: the status bar
// says so when it is opened, and Save Unit offers a block in front of it rather than writing
// over it.
class TestForeignHead : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the tests, and init and cleanup around each test function and
    // each data row.
    void initTestCase();
    void init();
    void cleanup();

    void openSaysTheHeadIsInAnotherForm_data();
    void openSaysTheHeadIsInAnotherForm();
    void openingAUnitInFormAfterwardsSaysItWasOpened();
    void decliningTheOfferWritesNothing();
    void acceptingTheOfferAdoptsAndSaves();

private:
    // The window with the VCS-keyword unit open, a company and an entry typed.
    QString openAndTypeAnEntry(StartedWindows &windows);

    // Lives as long as the test object, so units written by one test are still there for the next.
    QTemporaryDir folder;
    QString settingsPath;
};

void TestForeignHead::initTestCase()
{
    setUpApplication();
    // A failure here makes Qt Test skip the test functions.
    QVERIFY(folder.isValid());
    settingsPath = QString::fromStdString(quill::companySettingsPath());
}

void TestForeignHead::init()
{
    // The result is ignored, since remove returns false when there is no file yet.
    QFile::remove(settingsPath);
}

void TestForeignHead::cleanup()
{
    QFile::remove(settingsPath);
}

void TestForeignHead::openSaysTheHeadIsInAnotherForm_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("where");
    const QString line3 = "line 3 is not this tool's project line";
    QTest::newRow("version-control keywords") << "foreign_vcs_keywords.pas" << line3;
    QTest::newRow("GPL in braces") << "foreign_gpl_braces.pas" << line3;
    QTest::newRow("JCL box") << "foreign_jcl_box.pas" << line3;
    QTest::newRow("(* *) header") << "foreign_paren_star.pas" << line3;
    QTest::newRow("unit line on line 5") << "unit_on_line_5.pas"
                                         << "line 5 is not this tool's copyright line";
}

void TestForeignHead::openSaysTheHeadIsInAnotherForm()
{
    QFETCH(QString, fixture);
    QFETCH(QString, where);
    StartedWindows windows;
    const MainWindow &form = *windows.Form1;
    // Typed before the unit is opened, so the check further down shows that opening leaves the
    // company alone. keyClicks adds to what is there, so the field has to start empty.
    QTest::keyClicks(control<QLineEdit>(form, "edtComp"), "Acme Ltd");
    const QString path = folder.filePath(fixture);
    openThroughWindow(windows, path, fixtureBytes(fixture));

    // Opening raises no dialog: the offer comes only with Save Unit.
    QVERIFY(windows.dialogs.messages.isEmpty());
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(), statusFor(where));
    // Nothing is taken from someone else's head: the fields and the change log are those of
    // the block a save would put in front of it.
    QCOMPARE(control<QLineEdit>(form, "edtProj")->text(), QString("Project Name"));
    QCOMPARE(control<QLineEdit>(form, "edtYear")->text(), thisYear);
    QCOMPARE(control<QLineEdit>(form, "edtComp")->text(), QString("Acme Ltd"));
    QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(),
             "//\n//\n" + QString::fromLatin1(rule) + "\n");
    QCOMPARE(readFile(path), fixtureBytes(fixture));
}

// Goes from a foreign head to one in form and back, so neither status text may outlast the unit it
// belongs to.
void TestForeignHead::openingAUnitInFormAfterwardsSaysItWasOpened()
{
    StartedWindows windows;
    const MainWindow &form = *windows.Form1;
    auto *status = control<QLabel>(form, "statusPanel");
    openThroughWindow(windows, folder.filePath("f.pas"), fixtureBytes("foreign_jcl_box.pas"));
    QCOMPARE(status->text(), statusFor("line 3 is not this tool's project line"));

    openThroughWindow(windows, folder.filePath("a.pas"), fixtureBytes("full_block.pas"));
    QCOMPARE(status->text(), "Opened " + QDir::toNativeSeparators(folder.filePath("a.pas")));
    openThroughWindow(windows, folder.filePath("f.pas"), fixtureBytes("foreign_jcl_box.pas"));
    QCOMPARE(status->text(), statusFor("line 3 is not this tool's project line"));
}

QString TestForeignHead::openAndTypeAnEntry(StartedWindows &windows)
{
    MainWindow &form = *windows.Form1;
    // The entry's date is compared byte for byte with a fixture, so the locale is fixed and not
    // left to the environment.
    form.setLocaleSource([] { return QLocale(QLocale::English, QLocale::UnitedStates); });
    const QString path = folder.filePath("IdDemo.pas");
    openThroughWindow(windows, path, fixtureBytes("foreign_vcs_keywords.pas"));
    auto *project = control<QLineEdit>(form, "edtProj");
    // Without clearing, the keys would be added to the text already in the field.
    project->clear();
    QTest::keyClicks(project, "Indy Demo");
    auto *year = control<QLineEdit>(form, "edtYear");
    year->clear();
    QTest::keyClicks(year, "2025");
    QTest::keyClicks(control<QLineEdit>(form, "edtComp"), "Acme Ltd");
    // A fixed date, as the fixture cannot follow today's.
    control<QDateEdit>(form, "DateTimePicker1")->setDate(QDate(2025, 3, 7));
    QTest::keyClicks(control<QLineEdit>(form, "edtComm"), "adopted");
    clickButton(form, "btnAddComm");
    return path;
}

void TestForeignHead::decliningTheOfferWritesNothing()
{
    StartedWindows windows;
    const MainWindow &form = *windows.Form1;
    const QString path = openAndTypeAnEntry(windows);
    const QString changeLog = control<QPlainTextEdit>(form, "Memo1")->toPlainText();

    clickButton(form, "btnSave");

    QCOMPARE(windows.dialogs.offers(), QStringList{refusalFor(path, "$Workfile$")});
    QCOMPARE(windows.dialogs.errors(), QStringList());
    QCOMPARE(readFile(path), fixtureBytes("foreign_vcs_keywords.pas"));
    // A declined save must not store the company. The file may be absent, and it is read only if
    // it exists.
    QVERIFY(!QFile::exists(settingsPath) || !readFile(settingsPath).contains("Company="));
    QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(), changeLog);
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(), QString("Nothing was written"));
}

void TestForeignHead::acceptingTheOfferAdoptsAndSaves()
{
    StartedWindows windows;
    const MainWindow &form = *windows.Form1;
    // Set before the click on Save Unit, because the offer is answered during that click.
    windows.dialogs.acceptBlockInFront = true;
    const QString path = openAndTypeAnEntry(windows);

    clickButton(form, "btnSave");

    QCOMPARE(windows.dialogs.offers(), QStringList{refusalFor(path, "$Workfile$")});
    QCOMPARE(windows.dialogs.errors(), QStringList());
    // The fields and the entry typed before the save went into the block; the unit's own
    // header stands below it, every byte as it was.
    const QByteArray adopted = fixtureBytes("foreign_vcs_keywords_adopted.pas");
    QCOMPARE(readFile(path), adopted);
    // Checks the expected fixture itself: its tail must be the foreign unit unchanged.
    QVERIFY(adopted.endsWith(fixtureBytes("foreign_vcs_keywords.pas")));
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(),
             QString("Saving your Copyright/ID block comment"));
    // The file has CRLF line ends and the memo plain newlines, so the expected text is converted
    // first.
    QCOMPARE(control<QPlainTextEdit>(form, "Memo1")->toPlainText(),
             QString::fromLatin1(adopted).replace("\r\n", "\n"));

    // The unit is now the tool's: the next save asks nothing and writes the same bytes.
    clickButton(form, "btnSave");
    // The list keeps growing with each offer, so a count still at 1 means that the second save
    // asked nothing.
    QCOMPARE(windows.dialogs.offers().size(), 1);
    QCOMPARE(windows.dialogs.errors(), QStringList());
    QCOMPARE(readFile(path), adopted);
    // A second set of windows stands for the next start and gets the company from what the save
    // stored.
    StartedWindows nextRun;
    QCOMPARE(control<QLineEdit>(*nextRun.Form1, "edtComp")->text(), QString("Acme Ltd"));
}

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestForeignHead)
#include "test_foreign_head.moc"
