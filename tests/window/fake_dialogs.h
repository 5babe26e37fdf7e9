#pragma once

#include "user_dialogs.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Answers the open dialog as told and keeps every message the window would have shown.
class FakeDialogs final : public UserDialogs {
public:
    struct Message {
        enum class Kind { Information, Error, BlockInFrontOffer, UnsavedChanges, PutBackOffer } kind;
        QString caption;
        QString text;
    };

    // The next open dialog picks this file; nothing means it is cancelled.
    std::optional<QString> nextChoice;
    QStringList presets;
    QList<Message> messages;
    // The answer to an offer to put a Copyright/ID block in front of a foreign head.
    bool acceptBlockInFront = false;
    // The answer to the question about unsaved changes.
    UnsavedChanges unsavedAnswer = UnsavedChanges::cancel;
    // Runs while an error report would be up, to look at the window behind it.
    std::function<void()> whileReporting;
    // The manuals the window asked to be shown.
    QList<QUrl> manualsShown;
    // The answer to an offer to put back the old content of a save that was stopped.
    bool acceptPutBack = false;

    std::optional<QString> chooseUnitFile(QWidget *parent, const QString &preset) override;
    void showInformation(QWidget *parent, const QString &text) override;
    void showError(QWidget *parent, const QString &text) override;
    bool offerBlockInFront(QWidget *parent, const QString &refusal) override;
    UnsavedChanges askAboutUnsavedChanges(QWidget *parent, const QString &unitName) override;
    bool showManual(QWidget *parent, const QUrl &manual) override;
    bool offerPutBack(QWidget *parent, const QString &report) override;

    // The texts of the error reports, and of the offers, shown so far.
    QStringList errors() const;
    QStringList offers() const;
    QStringList unsavedQuestions() const;
};
