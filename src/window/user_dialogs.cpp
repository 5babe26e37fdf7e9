#include "user_dialogs.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

std::optional<QString> QtUserDialogs::chooseUnitFile(QWidget *parent, const QString &preset)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QStringLiteral("Delphi/Lazarus pascal files (*.pas)"));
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
    box.exec();
}

void QtUserDialogs::showError(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, messageCaption(), text, QMessageBox::Ok, parent);
    box.exec();
}

QString messageCaption()
{
    return QGuiApplication::applicationDisplayName();
}
