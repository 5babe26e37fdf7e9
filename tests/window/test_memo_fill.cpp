#include "application_setup.h"
#include "company_setting.h"
#include "main_window.h"
#include "unit_text_codec.h"
#include "window_test_support.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

namespace {

const QByteArray rule = "//" + QByteArray(78, '*');
const QString savedStatus = QStringLiteral("Saving your Copyright/ID block comment");
// Filling a few hundred thousand lines takes seconds on a loaded machine; this only bounds a
// wait that would otherwise hang.
constexpr int fillWaitMs = 180'000;

// A unit whose change log has `entries` lines: too many for the editor to take in one go.
// `special` takes the place of the entries numbered from `specialFrom`, `specialCount` of them
// (enough that the editor gets some piece of the text starting with one); `bodyLine` goes
// into the unit's body.
QByteArray largeUnit(int entries, int specialFrom = -1, int specialCount = 0,
                     const QByteArray &special = {}, const QByteArray &bodyLine = "{ body }")
{
    QByteArray bytes = rule + "\r\n//\r\n// Large Project\r\n//\r\n"
                              "// Copyright (c) 2024 Acme Ltd\r\n//\r\n";
    bytes.reserve(qsizetype(entries) * 32);
    for (int entry = 0; entry < entries; ++entry) {
        if (entry >= specialFrom && entry < specialFrom + specialCount)
            bytes += special;
        else
            bytes += "// 1/2/2024 Entry " + QByteArray::number(entry);
        bytes += "\r\n";
    }
    return bytes + rule + "\r\nunit Large;\r\n\r\ninterface\r\n" + bodyLine
           + "\r\nimplementation\r\nend.\r\n";
}

// What the editor showed of a text when it took the whole text in one go.
QString shownAtOnce(const QByteArray &bytes, const UnitTextCodec &codec)
{
    QPlainTextEdit reference;
    reference.setPlainText(codec.decode(bytes.toStdString()).replace("\r\n", "\n"));
    return reference.document()->toRawText();
}

QByteArray changeLogOf(const QByteArray &unit)
{
    const qsizetype start = unit.indexOf("\r\n//\r\n", unit.indexOf("Copyright")) + 2;
    return unit.mid(start, unit.indexOf("unit Large;") - start);
}

}  // namespace

// The change-log editor with texts too large to be shown in one go: the commands finish at
// once and the editor is filled from the event loop, read-only meanwhile, while every command
// works on the unit's own bytes.
class TestMemoFill : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void openShowsTheChangeLogAfterwards();
    void saveDuringFillWritesTheUnit();
    void addCommentSavesTheSameWithOrWithoutFill_data();
    void addCommentSavesTheSameWithOrWithoutFill();
    void filledTextIsTheTextShownAtOnce_data();
    void filledTextIsTheTextShownAtOnce();
    void openDuringFillShowsTheNewUnit();
    void closingDuringFillStopsIt();

private:
    QString openUnit(StartedWindows &windows, const QString &name, const QByteArray &bytes);

    QTemporaryDir folder;
    QString settingsPath;
};

void TestMemoFill::initTestCase()
{
    setUpApplication();
    QVERIFY(folder.isValid());
    settingsPath = QString::fromStdString(quill::companySettingsPath());
}

void TestMemoFill::cleanup()
{
    QFile::remove(settingsPath);
}

QString TestMemoFill::openUnit(StartedWindows &windows, const QString &name,
                               const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    openThroughWindow(windows, path, bytes);
    return path;
}

