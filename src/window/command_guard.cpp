#include "command_guard.h"

#include "quill_error.h"
#include "refusal_text.h"
#include "user_dialogs.h"
#include "window_texts.h"

#include <QCoreApplication>

#include <exception>

QString errorReportText(const QString &errorText)
{
    return QString::fromStdString(window_model::errorReportText(errorText.toStdString()));
}

bool runGuarded(UserDialogs &dialogs, QWidget *parent, const std::function<void()> &command,
                const std::function<void()> &beforeReport)
{
    QString failure;
    try {
        command();
        return true;
    } catch (const quill::Refusal &refusal) {
        failure = refusalReport(refusal);
    } catch (const quill::QuillError &error) {
        failure = QString::fromUtf8(error.what());
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QCoreApplication::translate("CommandGuard", "Unknown error");
    }
    if (beforeReport)
        beforeReport();
    dialogs.showError(parent, errorReportText(failure));
    return false;
}
