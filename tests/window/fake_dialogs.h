#pragma once

#include "user_dialogs.h"

#include <QString>
#include <QStringList>

#include <optional>

// Answers the open dialog as told and keeps every message the window would have shown.
class FakeDialogs final : public UserDialogs {
public:
    struct Message {
        enum class Kind { Information, Error } kind;
        QString caption;
        QString text;
    };

    // The next open dialog picks this file; nothing means it is cancelled.
    std::optional<QString> nextChoice;
    QStringList presets;
    QList<Message> messages;

    std::optional<QString> chooseUnitFile(QWidget *parent, const QString &preset) override;
    void showInformation(QWidget *parent, const QString &text) override;
    void showError(QWidget *parent, const QString &text) override;

    // The texts of the error reports shown so far.
    QStringList errors() const;
};
