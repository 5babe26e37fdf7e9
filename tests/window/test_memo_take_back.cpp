/*
 * Edits the change-log editor as a user would, saves through the window, and checks the file
 * against one saved from the editor's whole text encoded anew. A data row supplies a unit, an edit
 * and a fragment the saved file must hold; the edit may also force a take-back halfway through.
 * Further tests cover characters the unit's encoding lacks, units large enough to be filled in
 * slices, and the state after a save, when the editor shows the whole unit instead of the change
 * log alone. Edits must wait until the editor is no longer read-only.
 */
#include "application_setup.h"
#include "company_setting.h"
#include "main_window.h"
#include "quill_error.h"
#include "unit_text_codec.h"
#include "unit_writer.h"
#include "window_test_support.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

namespace {

const QByteArray rule = "//" + QByteArray(78, '*');
// Worded as if still under way, but this is the status the tests expect once a save has succeeded.
const QString savedStatus = QStringLiteral("Saving your Copyright/ID block comment");
constexpr int fillWaitMs = 180'000;

QByteArray unitWith(const QByteArray &entries, const QByteArray &bodyLine = "{ body }")
{
    return rule + "\r\n//\r\n// Take Back\r\n//\r\n// Copyright (c) 2024 Acme Ltd\r\n//\r\n"
           + entries + rule + "\r\nunit Taken;\r\n\r\ninterface\r\n" + bodyLine
           + "\r\nimplementation\r\nend.\r\n";
}

// The accent is given as raw bytes, and they decide how the unit is read: "\xE9" before the y is
// not valid UTF-8 and gives a windows-1252 unit, while "\xC3\xA9" is the same letter in UTF-8.
QByteArray numberedEntries(int count, const QByteArray &accent = {})
{
    QByteArray entries;
    for (int entry = 0; entry < count; ++entry)
        entries += "// 1/2/2024 Entr" + accent + "y " + QByteArray::number(entry) + "\r\n";
    return entries;
}

QString u16(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Blocks count from 0. Setting a new cursor also drops any selection, so the next key changes only
// the place moved to.
void moveToBlock(QPlainTextEdit *memo, int block, bool toItsEnd = false)
{
    QTextCursor cursor(memo->document()->findBlockByNumber(block));
    if (toItsEnd)
        cursor.movePosition(QTextCursor::EndOfBlock);
    memo->setTextCursor(cursor);
}

void pressKey(QPlainTextEdit *memo, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(memo, key, modifiers);
}

// What taking the editor's text back as a whole gives: every character encoded anew.
std::string wholeTakeBack(const QPlainTextEdit *memo, const UnitTextCodec &codec)
{
    // Throws a QuillError when a character has no place in the unit's encoding, so callers either
    // use text that can be encoded or catch it.
    return codec.encode(memoTextFromDisplay(memo->document()->toRawText()));
}

}  // namespace

// A command takes the change-log editor's text back as bytes. Only the lines the user changed
// are encoded anew; whatever was edited and however, the bytes must be the ones the whole text
// encoded anew gives, and so must the saved unit.
class TestMemoTakeBack : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void savedUnitIsTheOneTheWholeTextGives_data();
    void savedUnitIsTheOneTheWholeTextGives();
    void characterOutsideTheEncodingIsReportedAsForTheWholeText_data();
    void characterOutsideTheEncodingIsReportedAsForTheWholeText();
    void lenientTakeLeavesAnUnencodableTextForTheNextCommand();
    void editsRightAfterASlicedFillAreTakenBack();
    void editDuringASlicedFillIsTakenAsTheWholeText();
    void savedUnitShowsInAFreshDocumentLikeTheFirst();
    void anEditOfTheSavedBodyIsRefused();

private:
    // The pointers are borrowed from the StartedWindows given to open(), which must outlive this
    // struct.
    struct Opened {
        MainWindow *form;
        QPlainTextEdit *memo;
        QString path;
    };
    Opened open(StartedWindows &windows, const QString &name, const QByteArray &bytes);
    // The failing save of a unit whose file is gone for a moment: the window takes the editor's
    // text back, strictly, and keeps it, without a reshow.
    void takeBackWithoutSaving(StartedWindows &windows, const Opened &opened);
    // Saves through the window and, from a copy of the unit made just before, through the core
    // with the bytes the whole take-back gives; both files must come out the same.
    void saveAndCompare(StartedWindows &windows, const Opened &opened);

