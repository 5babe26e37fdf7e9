#pragma once

#include <QString>

#include <optional>

class QWidget;

// The dialogs a command waits on. The program shows the real ones; a test puts in its own
// answers and reads what would have been shown.
class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // The unit file the user picked, or nothing when the dialog was cancelled.
    virtual std::optional<QString> chooseUnitFile(QWidget *parent, const QString &preset) = 0;
    virtual void showInformation(QWidget *parent, const QString &text) = 0;
    virtual void showError(QWidget *parent, const QString &text) = 0;
};

class QtUserDialogs final : public UserDialogs {
public:
    std::optional<QString> chooseUnitFile(QWidget *parent, const QString &preset) override;
    void showInformation(QWidget *parent, const QString &text) override;
    void showError(QWidget *parent, const QString &text) override;
};

// The caption of every message box: the application's title.
QString messageCaption();
