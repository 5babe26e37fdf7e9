/*
 * Checks that the program speaks German in its captions, About box, refusal reports, status bar
 * and put-back offer, and that Qt's own dialog words are translated as well. The translations are
 * installed once, before any window is built, and each test that needs a window then makes its own
 * StartedWindows. Expected texts are written out whole, with paths and quoted code in place, so
 * both the wording and the filled-in values are compared. The last two tests prepare files on disk
 * first, an interrupted save and a settings file open to all writers, and then open a unit through
 * the button with the fake dialog's choice set beforehand.
 */
#include "about_dialog.h"
#include "application_setup.h"
#include "main_window.h"
#include "modal_helper.h"
#include "platform.h"
#include "quill_error.h"
#include "refusal_text.h"
#include "save_journal.h"
#include "window_test_support.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextLayout>

#include <sys/stat.h>

// The window under LANG=de_DE.UTF-8 (CTest sets it): the program's texts and Qt's own in German,
// the date in the German short format.
class TestGermanWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void captionsSpeakGerman_data();
    void captionsSpeakGerman();
    void qtsOwnDialogsSpeakGerman();
    void aboutTextWrapsBetweenWords();
    void refusalsAreTranslatedKeepingTheirQuotes();
    void statusAndTitleSpeakGerman();
    void stoppedSaveIsToldOfInGerman();
    void skippedSettingsAreToldOfInGerman();
};

void TestGermanWindow::initTestCase()
{
    // Stops the run at once if the environment is not German, instead of letting each text
    // comparison fail for that reason.
    QCOMPARE(QLocale::system().name(), QString("de_DE"));
    setUpApplication();
    // Has to come before the first StartedWindows, whose captions are compared with the German
    // texts.
    installTranslations(QLocale::system());
}

// Each row gives an object name and the caption with its ampersand, so a translation that moves
// the shortcut letter fails as well.
void TestGermanWindow::captionsSpeakGerman_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("btnOpen") << "btnOpen" << u"Unit &öffnen"_qs;
    QTest::newRow("btnSave") << "btnSave" << "Unit &speichern";
    QTest::newRow("btnAddComm") << "btnAddComm" << "&Eintragen";
    QTest::newRow("Label2") << "Label2" << "&Projekt:";
    QTest::newRow("Label3") << "Label3" << "&Jahr:";
    QTest::newRow("Label4") << "Label4" << "&Firma:";
    QTest::newRow("LabelDate") << "LabelDate" << "Da&tum:";
    QTest::newRow("menuHelp") << "menuHelp" << "&Hilfe";
    QTest::newRow("actionManual") << "actionManual" << "&Handbuch";
    QTest::newRow("Label5") << "Label5" << u"&Kommentar für das Änderungsprotokoll:"_qs;
    QTest::newRow("menuFile") << "menuFile" << "&Datei";
    QTest::newRow("menuRecent") << "menuRecent" << u"&Zuletzt geöffnet"_qs;
    QTest::newRow("Exit1") << "Exit1" << "&Beenden";
    QTest::newRow("About1") << "About1" << u"Ü&ber"_qs;
}

void TestGermanWindow::captionsSpeakGerman()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    StartedWindows windows;
    // Looked up as a plain QObject because the rows mix buttons, labels, menus and actions. The
    // casts below then find the right getter.
    const QObject *object = windows.Form1->findChild<QObject *>(name);
    QVERIFY(object);
    // Stays empty for an object of another kind, and the comparison then fails.
    QString shown;
    if (const auto *button = qobject_cast<const QPushButton *>(object))
        shown = button->text();
    else if (const auto *label = qobject_cast<const QLabel *>(object))
        shown = label->text();
    else if (const auto *menu = qobject_cast<const QMenu *>(object))
        shown = menu->title();
    else if (const auto *action = qobject_cast<const QAction *>(object))
        shown = action->text();
    QCOMPARE(shown, caption);
    // A German caption fits its button: "Unit speichern" is longer than the designed width.
    if (const auto *button = qobject_cast<const QPushButton *>(object)) {
        // The style is asked how much room the button leaves for its contents, using the button's
        // real state and size, since frame and margins differ between styles.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // The ampersand is not drawn, so it is taken out of a copy before measuring: "Unit
        // &speichern" is measured as "Unit speichern".
        QVERIFY(contents.width()
                >= button->fontMetrics().horizontalAdvance(QString(shown).remove(u'&')));
    }
    // The German short date, as the locale gives it, with the year's century.
    QCOMPARE(control<QDateEdit>(*windows.Form1, "DateTimePicker1")->displayFormat(),
             QString("dd.MM.yyyy"));
}