    QTemporaryDir folder;
    QString settingsPath;
};

void TestMemoTakeBack::initTestCase()
{
    setUpApplication();
    QVERIFY(folder.isValid());
    settingsPath = QString::fromStdString(quill::companySettingsPath());
}

void TestMemoTakeBack::cleanup()
{
    // Qt Test runs this after every test function and every data row, so settings written by one
    // save cannot affect the next.
    QFile::remove(settingsPath);
}

TestMemoTakeBack::Opened TestMemoTakeBack::open(StartedWindows &windows, const QString &name,
                                                const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    openThroughWindow(windows, path, bytes);
    return {windows.Form1.get(), control<QPlainTextEdit>(*windows.Form1, "Memo1"), path};
}

void TestMemoTakeBack::takeBackWithoutSaving(StartedWindows &windows, const Opened &opened)
{
    // Computed before the click, from the text as the user left it, so that it is independent of
    // what the window takes.
    const std::string expected = wholeTakeBack(opened.memo, opened.form->unitCodec());
    const QString away = opened.path + ".away";
    QVERIFY(QFile::rename(opened.path, away));
    const qsizetype errorsBefore = windows.dialogs.errors().size();
    clickButton(*opened.form, "btnSave");
    // The file goes back before the results are compared: a failed check returns at once and would
    // otherwise leave the unit under its other name.
    QVERIFY(QFile::rename(away, opened.path));
    QCOMPARE(windows.dialogs.errors().size(), errorsBefore + 1);
    QCOMPARE(windows.dialogs.errors().constLast(),
             opened.path + " is no longer there: it was deleted or moved since it was opened. "
                           "Nothing was written.");
    // The bytes are compared here as well as after the save, because a save may drop something,
    // such as a byte-order mark, and so hide a difference in the take itself.
    QCOMPARE(opened.form->windowModel().editorText(), expected);
    QVERIFY(!opened.memo->document()->isModified());
}

void TestMemoTakeBack::saveAndCompare(StartedWindows &windows, const Opened &opened)
{
    const QString reference = opened.path + ".reference";
    // QFile::copy does not overwrite, and a test may come here twice with the same unit.
    QFile::remove(reference);
    QVERIFY(QFile::copy(opened.path, reference));
    // This copy of the state must be made before the click on btnSave, since the window's own save
    // moves its state on.
    quill::EditingState whole = opened.form->editingState();
    std::optional<quill::SavedUnitView> shown = opened.form->windowModel().savedUnitView();
    const std::string editorText = wholeTakeBack(opened.memo, opened.form->unitCodec());
    // Once a unit has been saved, the editor shows all of it and its text belongs to the saved
    // view. Until then the text is the change log alone. Putting it in the wrong one would compare
    // two different kinds of save.
    if (shown)
        shown->setText(editorText);
    else
        whole.changeLog.setText(editorText);
    // Both path and target must point to the copy, or the reference save would be aimed at the
    // unit itself. The canonical path is empty for a missing file, so the copy has to exist by
    // now.
    whole.unitPath = reference.toStdString();
    whole.unitTarget = QFileInfo(reference).canonicalFilePath().toStdString();
    try {
        quill::saveUnit(whole, settingsPath.toStdString(), &shown);
    } catch (const quill::QuillError &failure) {
        QFAIL(failure.what());
    }

    // Messages are counted from here rather than expected to be none, because a test may already
    // have caused errors on purpose.
    const qsizetype messagesBefore = windows.dialogs.messages.size();
    clickButton(*opened.form, "btnSave");
    QCOMPARE(windows.dialogs.messages.size(), messagesBefore);
    QCOMPARE(control<QLabel>(*opened.form, "statusPanel")->text(), savedStatus);
    QCOMPARE(readFile(opened.path), readFile(reference));
}

