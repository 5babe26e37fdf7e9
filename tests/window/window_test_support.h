#pragma once

#include "fake_dialogs.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <memory>

class AboutDialog;
class MainWindow;

// The two windows as the program starts them, with the dialogs answered by a FakeDialogs.
struct StartedWindows {
    StartedWindows();
    ~StartedWindows();

    FakeDialogs dialogs;
    std::unique_ptr<MainWindow> Form1;
    std::unique_ptr<AboutDialog> AboutBox;
};

// A widget of a window by its object name; a missing one stops the test run.
template <typename Widget>
Widget *control(const QWidget &window, const char *name)
{
    auto *widget = window.findChild<Widget *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("the window has no %s named %s", Widget::staticMetaObject.className(), name);
    return widget;
}

// Clicks a push button of a window, by its object name, as the mouse would.
void clickButton(const QWidget &window, const char *button);

// Writes `bytes` to `path` and opens it through "Open Unit", the file dialog answering `path`.
void openThroughWindow(StartedWindows &windows, const QString &path, const QByteArray &bytes);

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray fixtureBytes(const QString &name);

// Types text the way a keyboard would, also characters beyond Latin-1.
void typeText(QWidget *widget, const QString &text);
