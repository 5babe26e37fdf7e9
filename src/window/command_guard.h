#pragma once

#include <QString>

#include <functional>

class QWidget;
class UserDialogs;

// The error text as reported: a full stop is added unless the text is empty or already ends in
// a character up to "." (blank, punctuation), so "List index out of bounds (4)" keeps its form.
QString errorReportText(const QString &errorText);

// Runs one command of the window. A failure ends the command where it arises and becomes the
// application's error report; nothing is thrown on into Qt's event loop. True when the command
// ran to its end. `beforeReport` runs once the command has failed, before its report shows.
bool runGuarded(UserDialogs &dialogs, QWidget *parent, const std::function<void()> &command,
                const std::function<void()> &beforeReport = {});