void TestMemoTakeBack::savedUnitIsTheOneTheWholeTextGives_data()
{
    using Edit = std::function<void(QPlainTextEdit *, const std::function<void()> &)>;
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<Edit>("edit");
    // A fragment of the expected file. Comparing the two saves only shows that they agree; this
    // shows that the edit itself arrived.
    QTest::addColumn<QByteArray>("saved");

    const QByteArray plain = unitWith(numberedEntries(300));
    const QByteArray accents = unitWith(numberedEntries(300, "\xE9"));
    const QByteArray utf8Accents = unitWith(numberedEntries(300, "\xC3\xA9"));

    QTest::newRow("a character in the middle")
        << plain << Edit([](QPlainTextEdit *memo, auto) {
               moveToBlock(memo, 150, true);
               QTest::keyClicks(memo, "x");
           })
        << QByteArray("// 1/2/2024 Entry 149x\r\n// 1/2/2024 Entry 150\r\n");
    QTest::newRow("the first line") << plain << Edit([](QPlainTextEdit *memo, auto) {
        moveToBlock(memo, 0);
        QTest::keyClicks(memo, "// First ");
    }) << QByteArray("// Copyright (c) 2024 Acme Ltd\r\n// First //\r\n// 1/2/2024 Entry 0\r\n");
    QTest::newRow("the last, empty line") << plain << Edit([](QPlainTextEdit *memo, auto) {
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, "// after the rule");
    }) << "// 1/2/2024 Entry 299\r\n" + rule + "\r\n// after the rule\r\n";
    QTest::newRow("a line broken in two, two apart")
        << plain << Edit([](QPlainTextEdit *memo, auto) {
               // Return at the start of block 10 puts an empty line before Entry 9 and moves all
               // later blocks down by one. Block 250 is therefore Entry 248 by then, and Backspace
               // leaves it as Entry 24.
               moveToBlock(memo, 10);
               pressKey(memo, Qt::Key_Return);
               moveToBlock(memo, 250, true);
               pressKey(memo, Qt::Key_Backspace);
           })
        << QByteArray("// 1/2/2024 Entry 8\r\n\r\n// 1/2/2024 Entry 9\r\n");
    QTest::newRow("two lines joined") << plain << Edit([](QPlainTextEdit *memo, auto) {
        moveToBlock(memo, 100);
        pressKey(memo, Qt::Key_Backspace);
    }) << QByteArray("// 1/2/2024 Entry 98// 1/2/2024 Entry 99\r\n");
    QTest::newRow("many lines pasted")
        << plain << Edit([](QPlainTextEdit *memo, auto) {
               moveToBlock(memo, 50);
               QString pasted;
               for (int line = 0; line < 2000; ++line)
                   pasted += QStringLiteral("// pasted %1\n").arg(line);
               memo->insertPlainText(pasted);
           })
        << QByteArray("// pasted 1999\r\n// 1/2/2024 Entry 49\r\n");
    QTest::newRow("pasted CR LF, lone CR and line separator")
        << plain << Edit([](QPlainTextEdit *memo, auto) {
               moveToBlock(memo, 20);
               // CR LF, a lone CR and U+2029 each start a new block, but U+2028 stays inside its
               // block as a line break. All four must be saved as CR LF, so here one block gives
               // two lines of the unit. The last piece has no line end and joins Entry 19.
               memo->insertPlainText(u16(u"// a\r\n// b\r// c\u2028// d\u2029// e"));
           })
        << QByteArray("// a\r\n// b\r\n// c\r\n// d\r\n// e// 1/2/2024 Entry 19\r\n");
    QTest::newRow("everything deleted") << plain << Edit([](QPlainTextEdit *memo, auto) {
        memo->selectAll();
        pressKey(memo, Qt::Key_Delete);
    }) << QByteArray();
    QTest::newRow("everything deleted, a line typed")
        << plain << Edit([](QPlainTextEdit *memo, auto) {
               memo->selectAll();
               pressKey(memo, Qt::Key_Delete);
               QTest::keyClicks(memo, "// alone");
           })
        << QByteArray("// alone");
    QTest::newRow("undo of one of two edits")
        << plain << Edit([](QPlainTextEdit *memo, auto) {
               moveToBlock(memo, 30, true);
               QTest::keyClicks(memo, " kept");
               moveToBlock(memo, 200, true);
               QTest::keyClicks(memo, " undone");
               // The two edits are far apart and so are separate undo steps: this takes back only
               // " undone", and block 200 must come out with its old bytes although it was
               // touched.
               pressKey(memo, Qt::Key_Z, Qt::ControlModifier);
           })
        << QByteArray("Entry 29 kept\r\n");
    QTest::newRow("undo of a paste, then redo")
        << plain << Edit([](QPlainTextEdit *memo, auto) {
               moveToBlock(memo, 5);
               memo->insertPlainText(QString("// again\n").repeated(400));
               memo->undo();
               moveToBlock(memo, 290);
               // Typing after the undo discards the undone paste, so of the two redos below only
               // the first has something to restore. In the end one line differs, although 400 had
               // come and gone.
               QTest::keyClicks(memo, "// late ");
               memo->undo();
               memo->redo();
               memo->redo();
           })
        << QByteArray("// late // 1/2/2024 Entry 289\r\n");
    QTest::newRow("a byte-order mark starting a line")
        << utf8Accents << Edit([](QPlainTextEdit *memo, const std::function<void()> &take) {
               // The save drops these marks from the unit; the take (checked byte for byte
               // in take()) and the save of the whole text agree.
               moveToBlock(memo, 40);
               memo->insertPlainText(u16(u"\uFEFF"));
               take();
               moveToBlock(memo, 41, true);
               memo->insertPlainText(u16(u"\uFEFF"));
           })
        << QByteArray("// 1/2/2024 Entr\xC3\xA9y 40");
    QTest::newRow("accents in Windows-1252") << accents << Edit([](QPlainTextEdit *memo, auto) {
        moveToBlock(memo, 70, true);
        memo->insertPlainText(u16(u" \u20AC d\u00E9j\u00E0"));
    }) << QByteArray("// 1/2/2024 Entr\xE9y 69 \x80 d\xE9j\xE0\r\n");
    QTest::newRow("edits before and after a take")
        << plain << Edit([](QPlainTextEdit *memo, const std::function<void()> &take) {
               moveToBlock(memo, 120, true);
               QTest::keyClicks(memo, " one");
               take();
               moveToBlock(memo, 10);
               // This shifts the blocks after a take, so block 122 is Entry 120. The two undos
               // remove " two" and then the line break, which returns the editor to the text as
               // taken, with " one" still in it.
               pressKey(memo, Qt::Key_Return);
               moveToBlock(memo, 122, true);
               QTest::keyClicks(memo, " two");
               pressKey(memo, Qt::Key_Z, Qt::ControlModifier);
               pressKey(memo, Qt::Key_Z, Qt::ControlModifier);
           })
        << QByteArray("// 1/2/2024 Entry 119 one\r\n");
    QTest::newRow("a line separator taken, then an edit")
        << plain << Edit([](QPlainTextEdit *memo, const std::function<void()> &take) {
               moveToBlock(memo, 60, true);
               memo->insertPlainText(u16(u"\u2028"));
               take();
               moveToBlock(memo, 200, true);
               QTest::keyClicks(memo, " later");
           })
        << QByteArray("// 1/2/2024 Entry 59\r\n\r\n// 1/2/2024 Entry 60\r\n");
}