void TestGermanWindow::qtsOwnDialogsSpeakGerman()
{
    // The file dialog's and the message boxes' own words come from Qt's translation.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Suchen in:"));
    // Qt keeps the words of its standard buttons under the context QPlatformTheme. translate gives
    // back the source text when it finds no translation, so an absent Qt catalogue would show as
    // "Cancel".
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Abbrechen"));
    StartedWindows windows;
    QCOMPARE(windows.AboutBox->windowTitle(), u"Über"_qs);
}

// The About box's description wraps between words, never after the hyphen of
// "Copyright/ID-Blockkommentar", which would leave "Copyright/ID-" on a line of its own.
void TestGermanWindow::aboutTextWrapsBetweenWords()
{
    StartedWindows windows;
    // Set only at the end of the callback. A failed check in there returns from the lambda alone,
    // so the test also needs this flag to see that the callback ran through.
    bool checked = false;
    // Arranged before the action is triggered, because the modal box holds up the test until it is
    // closed.
    answerModal<AboutDialog>([&](AboutDialog *box) {
        const QLabel *comments = box->Comments;
        // U+2011 is the non-breaking hyphen, which gives the line no place to break after "ID".
        QCOMPARE(comments->text(), u"Werkzeug für den Copyright/ID\u2011Blockkommentar"_qs);
        // QLabel does not tell where it wraps, so the same text, font and width are laid out again
        // here.
        QTextLayout layout(comments->text(), comments->font());
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrap);
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides how much text the line takes, so it must be set before textStart
            // and textLength are read.
            line.setLineWidth(comments->width());
            // Trimming drops the space at the break, which would otherwise hide a hyphen before it
            // from endsWith.
            lines.append(comments->text().mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        for (const QString &line : lines)
            QVERIFY2(!line.endsWith(u'-') && !line.endsWith(QChar(0x2011)), qPrintable(line));
        QVERIFY(lines.size() <= 2);
        checked = true;
        box->accept();
    });
    windows.Form1->findChild<QAction *>("About1")->trigger();
    QVERIFY(checked);
}

