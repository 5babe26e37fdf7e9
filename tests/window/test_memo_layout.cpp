/*
 * Lays out the same text in two shown editors of equal size, one with Qt's plain-text layout and
 * one with MemoDocumentLayout, and compares them screen line by screen line. The text or the edits
 * go to both editors, and each document is then turned into strings, so a mismatch names the
 * paragraph and line it is in. The last test needs no widget: it checks which paragraphs count as
 * holding a long run.
 */
#include "memo_layout.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

namespace {

constexpr QSize editorSize{320, 200};

// An editor as the window has one, wrapping at its width, with Qt's layout or the window's.
std::unique_ptr<QPlainTextEdit> editorShowing(const QString &text, bool ownLayout)
{
    auto editor = std::make_unique<QPlainTextEdit>();
    // The layout goes in before the text, so the text is laid out by it from the start.
    if (ownLayout)
        MemoDocumentLayout::install(editor.get());
    editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor->resize(editorSize);
    editor->setPlainText(text);
    editor->show();
    // QVERIFY returns without a value, which a function returning an editor cannot do, so a window
    // that never appears ends the whole run.
    if (!QTest::qWaitForWindowExposed(editor.get()))
        qFatal("the editor was not shown");
    return editor;
}

// Every screen line of every paragraph: where it starts, how long it is, where it stands.
QStringList screenLines(QTextDocument &document)
{
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The box is asked for before the lines are read: Qt's plain-text layout breaks a
        // paragraph into lines on demand, and one outside the visible part could otherwise report
        // none.
        const QRectF box = document.documentLayout()->blockBoundingRect(block);
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.append(QStringLiteral("%1:%2+%3@%4")
                             .arg(block.blockNumber())
                             .arg(line.textStart())
                             .arg(line.textLength())
                             .arg(line.y()));
        }
        lines.append(QStringLiteral("box %1x%2").arg(box.width()).arg(box.height()));
    }
    lines.append(QStringLiteral("line count %1").arg(document.lineCount()));
    return lines;
}

QString repeated(const QString &piece, int times)
{
    return piece.repeated(times);
}

}  // namespace

// The change-log editor's own layout against Qt's: the same screen lines for every paragraph,
// also after a change inside a long paragraph.
class TestMemoLayout : public QObject {
    Q_OBJECT

private slots:
    void sameLinesAsQt_data();
    void sameLinesAsQt();
    void sameLinesAfterTypingIntoALongRun();
    void onlyLongRunsAreTakenOver();
};

void TestMemoLayout::sameLinesAsQt_data()
{
    QTest::addColumn<QString>("text");

    const QString run = repeated("x", 12000);
    QTest::newRow("a comment that is one long run") << "// " + run;
    QTest::newRow("words around a long run")
        << repeated("Parser reworked, ", 200) + run + repeated(" and more words", 100);
    QTest::newRow("two long runs with a blank between") << run + " " + run + "\nend";
    QTest::newRow("run of digits and dashes") << repeated("2024-", 3000);
    QTest::newRow("ideographs, a break between each")
        << repeated(QString::fromUtf16(u"中文"), 3000);
    QTest::newRow("combining accents in the run")
        << repeated(QString::fromUtf16(u"e\u0301"), 6000);
    QTest::newRow("ordinary lines") << repeated("// 3/7/25 Fixed the parser\n", 50);
    QTest::newRow("a long run among short paragraphs")
        << "//\n// first\n// " + run + "\n// last\nunit Demo;";
}

void TestMemoLayout::sameLinesAsQt()
{
    QFETCH(QString, text);
    auto expected = editorShowing(text, false);
    auto actual = editorShowing(text, true);
    // Without this check the test would also pass if both editors had Qt's layout.
    QVERIFY(qobject_cast<MemoDocumentLayout *>(actual->document()->documentLayout()));
    QCOMPARE(screenLines(*actual->document()), screenLines(*expected->document()));
}

void TestMemoLayout::sameLinesAfterTypingIntoALongRun()
{
    const QString text = "//\n// " + repeated("y", 15000) + "\nunit Demo;";
    auto expected = editorShowing(text, false);
    auto actual = editorShowing(text, true);
    QCOMPARE(screenLines(*actual->document()), screenLines(*expected->document()));

    for (QPlainTextEdit *editor : {expected.get(), actual.get()}) {
        QTextCursor cursor(editor->document());
        // The run of y covers positions 6 to 15005, after "//", a line end and "// ". Position
        // 7000 is thus 994 characters into it, and the blank in "z z" cuts it into runs of 995 and
        // 14007 characters. The deletion before position 12000 then shortens the second one.
        cursor.setPosition(7000);
        cursor.insertText(QStringLiteral("z z"));
        cursor.setPosition(12000);
        cursor.deletePreviousChar();
    }
    QCOMPARE(screenLines(*actual->document()), screenLines(*expected->document()));
}

void TestMemoLayout::onlyLongRunsAreTakenOver()
{
    QTextDocument document;
    // The bound is tested from both sides: 2049 characters without a blank are a long run, 2048
    // are not. The second paragraph has 15000 characters, but its blanks leave no run longer than
    // four, so length alone does not count.
    document.setPlainText("short\n" + repeated("word ", 3000) + "\n" + repeated("w", 2049)
                          + "\n" + repeated("w", 2048));
    QStringList verdicts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        verdicts.append(MemoDocumentLayout::holdsLongRun(block) ? "long" : "-");
    QCOMPARE(verdicts, QStringList({"-", "-", "long", "-"}));
}

QTEST_MAIN(TestMemoLayout)
#include "test_memo_layout.moc"
