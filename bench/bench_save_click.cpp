// Times the commands in the real window, from the click until the handler is done, on units
// that weigh on the change-log editor. Each case prints key=value lines:
//   openClickMs   "Open Unit" clicked until the command is done and the form shows the unit's
//                 fields (a large change log is still being filled into the editor)
//   openFilledMs  "Open Unit" clicked until the editor holds the whole change log
//   typeMs        the slowest of ten keystrokes into the editor, each with the editor repainted
//   saveClickMs   "Save Unit" clicked until the status bar shows that the unit was saved
//   shownMs       the same plus the window updated on screen (pending events and a repaint)
//   saveFilledMs  "Save Unit" clicked until the editor holds the whole saved unit
//   slowestStepMs the longest single turn of the event loop while the editor was filled: how
//                 long the window could not answer a key or a click
//   bytes         the unit's size
// Usage:
//   bench_save_click [UNIT]              a copy of UNIT with a Copyright/ID head in front
//                                        (default: the largest unit of the Free Pascal sources)
//   bench_save_click empty-lines COUNT   a unit whose change log is COUNT empty lines
//   bench_save_click long-line BYTES     a unit whose change log is one line of BYTES bytes
//   bench_save_click long-word BYTES     the same, one word without a blank in it
//   bench_save_click as-is UNIT          UNIT opened and saved in place, given an entry first
// The head goes in front of a real unit because a unit like cp936.pas has its unit line on its
// line 2, and a unit like that cannot be saved.

#include "about_dialog.h"
#include "application_setup.h"
#include "main_window.h"
#include "user_dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char *defaultUnit =
    "/usr/share/fpcsrc/3.2.2/packages/rtl-unicode/src/inc/cp936.pas";
const QString savedStatus = QStringLiteral("Saving your Copyright/ID block comment");
const QString entryStatus = QStringLiteral("Creating your comment!");
const QByteArray head = "//" + QByteArray(78, '*') + "\r\n//\r\n// Benchmark\r\n//\r\n"
                        "// Copyright (c) 2026 Acme Ltd\r\n";
const QByteArray body = "unit Bench;\r\n\r\ninterface\r\n\r\nimplementation\r\n\r\nend.\r\n";

// Picks the unit in the open dialog and keeps any message the window would show.
class AnsweringDialogs final : public UserDialogs {
public:
    explicit AnsweringDialogs(QString unit) : unit_(std::move(unit)) {}

    std::optional<QString> chooseUnitFile(QWidget *, const QString &) override { return unit_; }
    void showInformation(QWidget *, const QString &text) override { messages.append(text); }
    void showError(QWidget *, const QString &text) override { messages.append(text); }
    // The benchmark's unit has a head of the tool's own: no block is ever offered.
    bool offerBlockInFront(QWidget *, const QString &text) override
    {
        messages.append(text);
        return false;
    }
    // Nothing is left unsaved that these runs would drop: every question keeps the changes.
    UnsavedChanges askAboutUnsavedChanges(QWidget *, const QString &unit) override
    {
        messages.append(unit);
        return UnsavedChanges::cancel;
    }
    bool showManual(QWidget *, const QUrl &) override { return false; }

    QStringList messages;

private:
    QString unit_;
};

template <typename Widget>
Widget *control(const QWidget &window, const char *name)
{
    auto *widget = window.findChild<Widget *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("the window has no %s", name);
    return widget;
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

bool writeUnit(const QString &path, const QList<QByteArray> &parts)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray &part : parts) {
        if (out.write(part) != part.size())
            return false;
    }
    return out.flush();
}

// Ordinary words, so that the line wraps at word boundaries as a long comment does, or one
// word that can only be broken anywhere.
QByteArray longLine(qsizetype bytes, bool words)
{
    const QByteArray piece = words ? "Reworked the parser for nested comments and directives; "
                                   : "x";
    QByteArray line = "// ";
    line.reserve(bytes + 2);
    while (line.size() < bytes)
        line += piece;
    line.truncate(bytes);
    return line + "\r\n";
}

