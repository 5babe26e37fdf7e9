#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QMessageBox;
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
    // Shows why a save was refused over a head in another form, and asks whether to put a
    // Copyright/ID block in front of it and save; true when the user agrees.
    virtual bool offerBlockInFront(QWidget *parent, const QString &refusal) = 0;

    // Asks what becomes of the unsaved changes of `unitName` before they would be dropped.
    enum class UnsavedChanges { save, discard, cancel };
    virtual UnsavedChanges askAboutUnsavedChanges(QWidget *parent, const QString &unitName) = 0;
    // Shows the user's manual at `manual` (the desktop's viewer for it); false when none could.
    virtual bool showManual(QWidget *parent, const QUrl &manual) = 0;
    // Shows that the unit just opened was being saved when Quillmark stopped, and asks whether
    // to put its old content back now; true when the user agrees. Dialogs that do not ask
    // leave it for the next save.
    virtual bool offerPutBack(QWidget *, const QString &) { return false; }
};

class QtUserDialogs final : public UserDialogs {
public:
    std::optional<QString> chooseUnitFile(QWidget *parent, const QString &preset) override;
    void showInformation(QWidget *parent, const QString &text) override;
    void showError(QWidget *parent, const QString &text) override;
    bool offerBlockInFront(QWidget *parent, const QString &refusal) override;
    UnsavedChanges askAboutUnsavedChanges(QWidget *parent, const QString &unitName) override;
    bool showManual(QWidget *parent, const QUrl &manual) override;
    bool offerPutBack(QWidget *parent, const QString &report) override;
};

// The question offerPutBack asks below the report.
QString putBackQuestion();

// The question offerBlockInFront asks below the refusal's text.
QString blockInFrontQuestion();

// The question askAboutUnsavedChanges asks.
QString unsavedChangesQuestion(const QString &unitName);

// The open dialog's filters, Pascal sources first, and the folder it starts in: the folder of
// the unit chosen last, if there was one.
QStringList unitFileFilters();
QString unitDialogFolder(const QString &preset);

// A dialog's title bar: a close button, no minimise or maximise button.
void keepDialogTitleBarPlain(QWidget &dialog);

// The caption of every message box: the application's title.
QString messageCaption();

// Room a title bar leaves beside its caption for the icon and the close, maximise and minimise
// buttons of the common window managers.
inline constexpr int titleBarControlsWidth = 160;

// The width a message box needs for its caption to show whole in its title bar.
int captionRoom(const QString &caption);

// Widens the box, where its text would leave it narrower, to show its whole caption.
void keepCaptionWhole(QMessageBox &box);
