/*
 * Starts both windows on one set of scripted dialog answers and gives tests mouse clicks, typed
 * text and file bytes, stopping the run through qFatal when a file cannot be opened or written in
 * full.
 */
#include "window_test_support.h"

#include "about_dialog.h"
#include "main_window.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

StartedWindows::StartedWindows()
    : Form1(std::make_unique<MainWindow>(dialogs)), AboutBox(std::make_unique<AboutDialog>())
{
    Form1->setAboutBox(AboutBox.get());
}

// Defaulted here, where both window types are complete: unique_ptr needs that to delete them, and
// the header only declares them.
StartedWindows::~StartedWindows() = default;

void clickButton(const QWidget &window, const char *button)
{
    QTest::mouseClick(control<QPushButton>(window, button), Qt::LeftButton);
}

void openThroughWindow(StartedWindows &windows, const QString &path, const QByteArray &bytes)
{
    writeFile(path, bytes);
    // Set before the click, because the open command asks for its path while the click is being
    // handled.
    windows.dialogs.nextChoice = path;
    clickButton(*windows.Form1, "btnOpen");
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!opened || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray fixtureBytes(const QString &name)
{
    const QByteArray folder = qgetenv("QUILLMARK_TEST_DATA");
    return readFile(QString::fromLocal8Bit(folder.isEmpty() ? "tests/data" : folder) + u'/'
                    + name);
}

void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
