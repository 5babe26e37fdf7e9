#pragma once

#include "changelog_entry.h"
#include "editing_state.h"
#include "unit_reader.h"
#include "unit_text_codec.h"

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
class RecentUnits;
class AboutDialog;
class UserDialogs;

namespace Ui {
class MainWindow;
}

// The main window: shows the editing state, lets the user edit it and runs the commands on it.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(UserDialogs &dialogs, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The About box lives beside the main window, created after it.
    void setAboutBox(AboutDialog *aboutBox) { AboutBox = aboutBox; }

    // Where the user's short date format comes from: the system's locale, or a test's.
    void setLocaleSource(std::function<QLocale()> source);

    const quill::EditingState &editingState() const { return state; }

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
    void open();
    void addComment();
    bool save();
    void about();
    void showManual();
    void openRecent(const QString &path);
    void fillRecentMenu();
    void markModified();

private:
    // A text of the state as a widget shows it. `text` is what the widget held right after
    // showing `bytes`; while the widget still holds it, the bytes stand, even those the
    // display cannot carry. No text: the widget's text is the user's, to be encoded anew.
    struct ShownText {
        std::string bytes;
        std::optional<QString> text = QString();
    };
    enum class Taking { Strict, Lenient };
    // A line edit of the form and the state's text it shows.
    struct FieldView {
        QLineEdit *edit;
        std::string quill::EditingState::*text;
        ShownText shown;
        // The unit's line the field's text goes to, named when a character of it cannot be.
        long line = 0;
    };

    void startUp();
    void finishClosing();
    // Before unsaved changes would be dropped (quit, close, another unit opened): asks whether
    // to save them first. False when they stay, the unit open and the command not done.
    bool settleUnsavedChanges();
    // Opens `path` once the unsaved changes of the unit open are settled.
    void openUnitAsked(const QString &path);
    // Save Unit and Add Comment act on an open unit only; before one is open they are off.
    void updateCommands();
    // The team's settings file of the unit's tree: its date format and the project and company
    // a new block gets. Its warnings go to the status bar with the open's outcome.
    quill::NewBlockFields readTeamSettings(const QString &path);
    quill::ShortDateFormat entryDateFormat() const;

    void connectHandlers();
    // Files dropped on a field or the editor open as units there too; dropped text stays text.
    void watchDrops(QWidget *target);
    void updateTitle();
    void showStatus(const QString &text);
    QString withNotices(const QString &text) const;
    void applyLocale();
    // Places the controls for the window's size and the form's font now, not only once the
    // event loop runs: a test or the first showing sees the form as laid out.
    void layOutNow();
    // The designed place and size where they fit the screen's free area; else moved and
    // shrunk into it.
    void placeOnScreen();

    // Copies the widgets into the state, runs the core operation and shows the state again,
    // also when the operation stops half way; a failure goes to the error report. True when
    // the operation ran to its end.
    bool runCommand(const std::function<void()> &operation, const QString &failureStatus);

    void takeWidgets(Taking taking);
    // Encodes the widget's text into shown.bytes unless the widget shows them unchanged;
    // true when the state is to take the new bytes.
    bool takeText(const QString &now, ShownText &shown, Taking taking, long line);
    void showState();
    // Sets the body of a saved unit's view apart from its block.
    void setSavedBodyApart();
    void showText(FieldView &field, const UnitTextCodec &textCodec);
    void adoptEncodingOfReadUnit(const quill::EditingState &before);

    std::unique_ptr<Ui::MainWindow> ui;
    UserDialogs &dialogs;
    AboutDialog *AboutBox = nullptr;
    QLabel *statusPanel = nullptr;
    std::function<QLocale()> localeSource = [] { return QLocale::system(); };

    quill::EditingState state;
    UnitTextCodec codec;
    // The one place where the form's controls meet the core's names: the line edits here, the
    // editor (Memo1) and the date (DateTimePicker1) in takeWidgets and showState.
    std::array<FieldView, 4> fields;
    FieldView &fieldOf(std::string quill::EditingState::*text);
    ChangeLogEditor *memoEditor = nullptr;
    QString lastChosenUnit;
    // From the team's settings file of the open unit's tree, when it sets them.
    std::optional<std::string> teamDateFormat;
    // The code page the team names for 8-bit units, set before each open.
    std::optional<std::string> teamCodePage;
    QStringList settingsWarnings;
    std::unique_ptr<RecentUnits> recentUnits;
};