void TestMemoTakeBack::savedUnitIsTheOneTheWholeTextGives()
{
    using Edit = std::function<void(QPlainTextEdit *, const std::function<void()> &)>;
    QFETCH(QByteArray, unit);
    QFETCH(Edit, edit);
    QFETCH(QByteArray, saved);
    StartedWindows windows;
    const Opened opened = open(windows, "edited.pas", unit);
    QVERIFY(!opened.memo->isReadOnly());
    opened.memo->setFocus();

    edit(opened.memo, [&] { takeBackWithoutSaving(windows, opened); });
    // A failed check inside the take returns only from that helper, so the failure has to be asked
    // for here to stop the test.
    QVERIFY(!QTest::currentTestFailed());
    saveAndCompare(windows, opened);
    QVERIFY(readFile(opened.path).contains(saved));
}

void TestMemoTakeBack::characterOutsideTheEncodingIsReportedAsForTheWholeText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");

    const QString suffix = QStringLiteral("\" cannot be saved in this unit's encoding "
                                          "(windows-1252): nothing was written.");
    QTest::newRow("one character") << u16(u"Chinese \u4E2D") << u16(u"The character \"\u4E2D") + suffix;
    QTest::newRow("the first of two") << u16(u"\u03A9 and \u4E2D")
                                      << u16(u"The character \"\u03A9") + suffix;
    // The character takes two UTF-16 units, and the message must name it whole, not half of it.
    QTest::newRow("a surrogate pair") << u16(u"clef \U0001D11E")
                                      << u16(u"The character \"\U0001D11E") + suffix;
}

