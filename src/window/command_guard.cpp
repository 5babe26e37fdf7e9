/*
 * Runs a command and turns whatever it throws into one message for the user; the result tells
 * whether the command finished.
 */
#include "command_guard.h"

#include "quill_error.h"
#include "refusal_text.h"
#include "user_dialogs.h"
#include "window_texts.h"

#include <QCoreApplication>

#include <exception>

bool runGuarded(UserDialogs &dialogs, QWidget *parent, const std::function<void()> &command,
                const std::function<void()> &beforeReport)
{
    QString failure;
    try {
        command();
        return true;
    } catch (const quill::QuillError &error) {
        failure = errorReport(error);
    } catch (const std::exception &error) {
        failure = otherFailureReport(error.what());
    } catch (...) {
        failure = QCoreApplication::translate("CommandGuard", "Unknown error.");
    }
    // Runs only after a failure and before the dialog opens; being outside the try, its own
    // exceptions reach the caller.
    if (beforeReport)
        beforeReport();
    dialogs.showError(parent, failure);
    return false;
}
