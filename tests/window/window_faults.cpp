// Faults in the real window, for scripts/fault-runs.sh: the unit removed or replaced by a folder
// between open and save, a binary file opened by mistake, a very large unit. For each it prints
// what the window reported, what became of the file and whether the window still takes input
// and runs its commands afterwards.
// Usage: window_faults FOLDER UNIT BINARY LARGE_UNIT
//   FOLDER is a scratch folder; UNIT is a small unit with a full block; BINARY any binary file;
//   LARGE_UNIT a large unit with a full block. Each is copied into FOLDER before use.

#include "main_window.h"
#include "user_dialogs.h"
#include "window_test_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>

namespace {

const QString savedStatus = QStringLiteral("Saving your Copyright/ID block comment");
const QString entryStatus = QStringLiteral("Creating your comment!");

class AnsweringDialogs final : public UserDialogs {
public:
    QString nextChoice;
    QStringList shown;

    std::optional<QString> chooseUnitFile(QWidget *, const QString &) override
    {
        return nextChoice;
    }
    void showInformation(QWidget *, const QString &text) override { shown.append(text); }
    void showError(QWidget *, const QString &text) override { shown.append(text); }
    // A head in another form is no fault these runs make: the offer shows in the report, and
    // is declined, so that nothing is written that the run did not ask for.
    bool offerBlockInFront(QWidget *, const QString &refusal) override
    {
        shown.append(refusal);
        return false;
    }
    // Nothing is left unsaved that these runs would drop: every question keeps the changes.
    UnsavedChanges askAboutUnsavedChanges(QWidget *, const QString &unit) override
    {
        shown.append(unit);
        return UnsavedChanges::cancel;
    }
    bool showManual(QWidget *, const QUrl &) override { return false; }