void TestMemoTakeBack::characterOutsideTheEncodingIsReportedAsForTheWholeText()
{
    QFETCH(QString, typed);
    QFETCH(QString, error);
    StartedWindows windows;
    const QByteArray unit = unitWith(numberedEntries(300, "\xE9"));
    const Opened opened = open(windows, "unencodable.pas", unit);
    QCOMPARE(opened.form->unitCodec().name(), QString("windows-1252"));
    opened.memo->setFocus();
    moveToBlock(opened.memo, 150, true);
    opened.memo->insertPlainText(typed);
    moveToBlock(opened.memo, 250, true);
    // A second unencodable character further down: the error must name the first one in the text,
    // whichever changed line is encoded first.
    opened.memo->insertPlainText(u16(u"\u4E2D"));

    QString wholeError;
    try {
        wholeTakeBack(opened.memo, opened.form->unitCodec());
    } catch (const quill::QuillError &failure) {
        wholeError = QString::fromStdString(failure.what());
    }
    // Shows that the expected wording really is what encoding the whole text reports, before the
    // window is held to it.
    QCOMPARE(wholeError, error);

    clickButton(*opened.form, "btnSave");
    QCOMPARE(windows.dialogs.errors(), QStringList{error});
    QCOMPARE(readFile(opened.path), unit);
    // Still modified, so the next command takes the text again instead of relying on bytes that
    // were never made.
    QVERIFY(opened.memo->document()->isModified());
}

