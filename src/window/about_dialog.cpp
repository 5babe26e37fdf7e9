/*
 * Builds the About box from its form at a fixed size, and refits its labels to their current texts
 * whenever it is shown.
 */
#include "about_dialog.h"

#include "application_setup.h"
#include "ui_about_dialog.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

constexpr int fontPixels = 11;

// Runs setupUi within the initializer list: the const control pointers are copied from the form
// right after, so its widgets must exist by then.
std::unique_ptr<Ui::AboutDialog> setUpForm(AboutDialog *box)
{
    auto ui = std::make_unique<Ui::AboutDialog>();
    ui->setupUi(box);
    return ui;
}

}  // namespace

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      ui(setUpForm(this)),
      Panel1(ui->Panel1),
      ProgramIcon(ui->ProgramIcon),
      ProductName(ui->ProductName),
      Version(ui->Version),
      Copyright(ui->Copyright),
      Comments(ui->Comments),
      Email(ui->Email),
      OKButton(ui->OKButton)
{
    setFont(formFont(fontPixels));
    setFixedSize(size());
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here, where Ui::AboutDialog is a complete type, as the unique_ptr needs to delete it.
AboutDialog::~AboutDialog() = default;

void AboutDialog::setVisible(bool visible)
{
    // Fitting and placing come before the base call, so the box appears already laid out; hiding
    // skips both.
    if (visible) {
        // Labels fit their text; the description keeps its width and wraps.
        for (QLabel *label : {ProductName, Version, Copyright, Email})
            label->adjustSize();
        Comments->resize(Comments->width(), Comments->heightForWidth(Comments->width()));
        OKButton->setFocus();
        // Centred on the screen the first time; afterwards it opens where it was left.
        if (!placed) {
            if (const QScreen *screen = QGuiApplication::primaryScreen()) {
                QRect frame = frameGeometry();
                frame.moveCenter(screen->availableGeometry().center());
                move(frame.topLeft());
            }
            // Set even when there was no screen to centre on, so centring is tried once only.
            placed = true;
        }
    }
    QDialog::setVisible(visible);
}