    // The messages since the last call, joined for a report line.
    QString take()
    {
        const QString text = shown.isEmpty() ? QStringLiteral("none") : shown.join(" / ");
        shown.clear();
        return '"' + text + '"';
    }
};

QString status(const MainWindow &form)
{
    return control<QLabel>(form, "statusPanel")->text();
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString describe(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("missing");
    if (info.isDir())
        return QStringLiteral("a folder");
    return QString::number(info.size()) + QStringLiteral(" bytes");
}

// Types a comment and adds it: the window takes keys, runs a command and shows its status.
QString responds(MainWindow &form)
{
    auto *comment = control<QLineEdit>(form, "edtComm");
    comment->clear();
    QTest::keyClicks(comment, QStringLiteral("still usable"));
    control<QLabel>(form, "statusPanel")->clear();
    clickButton(form, "btnAddComm");
    const bool ok =
        comment->text() == QStringLiteral("still usable") && status(form) == entryStatus;
    return ok ? QStringLiteral("yes") : QStringLiteral("NO (status \"") + status(form) + "\")";
}

void report(const char *scenario, const QString &line)
{
    std::printf("[%s] %s\n", scenario, qPrintable(line));
    std::fflush(stdout);
}

QString copyInto(const QDir &folder, const QString &source, const QString &name)
{
    const QString copy = folder.filePath(name);
    QFile::remove(copy);
    if (!QFile::copy(source, copy))
        qFatal("cannot copy %s", qPrintable(source));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

// Opens the unit, lets `fault` strike, saves, mends the fault and saves again.
void faultBetweenOpenAndSave(MainWindow &form, AnsweringDialogs &dialogs, const char *scenario,
                             const QString &unit, const std::function<void()> &fault,
                             const std::function<void()> &mend)
{
    const QByteArray original = bytesOf(unit);
    dialogs.nextChoice = unit;
    clickButton(form, "btnOpen");
    const QString openMessages = dialogs.take();
    fault();
    clickButton(form, "btnSave");
    const QString failure = dialogs.take();
    const QString afterFailure = describe(unit);
    const QString usable = responds(form);
    mend();
    const bool unitBack = bytesOf(unit) == original;
    clickButton(form, "btnSave");
    const QString retry = dialogs.take();
    const int entries = bytesOf(unit).count("still usable");
    report(scenario, QStringLiteral("open: %1 | save: error %2 | unit then: %3 | window "
                                    "responds: %4 | mended (unit as before: %5), saved again: "
                                    "messages %6, status \"%7\", new entry in the unit %8 time(s)")
                         .arg(openMessages, failure, afterFailure, usable,
                              unitBack ? "yes" : "NO", retry, status(form))
                         .arg(entries));
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 5) {
        std::fputs("usage: window_faults FOLDER UNIT BINARY LARGE_UNIT\n", stderr);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QString unitSource = QString::fromLocal8Bit(argv[2]);
    const QString binarySource = QString::fromLocal8Bit(argv[3]);
    const QString largeSource = QString::fromLocal8Bit(argv[4]);

    AnsweringDialogs dialogs;
    MainWindow form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        std::fputs("the window was not shown; going on without it\n", stderr);
    dialogs.take();  // what the start-up reported, if anything

    const QString unit = copyInto(folder, unitSource, QStringLiteral("unit.pas"));
    const QString aside = folder.filePath(QStringLiteral("aside.pas"));
    faultBetweenOpenAndSave(
        form, dialogs, "unit removed between open and save", unit,
        [&] { QFile::rename(unit, aside); }, [&] { QFile::rename(aside, unit); });

    copyInto(folder, unitSource, QStringLiteral("unit.pas"));
    faultBetweenOpenAndSave(
        form, dialogs, "unit replaced by a folder between open and save", unit,
        [&] {
            QFile::rename(unit, aside);
            folder.mkdir(QStringLiteral("unit.pas"));
        },
        [&] {
            QDir(unit).removeRecursively();
            QFile::rename(aside, unit);
        });

    const QString binary = copyInto(folder, binarySource, QStringLiteral("binary.pas"));
    const QByteArray binaryBytes = bytesOf(binary);
    dialogs.nextChoice = binary;
    clickButton(form, "btnOpen");
    const QString binaryOpen = dialogs.take();
    const int memoLines = control<QPlainTextEdit>(form, "Memo1")->document()->blockCount();
    const QString binaryUsable = responds(form);
    clickButton(form, "btnSave");
    const QString binarySave = dialogs.take();
    report("binary file opened by mistake",
           QStringLiteral("open: messages %1, change-log editor %2 lines | window responds: %3 "
                          "| save: messages %4, status \"%5\" | file %6 -> %7, unchanged: %8")
               .arg(binaryOpen)
               .arg(memoLines)
               .arg(binaryUsable, binarySave, status(form),
                    QString::number(binaryBytes.size()), describe(binary),
                    bytesOf(binary) == binaryBytes ? "yes" : "no"));

    const QString large = copyInto(folder, largeSource, QStringLiteral("large.pas"));
    const qint64 largeSize = QFileInfo(large).size();
    dialogs.nextChoice = large;
    QElapsedTimer timer;
    timer.start();
    clickButton(form, "btnOpen");
    const qint64 openMs = timer.elapsed();
    const QString largeOpen = dialogs.take();
    const QString largeUsable = responds(form);
    timer.start();
    clickButton(form, "btnSave");
    const qint64 saveMs = timer.elapsed();
    const QString largeSave = dialogs.take();
    const QString largeStatus = status(form);
    const QString afterSave = responds(form);
    report("large unit",
           QStringLiteral("%1 MB | open: %2 ms, messages %3 | window responds: %4 | save: %5 "
                          "ms, messages %6, status \"%7\" | unit then %8 | window responds: %9")
               .arg(double(largeSize) / 1e6, 0, 'f', 1)
               .arg(openMs)
               .arg(largeOpen, largeUsable)
               .arg(saveMs)
               .arg(largeSave, largeStatus, describe(large), afterSave));
    return 0;
}
