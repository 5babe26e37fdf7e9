#include "fake_dialogs.h"

std::optional<QString> FakeDialogs::chooseUnitFile(QWidget *, const QString &preset)
{
    presets.append(preset);
    return std::exchange(nextChoice, std::nullopt);
}

void FakeDialogs::showInformation(QWidget *, const QString &text)
{
    messages.append({Message::Kind::Information, messageCaption(), text});
}

void FakeDialogs::showError(QWidget *, const QString &text)
{
    messages.append({Message::Kind::Error, messageCaption(), text});
}

QStringList FakeDialogs::errors() const
{
    QStringList texts;
    for (const Message &message : messages) {
        if (message.kind == Message::Kind::Error)
            texts.append(message.text);
    }
    return texts;
}
