#include "command_guard.h"

#include "quill_error.h"
#include "user_dialogs.h"

#include <exception>

QString errorReportText(const QString &errorText)
{
    if (errorText.isEmpty() || errorText.back().unicode() <= u'.')
        return errorText;
    return errorText + u'.';
}

void runGuarded(UserDialogs &dialogs, QWidget *parent, const std::function<void()> &command)
{
    QString failure;
    try {
        command();
        return;
    } catch (const quill::QuillError &error) {
        failure = QString::fromUtf8(error.what());
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    dialogs.showError(parent, errorReportText(failure));
}
