#pragma once

#include "changelog_entry.h"
#include "editing_state.h"
#include "unit_text_codec.h"
#include "shown_text.h"
#include "window_model.h"

#include <QLocale>
#include <QMainWindow>
#include <QRect>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class ChangeLogEditor;
class QLabel;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLineEdit;
class QMimeData;
class AboutDialog;
class UserDialogs;

namespace Ui {
class MainWindow;
}

// The main window: wires the form's controls to the window model, which runs the commands.
class MainWindow : public QMainWindow, private window_model::WindowView {
    Q_OBJECT

public:
    explicit MainWindow(UserDialogs &dialogs, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The About box lives beside the main window, created after it.
    void setAboutBox(AboutDialog *aboutBox) { AboutBox = aboutBox; }

    // Where the user's short date format comes from: the system's locale, or a test's.
    void setLocaleSource(std::function<QLocale()> source);

    const quill::EditingState &editingState() const { return state; }
    const window_model::WindowModel &windowModel() const { return *model; }

    // Opens the unit at `path` as "Open Unit" does once a file is chosen: the same reports,
    // and a unit that cannot be read leaves the one open before.
    void openUnit(const QString &path);
    const UnitTextCodec &unitCodec() const { return codec; }

signals:
    void formClosed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void about();
    void showManual();

private:
    using ShownText = window_model::ShownText<QString>;
    // A line edit of the form and the state's text it shows.
    struct FieldView {
        QLineEdit *edit;
        window_model::EditedField field;
        ShownText shown;
    };

    void finishClosing();
    void fillRecentMenu(const std::vector<std::string> &paths);

    // The window model's view: the controls, the dialogs and the guard.
    void takeControls(Taking taking) override;
    void showState() override;
    void adoptEncodingOfReadUnit(const quill::EditingState &before) override;
    quill::ShortDateFormat userDateFormat() override;
    void fillDayAndMonthNames(quill::ShortDateFormat &format) override;
    bool runGuarded(const std::function<void()> &command,
                    const std::function<void()> &beforeReport) override;
    void modelChanged() override;
    std::optional<std::string> chooseUnitFile(const std::string &preset) override;
    void showInformation(const std::string &text) override;
    void showError(const std::string &text) override;
    bool offerBlockInFront(const std::string &refusal) override;
    UnsavedChanges askAboutUnsavedChanges(const std::string &unitName) override;
    bool offerPutBack(const std::string &report) override;

    void connectHandlers();
    // Files dropped on a field or the editor open as units there too; dropped text stays text.
    void watchDrops(QWidget *target);
    void applyLocale();
    // Places the controls for the window's size and the form's font now, not only once the
    // event loop runs: a test or the first showing sees the form as laid out.
    void layOutNow();
    // The designed place and size where they fit the screen's free area; else moved and
    // shrunk into it.
    void placeOnScreen();

    // Sets the body of a saved unit's view apart from its block.
    void setSavedBodyApart();
    void showText(FieldView &field, const UnitTextCodec &textCodec);

    std::unique_ptr<Ui::MainWindow> ui;
    UserDialogs &dialogs;
    AboutDialog *AboutBox = nullptr;
    QLabel *statusPanel = nullptr;
    std::function<QLocale()> localeSource = [] { return QLocale::system(); };

    std::unique_ptr<window_model::WindowModel> model;
    quill::EditingState &state;
    UnitTextCodec codec;
    // The one place where the form's controls meet the core's names: the line edits here, the
    // editor (Memo1) and the date (DateTimePicker1) in takeControls and showState.
    std::array<FieldView, 4> fields;
    FieldView &fieldOf(std::string quill::EditingState::*text);
    ChangeLogEditor *memoEditor = nullptr;
};
