/*
 * Stands in for the user's dialogs in window tests: calls return without waiting, with answers set
 * beforehand in public fields, and record what they were given. Messages share one list in call
 * order, which textsOf filters by kind for the query methods.
 */
#include "fake_dialogs.h"

std::optional<QString> FakeDialogs::chooseUnitFile(QWidget *, const QString &preset)
{
    presets.append(preset);
    // The choice is used up: a second call without a new one returns nothing, which means
    // cancelled.
    return std::exchange(nextChoice, std::nullopt);
}

void FakeDialogs::showInformation(QWidget *, const QString &text)
{
    messages.append({Message::Kind::Information, messageCaption(), text});
}

void FakeDialogs::showError(QWidget *, const QString &text)
{
    // Recorded before the callback runs, so the callback already finds this error in `messages`.
    // An empty std::function would throw when called, hence the check.
    messages.append({Message::Kind::Error, messageCaption(), text});
    if (whileReporting)
        whileReporting();
}

bool FakeDialogs::offerBlockInFront(QWidget *, const QString &refusal)
{
    messages.append({Message::Kind::BlockInFrontOffer, messageCaption(), refusal});
    return acceptBlockInFront;
}

UserDialogs::UnsavedChanges FakeDialogs::askAboutUnsavedChanges(QWidget *,
                                                                 const QString &unitName)
{
    messages.append({Message::Kind::UnsavedChanges, messageCaption(),
                     unsavedChangesQuestion(unitName)});
    return unsavedAnswer;
}

bool FakeDialogs::showManual(QWidget *, const QUrl &manual)
{
    manualsShown.append(manual);
    return true;
}

bool FakeDialogs::offerPutBack(QWidget *, const QString &report)
{
    messages.append({Message::Kind::PutBackOffer, messageCaption(), report});
    return acceptPutBack;
}

namespace {

QStringList textsOf(const QList<FakeDialogs::Message> &messages, FakeDialogs::Message::Kind kind)
{
    QStringList texts;
    for (const FakeDialogs::Message &message : messages) {
        if (message.kind == kind)
            texts.append(message.text);
    }
    return texts;
}

}  // namespace

QStringList FakeDialogs::errors() const
{
    return textsOf(messages, Message::Kind::Error);
}

// Holds block-in-front offers only; put-back offers have to be read from `messages`.
QStringList FakeDialogs::offers() const
{
    return textsOf(messages, Message::Kind::BlockInFrontOffer);
}

QStringList FakeDialogs::unsavedQuestions() const
{
    return textsOf(messages, Message::Kind::UnsavedChanges);
}