void TestMemoTakeBack::lenientTakeLeavesAnUnencodableTextForTheNextCommand()
{
    StartedWindows windows;
    const QByteArray unit = unitWith(numberedEntries(300, "\xE9"));
    const Opened opened = open(windows, "lenient.pas", unit);
    opened.memo->setFocus();
    moveToBlock(opened.memo, 100, true);
    opened.memo->insertPlainText(u16(u" \u4E2D"));

    // Opening a unit that cannot be read takes the widgets leniently: no word of the
    // character, and the editor keeps the text as typed.
    windows.dialogs.nextChoice = folder.filePath("missing.pas");
    windows.dialogs.unsavedAnswer = UserDialogs::UnsavedChanges::discard;
    clickButton(*opened.form, "btnOpen");
    QCOMPARE(windows.dialogs.errors(), QStringList{"File not found."});
    // The blank after 99 is the test: the unit has a line end there, and only the typed text has a
    // blank. Finding none means that the state still holds the old bytes.
    QCOMPARE(opened.form->editingState().changeLog.text().find("y 99 "), std::string::npos);
    QVERIFY(opened.memo->document()->isModified());

    // The strict take of the save reports it; once the character is gone, the save goes on.
    clickButton(*opened.form, "btnSave");
    const QString error = u16(u"The character \"\u4E2D\" cannot be saved in this unit's "
                              u"encoding (windows-1252): nothing was written.");
    QCOMPARE(windows.dialogs.errors(), QStringList({"File not found.", error}));
    // The failed commands left the cursor behind the character, so Backspace removes just that.
    // The blank typed before it stays and appears in the saved line.
    pressKey(opened.memo, Qt::Key_Backspace);
    saveAndCompare(windows, opened);
    QVERIFY(readFile(opened.path).contains("// 1/2/2024 Entr\xE9y 99 \r\n"));
}