// Ten keystrokes into the middle of the editor's text; the slowest, with its repaint.
double slowestKeystrokeMs(QPlainTextEdit *memo)
{
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(memo->document()->characterCount() / 2);
    memo->setTextCursor(cursor);
    memo->setFocus();
    QCoreApplication::processEvents();
    double slowest = 0;
    QElapsedTimer timer;
    for (int key = 0; key < 10; ++key) {
        timer.start();
        QTest::keyClick(memo, char('a' + key));
        memo->viewport()->repaint();
        slowest = std::max(slowest, elapsedMs(timer));
    }
    for (int key = 0; key < 10; ++key)
        QTest::keyClick(memo, Qt::Key_Backspace);
    return slowest;
}

// Runs the event loop until the editor holds its whole text (it is read-only until then);
// returns the longest turn of the loop.
double waitUntilFilled(QPlainTextEdit *memo)
{
    double slowest = 0;
    QElapsedTimer turn;
    while (memo->isReadOnly()) {
        turn.start();
        QCoreApplication::processEvents();
        slowest = std::max(slowest, elapsedMs(turn));
    }
    return slowest;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setUpApplication();

    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString argument = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir folder;
    QString unit = folder.filePath(QStringLiteral("unit.pas"));
    bool written = folder.isValid();
    bool typing = false;
    bool entry = false;
    if (mode == "empty-lines") {
        const QByteArray emptyLines = QByteArray("\r\n").repeated(argument.toLongLong());
        written = written && writeUnit(unit, {head, emptyLines, body});
        typing = true;
    } else if (mode == "long-line" || mode == "long-word") {
        const QByteArray line = longLine(argument.toLongLong(), mode == "long-line");
        written = written && writeUnit(unit, {head, "//\r\n", line, body});
        typing = true;
    } else if (mode == "as-is") {
        unit = argument;
        entry = true;
    } else {
        QFile in(mode.isEmpty() ? QString::fromLatin1(defaultUnit) : mode);
        written = written && in.open(QIODevice::ReadOnly) && writeUnit(unit, {head, in.readAll()});
    }
    if (!written) {
        std::fprintf(stderr, "cannot write the unit into %s\n", qPrintable(folder.path()));
        return 1;
    }

    AnsweringDialogs dialogs(unit);
    MainWindow Form1(dialogs);
    AboutDialog AboutBox;
    Form1.setAboutBox(&AboutBox);
    Form1.show();
    if (!QTest::qWaitForWindowExposed(&Form1))
        std::fprintf(stderr, "the window was not shown; timing it anyway\n");

    const auto *status = control<QLabel>(Form1, "statusPanel");
    auto *memo = control<QPlainTextEdit>(Form1, "Memo1");
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(control<QPushButton>(Form1, "btnOpen"), Qt::LeftButton);
    const double openMs = elapsedMs(timer);
    double slowestStepMs = waitUntilFilled(memo);
    Form1.repaint();
    const double openFilledMs = elapsedMs(timer);

    const double typeMs = typing ? slowestKeystrokeMs(memo) : 0;
    bool entered = true;
    if (entry) {
        QTest::keyClicks(control<QLineEdit>(Form1, "edtComm"), "Benchmark entry");
        QTest::mouseClick(control<QPushButton>(Form1, "btnAddComm"), Qt::LeftButton);
        entered = status->text() == entryStatus;
    }

    timer.start();
    QTest::mouseClick(control<QPushButton>(Form1, "btnSave"), Qt::LeftButton);
    const double saveMs = elapsedMs(timer);
    const bool saved = status->text() == savedStatus;
    QCoreApplication::processEvents();
    Form1.repaint();
    const double shownMs = elapsedMs(timer);
    slowestStepMs = std::max(slowestStepMs, waitUntilFilled(memo));
    Form1.repaint();
    const double saveFilledMs = elapsedMs(timer);

    if (!entered || !saved || !dialogs.messages.isEmpty()) {
        std::fprintf(stderr, "the save did not go through: status \"%s\", messages: %s\n",
                     qPrintable(status->text()), qPrintable(dialogs.messages.join(" / ")));
        return 1;
    }
    std::printf("openClickMs=%.1f\nopenFilledMs=%.1f\n", openMs, openFilledMs);
    if (typing)
        std::printf("typeMs=%.1f\n", typeMs);
    std::printf("saveClickMs=%.1f\nshownMs=%.1f\nsaveFilledMs=%.1f\nslowestStepMs=%.1f\n",
                saveMs, shownMs, saveFilledMs, slowestStepMs);
    std::printf("bytes=%lld\n", static_cast<long long>(QFile(unit).size()));
    return 0;
}