void TestGermanWindow::refusalsAreTranslatedKeepingTheirQuotes()
{
    using quill::RefusalKind;
    // Builds the values a refusal fills into its text. The path may be left out for the kinds
    // whose report names no file.
    const auto fields = [](long line, std::string quoted, std::string path = {}) {
        quill::FailureFields f;
        f.line = line;
        f.quoted = std::move(quoted);
        f.path = std::move(path);
        return f;
    };
    // The same refusal kind has two reports: with code it quotes the first code found, and with
    // holdsCode false it says that the file holds none.
    quill::FailureFields noCode = fields(0, "", "/u/Notes.pas");
    noCode.holdsCode = false;
    // The quotes are chosen to be awkward: "x := (1);" brings its own parentheses into a pair of
    // them, and "{ 100% sure }" has a percent sign that must come through as it is.
    const struct {
        RefusalKind kind;
        quill::FailureFields fields;
        QString report;
    } cases[] = {
        {RefusalKind::codeChange, fields(7, "x := (1);"),
         u"Speichern würde den Code in Zeile 7 (x := (1);) ändern: Es wurde nichts "
         u"geschrieben. Geben Sie der Unit zuerst einen Copyright/ID-Block aus fünf "
         u"Kommentarzeilen."_qs},
        {RefusalKind::blockChangedElsewhere, fields(0, "", "/u/Foo Bar.pas"),
         u"Der Copyright/ID-Block von /u/Foo Bar.pas wurde seit dem Öffnen von einem anderen "
         u"Programm geändert. Öffnen Sie die Unit erneut."_qs},
        {RefusalKind::notPlainComments, fields(6, "{ 100% sure }", "/u/Foo.pas"),
         u"Zeile 6 von /u/Foo.pas ist keine //-Kommentarzeile ({ 100% sure }): Gespeichert "
         u"wird nur unterhalb von //-Kommentarzeilen, daher wurde nichts geschrieben. Geben "
         u"Sie der Unit zuerst einen Copyright/ID-Block davor (quillmark-cli adopt setzt "
         u"einen dorthin)."_qs},
        {RefusalKind::blockLineNotPlain, fields(7, "{ note }"),
         u"Zeile 7 des Copyright/ID-Blocks wäre keine //-Kommentarzeile ({ note }): "
         u"Gespeichert werden nur //-Kommentarzeilen, daher wurde nichts geschrieben. Machen "
         u"Sie jede Zeile des Blocks zu einem //-Kommentar."_qs},
        {RefusalKind::copyrightLineNotReadBack, fields(5, "// Copyright (c) 2019 2K Labs"),
         u"Zeile 5 des Copyright/ID-Blocks (// Copyright (c) 2019 2K Labs) ergäbe gelesen ein "
         u"anderes Jahr oder eine andere Firma, daher wurde nichts geschrieben. Geben Sie das "
         u"Jahr als JJJJ oder JJJJ-JJJJ ab 2000 an und nach einem vierstelligen Jahr eine "
         u"Firma, die nicht mit 2 beginnt."_qs},
        {RefusalKind::ctrlZOnDisk, fields(6, ""),
         u"Zeile 6 des Copyright/ID-Blocks enthält ein Strg-Z-Byte, an dem Free Pascal die "
         u"Unit beendet: Beim Speichern fielen es und das, was das Lesen dahinter "
         u"überspringt, weg, daher wurde nichts geschrieben. Entfernen Sie es zuerst."_qs},
        {RefusalKind::notPascalUnit, fields(0, "object Form1: TForm1", "/u/Form1.pas"),
         u"/u/Form1.pas ist keine Pascal-Unit: Der Code darin beginnt mit „object Form1: "
         u"TForm1“, nicht mit unit, program, library oder package, daher bekommt sie keinen "
         u"Copyright/ID-Block. Eine Include-Datei bekommt einen, wenn ihr Name auf .inc "
         u"endet."_qs},
        {RefusalKind::notPascalUnit, noCode,
         u"/u/Notes.pas ist keine Pascal-Unit: Die Datei enthält keinen Code, daher bekommt "
         u"sie keinen Copyright/ID-Block. Eine Include-Datei bekommt einen, wenn ihr Name auf "
         u".inc endet."_qs},
    };
    // The first mismatch ends the test, so the cases after it are not compared in that run.
    for (const auto &c : cases)
        QCOMPARE(errorReport(quill::Refusal(c.kind, c.fields)), c.report);
}

void TestGermanWindow::statusAndTitleSpeakGerman()
{
    QTemporaryDir folder;
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    const QString path = folder.filePath("Demo.pas");
    writeFile(path, fixtureBytes("full_block.pas"));
    form.openUnit(path);
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(), path + u" geöffnet"_qs);
    // windowTitle returns Qt's [*] placeholder as it is; it marks where the sign for unsaved
    // changes goes.
    QCOMPARE(form.windowTitle(), QString("Demo.pas[*] - Pascal Quillmark"));
    // No comment was typed and no date set, so the new entry is expected to bear today's date in
    // the German format.
    clickButton(form, "btnAddComm");
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(),
             QString("Ihr Kommentar ist eingetragen!"));
    QVERIFY(control<QPlainTextEdit>(form, "Memo1")->toPlainText().contains(
        QDate::currentDate().toString("dd.MM.yyyy")));
}

