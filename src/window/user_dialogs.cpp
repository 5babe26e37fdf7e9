#include "user_dialogs.h"

#include <QFileDialog>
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
    dialog.setNameFilter(QCoreApplication::translate("UserDialogs",
                                                    "Delphi/Lazarus pascal files (*.pas)"));
    if (!preset.isEmpty())
        dialog.selectFile(preset);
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
    box.setEscapeButton(QMessageBox::No);
    keepCaptionWhole(box);
    return box.exec() == QMessageBox::Yes;
}

bool QtUserDialogs::offerPutBack(QWidget *parent, const QString &report)
{
    QMessageBox box(QMessageBox::Question, messageCaption(), report,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setInformativeText(putBackQuestion());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    keepCaptionWhole(box);
    return box.exec() == QMessageBox::Yes;
}

QString putBackQuestion()
{
    return QObject::tr("Put the unit's old content back now, as it was before that save?");
}

QString blockInFrontQuestion()
{
    return QObject::tr("Put a Copyright/ID block in front of the unit's own header, which stays "
                       "as it is below it, and save?");
}

int captionRoom(const QString &caption)
{
    return QFontMetrics(QApplication::font("QWorkspaceTitleBar")).horizontalAdvance(caption)
           + titleBarControlsWidth;
}

void keepCaptionWhole(QMessageBox &box)
{
    // A short message makes a narrow box, and the window manager cuts the caption to fit the
    // title bar. QMessageBox sizes itself from its layout, so the room goes into the layout.
    auto *layout = qobject_cast<QGridLayout *>(box.layout());
    if (!layout)
        return;
    layout->addItem(new QSpacerItem(captionRoom(box.windowTitle()), 0, QSizePolicy::Minimum,
                                    QSizePolicy::Fixed),
                    layout->rowCount(), 0, 1, layout->columnCount());
}

QString messageCaption()
{
    return QGuiApplication::applicationDisplayName();
}
