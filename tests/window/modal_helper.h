#pragma once

#include <QApplication>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `answer` on the modal dialog of type Dialog as soon as the event loop of the code under
// test shows it; the dialog is closed afterwards whatever `answer` did, so a failed check
// cannot leave the test waiting on it.
template <typename Dialog>
void answerModal(std::function<void(Dialog *)> answer)
{
    QTimer::singleShot(0, [answer = std::move(answer)] {
        QWidget *modal = QApplication::activeModalWidget();
        const auto closeLeftOver = qScopeGuard([modal] {
            if (modal && modal->isVisible())
                modal->close();
        });
        auto *dialog = qobject_cast<Dialog *>(modal);
        if (!dialog) {
            qWarning("the expected dialog is not the modal one");
            return;
        }
        answer(dialog);
    });
}