void TestMemoFill::openShowsTheChangeLogAfterwards()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *memo = control<QPlainTextEdit>(form, "Memo1");
    const Qt::CursorShape editingPointer = memo->viewport()->cursor().shape();
    const int entries = 300'000;
    const QByteArray unit = largeUnit(entries);
    openUnit(windows, "large.pas", unit);

    // The command is done; the editor holds the first lines only and cannot be typed into.
    QVERIFY(windows.dialogs.messages.isEmpty());
    QCOMPARE(control<QLineEdit>(form, "edtProj")->text(), QString("Large Project"));
    QCOMPARE(form.editingState().changeLog.text(), changeLogOf(unit).toStdString());
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->viewport()->cursor().shape(), Qt::BusyCursor);
    QVERIFY(memo->document()->blockCount() < entries);
    QVERIFY(memo->toPlainText().startsWith("//\n// 1/2/2024 Entry 0\n// 1/2/2024 Entry 1\n"));
    memo->setFocus();
    QTest::keyClicks(memo, "typed");
    QVERIFY(!memo->document()->isModified());

    QTRY_VERIFY_WITH_TIMEOUT(!memo->isReadOnly(), fillWaitMs);
    QCOMPARE(memo->toPlainText(), QString::fromLatin1(changeLogOf(unit)).replace("\r\n", "\n"));
    QVERIFY(!memo->document()->isModified());
    QVERIFY(memo->document()->isUndoRedoEnabled());
    QCOMPARE(memo->viewport()->cursor().shape(), editingPointer);
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(), "Opened " + folder.filePath("large.pas"));
    // Filling the editor is no change of the user's.
    QVERIFY(!form.isWindowModified());

    // Filled, the editor is the user's again, undo included.
    memo->moveCursor(QTextCursor::Start);
    QTest::keyClicks(memo, "x");
    QVERIFY(memo->document()->isModified());
    QVERIFY(memo->toPlainText().startsWith("x//\n"));
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(memo->toPlainText().startsWith("//\n// 1/2/2024 Entry 0\n"));
}

void TestMemoFill::saveDuringFillWritesTheUnit()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    auto *memo = control<QPlainTextEdit>(form, "Memo1");
    const QByteArray unit = largeUnit(150'000);
    const QString path = openUnit(windows, "save.pas", unit);
    QVERIFY(memo->isReadOnly());

    clickButton(form, "btnSave");

    QVERIFY(windows.dialogs.messages.isEmpty());
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(), savedStatus);
    QCOMPARE(readFile(path), unit);
    QVERIFY(memo->isReadOnly());
    QTRY_VERIFY_WITH_TIMEOUT(!memo->isReadOnly(), fillWaitMs);
    QCOMPARE(memo->toPlainText(), QString::fromLatin1(unit).replace("\r\n", "\n"));
    QVERIFY(!memo->document()->isModified());
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(), savedStatus);

    // Saved again with nothing typed: the same unit, from the state's bytes.
    clickButton(form, "btnSave");
    QVERIFY(windows.dialogs.messages.isEmpty());
    QCOMPARE(readFile(path), unit);
}

void TestMemoFill::addCommentSavesTheSameWithOrWithoutFill_data()
{
    QTest::addColumn<bool>("waitForFill");
    QTest::newRow("during the fill") << false;
    QTest::newRow("after the fill") << true;
}

