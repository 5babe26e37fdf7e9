#pragma once

#include <QString>

#include <functional>

class QWidget;
class UserDialogs;

// Runs one command of the window. A failure ends the command where it arises and becomes the
// application's error report, worded by its kind in the user's language; nothing is thrown on
// into Qt's event loop. True when the command ran to its end. `beforeReport` runs once the
// command has failed, before its report shows.
bool runGuarded(UserDialogs &dialogs, QWidget *parent, const std::function<void()> &command,
                const std::function<void()> &beforeReport = {});
