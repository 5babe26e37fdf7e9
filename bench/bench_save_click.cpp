// Times "Save Unit" in the real window: from the click on btnSave until the status bar shows
// that the unit was saved, on a copy of a large real unit. The copy gets a Copyright/ID head in
// front, as a unit has once the tool has been used on it: the unit line of the default unit
// stands on its line 2, and a unit like that cannot be saved. Prints key=value lines:
//   saveClickMs   the click handler done and the status text set
//   shownMs       the same plus the window updated on screen (pending events and a repaint)
//   openClickMs   "Open Unit" on the same copy, for comparison
//   bytes         the unit's size
// Usage: bench_save_click [UNIT]   (default: the largest unit of the Free Pascal sources)

#include "AboutUnit.h"
#include "application_setup.h"
#include "main.h"
#include "user_dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

constexpr const char *defaultUnit =
    "/usr/share/fpcsrc/3.2.2/packages/rtl-unicode/src/inc/cp936.pas";
const QString savedStatus = QStringLiteral("Saving your Copyright/ID block comment");

// Picks the copied unit in the open dialog and keeps any message the window would show.
class AnsweringDialogs final : public UserDialogs {
public:
    explicit AnsweringDialogs(QString unit) : unit_(std::move(unit)) {}

    std::optional<QString> chooseUnitFile(QWidget *, const QString &) override { return unit_; }
    void showInformation(QWidget *, const QString &text) override { messages.append(text); }
    void showError(QWidget *, const QString &text) override { messages.append(text); }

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

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setUpApplication();

    const QString source = QString::fromLocal8Bit(argc > 1 ? argv[1] : defaultUnit);
    QTemporaryDir folder;
    const QString unit = folder.filePath(QStringLiteral("unit.pas"));
    QFile in(source);
    QFile out(unit);
    const QByteArray head = "//" + QByteArray(78, '*') + "\r\n//\r\n// Benchmark\r\n//\r\n"
                            "// Copyright (c) 2026 Acme Ltd\r\n";
    if (!folder.isValid() || !in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)
        || out.write(head + in.readAll()) < 0 || !out.flush()) {
        std::fprintf(stderr, "cannot copy %s to a temporary folder\n", qPrintable(source));
        return 1;
    }
    out.close();

    AnsweringDialogs dialogs(unit);
    TForm1 Form1(dialogs);
    TAboutBox AboutBox;
    Form1.setAboutBox(&AboutBox);
    Form1.show();
    if (!QTest::qWaitForWindowExposed(&Form1))
        std::fprintf(stderr, "the window was not shown; timing it anyway\n");

    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(control<QPushButton>(Form1, "btnOpen"), Qt::LeftButton);
    const double openMs = elapsedMs(timer);

    const auto *status = control<QLabel>(Form1, "statusPanel");
    timer.start();
    QTest::mouseClick(control<QPushButton>(Form1, "btnSave"), Qt::LeftButton);
    const double saveMs = elapsedMs(timer);
    const bool saved = status->text() == savedStatus;
    QCoreApplication::processEvents();
    Form1.repaint();
    const double shownMs = elapsedMs(timer);

    if (!saved || !dialogs.messages.isEmpty()) {
        std::fprintf(stderr, "the save did not go through: status \"%s\", messages: %s\n",
                     qPrintable(status->text()), qPrintable(dialogs.messages.join(" / ")));
        return 1;
    }
    std::printf("saveClickMs=%.1f\nshownMs=%.1f\nopenClickMs=%.1f\nbytes=%lld\n", saveMs,
                shownMs, openMs, static_cast<long long>(QFile(unit).size()));
    return 0;
}
