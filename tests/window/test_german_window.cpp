#include "about_dialog.h"
#include "application_setup.h"
#include "main_window.h"
#include "modal_helper.h"
#include "quill_error.h"
#include "refusal_text.h"
#include "window_test_support.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextLayout>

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
};

void TestGermanWindow::initTestCase()
{
    QCOMPARE(QLocale::system().name(), QString("de_DE"));
    setUpApplication();
    installTranslations(QLocale::system());
}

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
    const QObject *object = windows.Form1->findChild<QObject *>(name);
    QVERIFY(object);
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
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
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
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Abbrechen"));
    StartedWindows windows;
    QCOMPARE(windows.AboutBox->windowTitle(), u"Über"_qs);
}

// The About box's description wraps between words, never after the hyphen of
// "Copyright/ID-Blockkommentar", which would leave "Copyright/ID-" on a line of its own.
void TestGermanWindow::aboutTextWrapsBetweenWords()
{
    StartedWindows windows;
    bool checked = false;
    answerModal<AboutDialog>([&](AboutDialog *box) {
        const QLabel *comments = box->Comments;
        QCOMPARE(comments->text(), u"Werkzeug für den Copyright/ID\u2011Blockkommentar"_qs);
        QTextLayout layout(comments->text(), comments->font());
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrap);
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(comments->width());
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
    const quill::Refusal code(quill::RefusalKind::codeChange,
                              "Saving would change the code on line 7 (x := (1);): nothing was "
                              "written. Give the unit a Copyright/ID block of five comment "
                              "lines first.",
                              7);
    QCOMPARE(refusalReport(code),
             u"Speichern würde den Code in Zeile 7 (x := (1);) ändern: Es wurde nichts "
             u"geschrieben. Geben Sie der Unit zuerst einen Copyright/ID-Block aus fünf "
             u"Kommentarzeilen."_qs);
    const quill::Refusal elsewhere(quill::RefusalKind::blockChangedElsewhere,
                                   "The Copyright/ID block of /u/Foo Bar.pas was changed by "
                                   "another program since it was opened. Open it again.");
    QCOMPARE(refusalReport(elsewhere),
             u"Der Copyright/ID-Block von /u/Foo Bar.pas wurde seit dem Öffnen von einem anderen "
             u"Programm geändert. Öffnen Sie die Unit erneut."_qs);
    const quill::Refusal notPlain(quill::RefusalKind::notPlainComments,
                                  "Line 6 of /u/Foo.pas is not a // comment line ({ 100% sure }):"
                                  " a save writes only below // comment lines, so nothing was"
                                  " written. Give the unit a Copyright/ID block in front of it"
                                  " first (quillmark-cli adopt puts one there).",
                                  6);
    QCOMPARE(refusalReport(notPlain),
             u"Zeile 6 von /u/Foo.pas ist keine //-Kommentarzeile ({ 100% sure }): Gespeichert "
             u"wird nur unterhalb von //-Kommentarzeilen, daher wurde nichts geschrieben. Geben "
             u"Sie der Unit zuerst einen Copyright/ID-Block davor (quillmark-cli adopt setzt "
             u"einen dorthin)."_qs);
    const quill::Refusal typed(quill::RefusalKind::notPlainComments,
                               "Line 7 of the Copyright/ID block would not be a // comment line"
                               " ({ note }): a save writes only // comment lines, so nothing was"
                               " written. Make every line of the block a // comment.",
                               7);
    QCOMPARE(refusalReport(typed),
             u"Zeile 7 des Copyright/ID-Blocks wäre keine //-Kommentarzeile ({ note }): "
             u"Gespeichert werden nur //-Kommentarzeilen, daher wurde nichts geschrieben. Machen "
             u"Sie jede Zeile des Blocks zu einem //-Kommentar."_qs);
    const quill::Refusal ctrlZ(quill::RefusalKind::ctrlZOnDisk,
                               "Line 6 of the Copyright/ID block holds a Ctrl-Z byte, where Free"
                               " Pascal ends the unit: a save would drop it and what a read skips"
                               " behind it, so nothing was written. Remove it first.",
                               6);
    QCOMPARE(refusalReport(ctrlZ),
             u"Zeile 6 des Copyright/ID-Blocks enthält ein Strg-Z-Byte, an dem Free Pascal die "
             u"Unit beendet: Beim Speichern fielen es und das, was das Lesen dahinter "
             u"überspringt, weg, daher wurde nichts geschrieben. Entfernen Sie es zuerst."_qs);
    const quill::Refusal form(quill::RefusalKind::notPascalUnit,
                              "/u/Form1.pas is not a Pascal unit: its code begins with \"object"
                              " Form1: TForm1\", not with unit, program, library or package, so"
                              " it gets no Copyright/ID block. An include file gets one when its"
                              " name ends in .inc.");
    QCOMPARE(refusalReport(form),
             u"/u/Form1.pas ist keine Pascal-Unit: Der Code darin beginnt mit „object Form1: "
             u"TForm1“, nicht mit unit, program, library oder package, daher bekommt sie keinen "
             u"Copyright/ID-Block. Eine Include-Datei bekommt einen, wenn ihr Name auf .inc "
             u"endet."_qs);
    const quill::Refusal noCode(quill::RefusalKind::notPascalUnit,
                                "/u/Notes.pas is not a Pascal unit: it holds no code, so it gets"
                                " no Copyright/ID block. An include file gets one when its name"
                                " ends in .inc.");
    QCOMPARE(refusalReport(noCode),
             u"/u/Notes.pas ist keine Pascal-Unit: Die Datei enthält keinen Code, daher bekommt "
             u"sie keinen Copyright/ID-Block. Eine Include-Datei bekommt einen, wenn ihr Name auf "
             u".inc endet."_qs);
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
    QCOMPARE(form.windowTitle(), QString("Demo.pas[*] - Pascal Quillmark"));
    clickButton(form, "btnAddComm");
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(),
             QString("Ihr Kommentar ist eingetragen!"));
    QVERIFY(control<QPlainTextEdit>(form, "Memo1")->toPlainText().contains(
        QDate::currentDate().toString("dd.MM.yyyy")));
}

QTEST_MAIN(TestGermanWindow)
#include "test_german_window.moc"