void TestMemoTakeBack::editsRightAfterASlicedFillAreTakenBack()
{
    StartedWindows windows;
    const QByteArray unit = unitWith(numberedEntries(150'000));
    const Opened opened = open(windows, "sliced.pas", unit);
    QVERIFY(opened.memo->isReadOnly());
    QTRY_VERIFY_WITH_TIMEOUT(!opened.memo->isReadOnly(), fillWaitMs);
    opened.memo->setFocus();
    // Block 75'000 is Entry 74999, deep inside the filled text, and block 149'999 below is close
    // to its end, so lines from different slices are taken back.
    moveToBlock(opened.memo, 75'000, true);
    QTest::keyClicks(opened.memo, " middle");
    moveToBlock(opened.memo, 149'999);
    QTest::keyClicks(opened.memo, "// ");
    saveAndCompare(windows, opened);
    QVERIFY(readFile(opened.path).contains("Entry 74999 middle\r\n"));

    // Filled with the saved unit, the editor takes edits again, line for line.
    QVERIFY(opened.memo->isReadOnly());
    QTRY_VERIFY_WITH_TIMEOUT(!opened.memo->isReadOnly(), fillWaitMs);
    // The editor now shows the unit from its first rule, with six header lines above the entries,
    // so block 6 is Entry 0. The save that follows goes through the saved view.
    moveToBlock(opened.memo, 6);
    QTest::keyClicks(opened.memo, "// on the saved text ");
    saveAndCompare(windows, opened);
}

void TestMemoTakeBack::editDuringASlicedFillIsTakenAsTheWholeText()
{
    StartedWindows windows;
    const QByteArray unit = unitWith(numberedEntries(150'000));
    const Opened opened = open(windows, "during.pas", unit);
    QVERIFY(opened.memo->isReadOnly());

    // Read-only keeps the user out, not a program; the fill marks the editor unmodified
    // after each slice, so only a change after the last slice counts.
    QTextCursor cursor(opened.memo->document());
    cursor.insertText("// put in during the fill\n");
    QTRY_VERIFY_WITH_TIMEOUT(!opened.memo->isReadOnly(), fillWaitMs);
    // The editor counts as unmodified although it holds a line the opened unit does not. The flag
    // alone therefore cannot tell that old bytes still match the blocks, and reusing them by line
    // number would lose the inserted line.
    QVERIFY(!opened.memo->document()->isModified());
    opened.memo->setFocus();
    moveToBlock(opened.memo, 100'000, true);
    QTest::keyClicks(opened.memo, " after");
    saveAndCompare(windows, opened);
    QVERIFY(readFile(opened.path).contains("// put in during the fill\r\n"));
}

void TestMemoTakeBack::savedUnitShowsInAFreshDocumentLikeTheFirst()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The body's cut UTF-8 sequence makes the whole unit an 8-bit one.
    const QByteArray unit = unitWith(numberedEntries(300), "{ cut \xE4\xB8 }");
    const Opened opened = open(windows, "fresh.pas", unit);
    QCOMPARE(form.unitCodec().name(), QString("windows-1252"));
    const QTextDocument *first = opened.memo->document();
    // Font, wrap mode and margin are copied before the save. Afterwards the first document may be
    // gone, so its pointer is compared but not followed.
    const QFont font = first->defaultFont();
    const QTextOption::WrapMode wrapMode = first->defaultTextOption().wrapMode();
    const qreal margin = first->documentMargin();

    opened.memo->setFocus();
    moveToBlock(opened.memo, 3, true);
    QTest::keyClicks(opened.memo, " first");
    saveAndCompare(windows, opened);

    const QTextDocument *saved = opened.memo->document();
    QVERIFY(saved != first);
    QCOMPARE(saved->defaultFont(), font);
    QCOMPARE(saved->defaultTextOption().wrapMode(), wrapMode);
    QCOMPARE(saved->documentMargin(), margin);
    QVERIFY(saved->isUndoRedoEnabled());
    QVERIFY(!saved->isModified());
    QCOMPARE(opened.memo->textCursor().position(), 0);

    // The body's cut sequence shows as the windows-1252 characters of its bytes; lines the
    // user did not touch keep their bytes, so an edit of the change log still saves, and the
    // body stays as the file holds it.
    QVERIFY(opened.memo->toPlainText().contains(u16(u"{ cut \u00E4\u00B8 }")));
    // Block 8 is Entry 2 again, the line edited as block 3 before the save, because the six header
    // lines are now shown as well. Undo removes " second" but cannot reach " first", which was
    // typed into the earlier document.
    moveToBlock(opened.memo, 8, true);
    QTest::keyClicks(opened.memo, " second");
    pressKey(opened.memo, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClicks(opened.memo, " again");
    clickButton(form, "btnSave");
    QCOMPARE(windows.dialogs.errors(), QStringList());
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(), savedStatus);
    const QByteArray savedBytes = readFile(opened.path);
    QVERIFY(savedBytes.contains("// 1/2/2024 Entry 2 first again\r\n"));
    QVERIFY(savedBytes.contains("{ cut \xE4\xB8 }"));
}

// After a save the editor shows the whole unit; a change below its unit line is refused with
// its reason, and the unit stays as it was.
void TestMemoTakeBack::anEditOfTheSavedBodyIsRefused()
{
    StartedWindows windows;
    const Opened opened = open(windows, "body.pas", unitWith(numberedEntries(20)));
    // A save without edits brings the whole unit into the editor; before it there is no body to
    // type into.
    clickButton(*opened.form, "btnSave");
    QCOMPARE(windows.dialogs.errors(), QStringList());
    const QByteArray saved = readFile(opened.path);

    opened.memo->setFocus();
    const int unitBlock = opened.memo->document()->find("unit Taken;").blockNumber();
    moveToBlock(opened.memo, unitBlock + 3, true);
    QTest::keyClicks(opened.memo, " // typed into the body");
    clickButton(*opened.form, "btnSave");
    QCOMPARE(windows.dialogs.errors(),
             QStringList{QString("The unit's text was changed in the editor from line %1 on,"
                                 " where its body starts; the body is saved as it stands in the"
                                 " file, so nothing was written. Undo that change, or open the"
                                 " unit again.")
                             .arg(unitBlock + 1)});
    QCOMPARE(readFile(opened.path), saved);
    // The refused text stays in the editor, so the user can still undo it as the message suggests.
    QVERIFY(opened.memo->toPlainText().contains("{ body } // typed into the body"));
}

// The class is declared in a .cpp file, so the moc output has to be included below for its slots
// to be found and run.
QTEST_MAIN(TestMemoTakeBack)
#include "test_memo_take_back.moc"