// A save in place stopped after its first block: the offer to put the old content back, and the
// status bar after it was put back, in German.
void TestGermanWindow::stoppedSaveIsToldOfInGerman()
{
    QTemporaryDir folder;
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    // Must be set before the windows are built, so that the test's configuration stays inside the
    // temporary folder. The guard is declared before the windows and so runs after they are gone,
    // but before the folder is deleted.
    qputenv("XDG_CONFIG_HOME", folder.filePath("config").toUtf8());
    const auto restoreConfig = qScopeGuard([&config] { qputenv("XDG_CONFIG_HOME", config); });
    QByteArray old = fixtureBytes("full_block.pas");
    // The 300 lines add 11890 bytes, so the unit is far longer than the 4096 bytes written below
    // and the stopped save leaves old content behind them.
    for (int line = 0; line < 300; ++line)
        old += "    Total := Total + Items[" + QByteArray::number(line) + "].Price;\r\n";
    QByteArray made = old;
    // The new entry is 30 bytes long and goes in front of the 12/01/2024 entry, which the fixture
    // has to contain. What follows is shifted, so old and new content do not line up.
    made.insert(made.indexOf("// 12/01/2024"), "// 01/03/2025 saved in place\r\n");
    const QString path = folder.filePath("stopped.pas");
    const QString journal = folder.filePath(".stopped.pas.quillmark-journal");
    writeFile(path, old);
    quill::FileStatus unitStatus;
    // Taken while the unit still has its old content, because the journal is given this status
    // together with that content.
    QVERIFY(quill::platform::statPath(QFile::encodeName(path).toStdString(), unitStatus));
    {
        const quill::platform::Folder dir(
            quill::platform::openFolder(QFile::encodeName(folder.path()).toStdString(), false));
        quill::SaveJournal written(dir, path.toStdString(), "stopped.pas", unitStatus,
                                   old.toStdString(), {made.toStdString()});
        // The journal object goes away right after this with no call that ends the write, so its
        // file stays behind as it would after a stop.
        written.beginWrite();
    }
    QFile unit(path);
    // ReadWrite keeps the rest of the file, where WriteOnly would cut it to nothing first. The
    // result is 4096 new bytes followed by old ones.
    QVERIFY(unit.open(QIODevice::ReadWrite));
    QCOMPARE(unit.write(made.left(4096)), 4096);
    // Closing writes out what is buffered; the object itself lives on to the end of the test,
    // after the window has read the file.
    unit.close();

    StartedWindows windows;
    // Both answers are set before the click, since the file dialog and the put-back offer come up
    // while it is handled.
    windows.dialogs.acceptPutBack = true;
    windows.dialogs.nextChoice = path;
    clickButton(*windows.Form1, "btnOpen");
    QCOMPARE(windows.dialogs.messages.size(), 1);
    QCOMPARE(windows.dialogs.messages.constFirst().kind,
             FakeDialogs::Message::Kind::PutBackOffer);
    QCOMPARE(windows.dialogs.messages.constFirst().text,
             path + u" wurde gerade gespeichert, als Quillmark anhielt, und enthält einen Teil "
                    u"des neuen Inhalts: Ihr alter Inhalt in "_qs
                 + journal + u" wurde hier nicht zurückgespielt. Das nächste Speichern der "
                             u"Unit spielt ihn zurück."_qs);
    // Accepting the offer gives back the old content byte for byte, without the 01/03/2025 entry.
    QCOMPARE(readFile(path), old);
    // The status bar joins two reports, first what was put back and from which journal, then the
    // usual message that the unit was opened.
    QCOMPARE(control<QLabel>(*windows.Form1, "statusPanel")->text(),
             path + u" wurde gerade gespeichert, als Quillmark anhielt: Ihr alter Inhalt wurde "
                    u"aus "_qs + journal + u" zurückgespielt. "_qs + path + u" geöffnet"_qs);
}

// A team's settings file that every user may write is skipped, and the status bar says so.
void TestGermanWindow::skippedSettingsAreToldOfInGerman()
{
    QTemporaryDir folder;
    // Placed in the same folder as the unit that is opened below.
    const QString settings = folder.filePath(".quillmark.ini");
    writeFile(settings, "[quillmark]\ncompany = Mallory Inc\n");
    // Adds the write right for others to those the file already has, so its owner can still read
    // it.
    QVERIFY(QFile::setPermissions(settings,
                                  QFile::permissions(settings) | QFileDevice::WriteOther));
    const QString path = folder.filePath("Demo.pas");
    writeFile(path, fixtureBytes("full_block.pas"));
    StartedWindows windows;
    windows.dialogs.nextChoice = path;
    clickButton(*windows.Form1, "btnOpen");
    // Skipping the settings does not stop the opening: the warning comes first and the usual
    // message follows it.
    QCOMPARE(control<QLabel>(*windows.Form1, "statusPanel")->text(),
             u"Die Einstellungsdatei "_qs + settings
                 + u" wurde übergangen: Jeder Benutzer darf in sie schreiben. "_qs + path
                 + u" geöffnet"_qs);
}

// The macro creates the application object before initTestCase runs, so translations can be
// installed there.
QTEST_MAIN(TestGermanWindow)
#include "test_german_window.moc"
