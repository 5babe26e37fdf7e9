#pragma once

#include <QDialog>

#include <memory>

class QFrame;
class QLabel;
class QPushButton;

namespace Ui {
class AboutDialog;
}

// The About box: product name, description, copyright notice, contact and icon, filled in by
// the main window on every showing.
class AboutDialog : public QDialog {
    Q_OBJECT

    // Declared first: the controls below are taken from it.
    std::unique_ptr<Ui::AboutDialog> ui;

public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

    void setVisible(bool visible) override;

    QFrame *const Panel1;
    QLabel *const ProgramIcon;
    QLabel *const ProductName;
    QLabel *const Version;
    QLabel *const Copyright;
    QLabel *const Comments;
    QLabel *const Email;
    QPushButton *const OKButton;

private:
    bool placed = false;
};
