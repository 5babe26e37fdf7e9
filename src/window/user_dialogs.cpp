/*
 * Runs the window's modal dialogs and turns the button or file the user picked into a plain return
 * value. Each message box gets its words and buttons first, then passes through keepCaptionWhole,
 * then blocks in exec until it is answered. The questions and file filters come from window_model
 * as std::string and become QString here; no state is kept between calls.
 */
#include "user_dialogs.h"

#include "dialog_texts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QSpacerItem>
#include <QMessageBox>

std::optional<QString> QtUserDialogs::chooseUnitFile(QWidget *parent, const QString &preset)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(unitFileFilters());
    // With a preset such as /src/a.pas the dialog opens in /src with that file selected; without
    // one Qt picks the starting folder.
    if (!preset.isEmpty()) {
        dialog.setDirectory(unitDialogFolder(preset));
        dialog.selectFile(preset);
    }
    // An accepted dialog with an empty list counts as cancelled, since constFirst needs at least
    // one element.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void QtUserDialogs::showInformation(QWidget *, const QString &text)
{
    // No parent: the message stands centred on the screen, not on the window.
    QMessageBox box(QMessageBox::NoIcon, messageCaption(), text, QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    keepCaptionWhole(box);
    box.exec();
}

void QtUserDialogs::showError(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, messageCaption(), text, QMessageBox::Ok, parent);
    keepCaptionWhole(box);
    box.exec();
}

bool QtUserDialogs::offerBlockInFront(QWidget *parent, const QString &refusal)
{
    QMessageBox box(QMessageBox::Question, messageCaption(), refusal,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setInformativeText(blockInFrontQuestion());
    // Writing in front of someone else's header is never the answer a stray Enter gives.
    box.setDefaultButton(QMessageBox::No);
    // Escape or closing the box counts as No, so true comes back only when Yes was chosen.
    box.setEscapeButton(QMessageBox::No);
    keepCaptionWhole(box);
    return box.exec() == QMessageBox::Yes;
}

namespace {

// The words Qt's message box gives the question's buttons, taken into the window's own
// translations too: the Win32 window, which has no Qt, asks with the same three buttons.
[[maybe_unused]] constexpr const char *unsavedChangesButtons[] = {
    QT_TRANSLATE_NOOP("QPlatformTheme", "Save"), QT_TRANSLATE_NOOP("QPlatformTheme", "Discard"),
    QT_TRANSLATE_NOOP("QPlatformTheme", "Cancel")};

}  // namespace

UserDialogs::UnsavedChanges QtUserDialogs::askAboutUnsavedChanges(QWidget *parent,
                                                                  const QString &unitName)
{
    QMessageBox box(QMessageBox::Warning, messageCaption(), unsavedChangesQuestion(unitName),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    keepCaptionWhole(box);
    switch (box.exec()) {
    case QMessageBox::Save:
        return UnsavedChanges::save;
    case QMessageBox::Discard:
        return UnsavedChanges::discard;
    // Cancel, Escape and closing the box all end here, so only an explicit Discard asks for the
    // changes to be dropped.
    default:
        return UnsavedChanges::cancel;
    }
}

bool QtUserDialogs::showManual(QWidget *, const QUrl &manual)
{
    return QDesktopServices::openUrl(manual);
}

QString unsavedChangesQuestion(const QString &unitName)
{
    // Both conversions use UTF-8, so a unit name with letters outside ASCII comes through whole.
    return QString::fromStdString(window_model::unsavedChangesQuestion(unitName.toStdString()));
}

QStringList unitFileFilters()
{
    QStringList filters;
    for (const std::string &filter : window_model::unitFileFilters())
        filters.append(QString::fromStdString(filter));
    return filters;
}

QString unitDialogFolder(const QString &preset)
{
    return preset.isEmpty() ? QString() : QFileInfo(preset).absolutePath();
}

void keepDialogTitleBarPlain(QWidget &dialog)
{
    // CustomizeWindowHint turns off the default title bar hints, so the title and close button
    // have to be named again. Setting flags hides a widget already on screen, so this belongs
    // before the dialog is shown.
    dialog.setWindowFlags((dialog.windowFlags() & ~(Qt::WindowMinMaxButtonsHint))
                          | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint);
}

bool QtUserDialogs::offerPutBack(QWidget *parent, const QString &report)
{
    QMessageBox box(QMessageBox::Question, messageCaption(), report,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setInformativeText(putBackQuestion());
    // Unlike in offerBlockInFront, Enter agrees here, while Escape still declines.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    keepCaptionWhole(box);
    return box.exec() == QMessageBox::Yes;
}

QString putBackQuestion()
{
    return QString::fromStdString(window_model::putBackQuestion());
}

QString blockInFrontQuestion()
{
    return QString::fromStdString(window_model::blockInFrontQuestion());
}

int captionRoom(const QString &caption)
{
    // Measured in the title bar's font: a caption 90 pixels wide needs 90 + 160 = 250.
    return QFontMetrics(QApplication::font("QWorkspaceTitleBar")).horizontalAdvance(caption)
           + titleBarControlsWidth;
}

// Call it last before exec: setting informative text can make the box rebuild its layout, and a
// spacer added earlier would be lost.
void keepCaptionWhole(QMessageBox &box)
{
    keepDialogTitleBarPlain(box);
    // A short message makes a narrow box, and the window manager cuts the caption to fit the
    // title bar. QMessageBox sizes itself from its layout, so the room goes into the layout.
    auto *layout = qobject_cast<QGridLayout *>(box.layout());
    if (!layout)
        return;
    // The spacer has no height and takes a new row across all columns, so it serves only to set a
    // least width. The layout owns it from here on.
    layout->addItem(new QSpacerItem(captionRoom(box.windowTitle()), 0, QSizePolicy::Minimum,
                                    QSizePolicy::Fixed),
                    layout->rowCount(), 0, 1, layout->columnCount());
}

QString messageCaption()
{
    return QGuiApplication::applicationDisplayName();
}