void TestMemoFill::addCommentSavesTheSameWithOrWithoutFill()
{
    QFETCH(bool, waitForFill);
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.setLocaleSource([] { return QLocale(QLocale::English, QLocale::UnitedStates); });
    auto *memo = control<QPlainTextEdit>(form, "Memo1");
    const QByteArray unit = largeUnit(150'000);
    const QString path = openUnit(windows, "entry.pas", unit);
    if (waitForFill)
        QTRY_VERIFY_WITH_TIMEOUT(!memo->isReadOnly(), fillWaitMs);
    control<QDateEdit>(form, "DateTimePicker1")->setDate(QDate(2025, 3, 7));
    QTest::keyClicks(control<QLineEdit>(form, "edtComm"), "Sliced");

    clickButton(form, "btnAddComm");
    QCOMPARE(control<QLabel>(form, "statusPanel")->text(), QString("Creating your comment!"));
    QVERIFY(memo->isReadOnly());
    clickButton(form, "btnSave");

    QVERIFY(windows.dialogs.messages.isEmpty());
    QByteArray expected = unit;
    expected.insert(expected.indexOf("// 1/2/2024 Entry 0\r\n"), "// 3/7/2025 Sliced\r\n");
    QCOMPARE(readFile(path), expected);
    QTRY_VERIFY_WITH_TIMEOUT(!memo->isReadOnly(), fillWaitMs);
    QCOMPARE(memo->toPlainText(), QString::fromLatin1(expected).replace("\r\n", "\n"));
}

void TestMemoFill::filledTextIsTheTextShownAtOnce_data()
{
    QTest::addColumn<QByteArray>("special");
    QTest::addColumn<QByteArray>("bodyLine");
    QTest::addColumn<QString>("encoding");

    // A byte-order mark starting a line deep in the text, where a piece may start; a body
    // line in UTF-8 too, as the whole unit must be to read as UTF-8. An 8-bit unit whose body
    // holds a cut UTF-8 sequence.
    QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF// 1/2/2024 Entr\xC3\xA9\xE2\x82\xAC")
                           << QByteArray("{ whole \xE4\xB8\xAD }") << "utf-8";
    QTest::newRow("Windows-1252") << QByteArray("// 1/2/2024 Entr\xE9" "e \x80 \x81")
                                  << QByteArray("{ \xE4\xB8 }") << "windows-1252";
}

void TestMemoFill::filledTextIsTheTextShownAtOnce()
{
    QFETCH(QByteArray, special);
    QFETCH(QByteArray, bodyLine);
    QFETCH(QString, encoding);
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    auto *memo = control<QPlainTextEdit>(form, "Memo1");
    const QByteArray unit = largeUnit(120'000, 60'000, 3000, special, bodyLine);
    const QString path = openUnit(windows, "bytes.pas", unit);
    QCOMPARE(form.unitCodec().name(), encoding);
    QTRY_VERIFY_WITH_TIMEOUT(!memo->isReadOnly(), fillWaitMs);
    QCOMPARE(memo->document()->toRawText(), shownAtOnce(changeLogOf(unit), form.unitCodec()));

    clickButton(form, "btnSave");
    QVERIFY(windows.dialogs.messages.isEmpty());
    QCOMPARE(readFile(path), unit);
    QTRY_VERIFY_WITH_TIMEOUT(!memo->isReadOnly(), fillWaitMs);
    QCOMPARE(memo->document()->toRawText(), shownAtOnce(unit, form.unitCodec()));
}

void TestMemoFill::openDuringFillShowsTheNewUnit()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    auto *memo = control<QPlainTextEdit>(form, "Memo1");
    const Qt::CursorShape editingPointer = memo->viewport()->cursor().shape();
    openUnit(windows, "first.pas", largeUnit(150'000));
    QVERIFY(memo->isReadOnly());

    // A small unit is shown in one go and ends the fill.
    openUnit(windows, "small.pas", fixtureBytes("full_block.pas"));
    const QString small = "//\n// 12/01/2024 Second entry\n// 11/15/2024 { braced entry }\n"
                          + QString::fromLatin1(rule) + "\n";
    QCOMPARE(memo->toPlainText(), small);
    QVERIFY(!memo->isReadOnly());
    QCOMPARE(memo->viewport()->cursor().shape(), editingPointer);
    QTest::qWait(50);
    QCOMPARE(memo->toPlainText(), small);

    // A large one during the fill of another starts over with its own text.
    openUnit(windows, "second.pas", largeUnit(150'000));
    QVERIFY(memo->isReadOnly());
    const QByteArray third = largeUnit(140'000, 0, 1, "// the third");
    openUnit(windows, "third.pas", third);
    QCOMPARE(memo->viewport()->cursor().shape(), Qt::BusyCursor);
    QTRY_VERIFY_WITH_TIMEOUT(!memo->isReadOnly(), fillWaitMs);
    QCOMPARE(memo->toPlainText(), QString::fromLatin1(changeLogOf(third)).replace("\r\n", "\n"));
    QCOMPARE(memo->viewport()->cursor().shape(), editingPointer);
    QVERIFY(windows.dialogs.messages.isEmpty());
}

void TestMemoFill::closingDuringFillStopsIt()
{
    StartedWindows windows;
    MainWindow &form = *windows.Form1;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *memo = control<QPlainTextEdit>(form, "Memo1");
    QSignalSpy formClosed(&form, &MainWindow::formClosed);
    openUnit(windows, "closed.pas", largeUnit(150'000));
    QVERIFY(memo->isReadOnly());

    QVERIFY(form.close());
    const int blocks = memo->document()->blockCount();
    QTest::qWait(100);

    QCOMPARE(formClosed.count(), 1);
    QVERIFY(!form.isVisible());
    QCOMPARE(memo->document()->blockCount(), blocks);
    QVERIFY(windows.dialogs.messages.isEmpty());
}

QTEST_MAIN(TestMemoFill)
#include "test_memo_fill.moc"
