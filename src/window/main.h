#pragma once

#include "editing_state.h"
#include "unit_text_codec.h"

#include <QLocale>
#include <QMainWindow>
#include <QCursor>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class DocumentDisposal;
class QLabel;
class QLineEdit;
class QTimer;
class TAboutBox;
class UserDialogs;

namespace Ui {
class TForm1;
}

// The main window: shows the editing state, lets the user edit it and runs the commands on it.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(UserDialogs &dialogs, QWidget *parent = nullptr);
    ~TForm1() override;

    // The About box lives beside the main window, created after it.
    void setAboutBox(TAboutBox *aboutBox) { AboutBox = aboutBox; }

    // Where the user's short date format comes from: the system's locale, or a test's.
    void setLocaleSource(std::function<QLocale()> source);

    const quill::EditingState &editingState() const { return state; }
    const UnitTextCodec &unitCodec() const { return codec; }

signals:
    void formClosed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void btnOpenClick();
    void btnAddCommClick();
    void btnSaveClick();
    void Exit1Click();
    void About1Click();

private:
    // A text of the state as a widget shows it. `text` is what the widget held right after
    // showing `bytes`; while the widget still holds it, the bytes stand, even those the
    // display cannot carry. No text: the widget's text is the user's, to be encoded anew.
    struct ShownText {
        std::string bytes;
        std::optional<QString> text = QString();
    };
    enum class Taking { Strict, Lenient };

    void FormCreate();
    void FormClose();

    void connectHandlers();
    void applyLocale();
    // The smallest window that still shows every control whole and some lines of the editor.
    QSize smallestReachableSize() const;
    // The designed place and size where they fit the screen's free area; else moved and
    // shrunk into it.
    void placeOnScreen();

    // Copies the widgets into the state, runs the core operation and shows the state again,
    // also when the operation stops half way; a failure goes to the error report.
    void runCommand(const std::function<void()> &operation);

    void takeWidgets(Taking taking);
    // The bytes of the editor's text. Where the tracking is sure which lines the user
    // changed, only those are encoded, between the unchanged lines of shownMemoBytes; else
    // nothing, and wholeMemoBytes encodes the whole text. `linesTracked` tells whether the
    // editor's blocks still stand one for one for the lines of the bytes returned.
    std::optional<std::string> splicedMemoBytes(bool &linesTracked) const;
    std::string wholeMemoBytes(bool &linesTracked) const;
    void memoContentsChange(int position, int charsRemoved, int charsAdded);
    // From now on, the editor's blocks stand for the lines of shownMemoBytes, or not.
    void restartMemoTracking(bool linesTracked);
    // True when the editor, given `shown`, holds one block for each line of the bytes shown.
    static bool showsLineForLine(const QString &shown);
    void endMemoTrackingCheck();
    // Encodes the widget's text into shown.bytes unless the widget shows them unchanged;
    // true when the state is to take the new bytes.
    bool takeText(const QString &now, ShownText &shown, Taking taking);
    void showState();
    void showText(QLineEdit *edit, ShownText &shown, const std::string &bytes,
                  const UnitTextCodec &textCodec);
    // Shows the state's change log in the editor: at once when it is small, else its first
    // lines now and the rest from the event loop, a slice at a time (fillMemoSlice).
    void showMemo();
    // Gives the editor a new, empty document: the one it showed may hold millions of lines,
    // and it is destroyed from the event loop a slice at a time, not within the command.
    void replaceMemoDocument();
    void connectMemoDocument();
    void fillMemoSlice();
    void endMemoFill();
    // The editor's text for shownMemoBytes from `from` up to `to`, both at line starts.
    QString memoDisplayText(std::size_t from, std::size_t to) const;
    void adoptEncodingOfReadUnit(const quill::EditingState &before);
    // The status after an open, given the head the unit open before had.
    void showHeadForm(const std::optional<quill::ForeignHeadLine> &foreignBefore);

    std::unique_ptr<Ui::TForm1> ui;
    UserDialogs &dialogs;
    TAboutBox *AboutBox = nullptr;
    QLabel *statusPanel = nullptr;
    std::function<QLocale()> localeSource = [] { return QLocale::system(); };

    quill::EditingState state;
    UnitTextCodec codec;
    ShownText shownProj;
    ShownText shownYear;
    ShownText shownComp;
    ShownText shownComm;
    // The bytes the change-log editor shows; its document's modified flag tells whether the
    // user has changed them since.
    std::string shownMemoBytes;
    // While the editor is filled in slices: how many of shownMemoBytes it holds so far, and
    // the pointer its text area had before it showed that it is busy.
    QTimer *memoFillTimer = nullptr;
    std::size_t memoFilledBytes = 0;
    QCursor memoCursorBeforeFill;
    // Set while the window itself puts shownMemoBytes into the editor.
    bool fillingMemo = false;
    // Whether block i of the editor stands for line i of shownMemoBytes (lines end in CR LF)
    // wherever the user has not changed it; then how many blocks from the start and from the
    // end are unchanged since. Those lines are taken back as the bytes they were shown from:
    // bytes the display cannot carry (a broken UTF-8 sequence shown as U+FFFD) stay as they
    // were, as in a field the user did not touch, and only the lines the user changed are
    // encoded anew.
    bool memoLinesTracked = true;
    int memoUnchangedAtStart = 0;
    int memoUnchangedAtEnd = 0;
    DocumentDisposal *documentDisposal = nullptr;
    QString lastChosenUnit;

    QRect memoDesign;
    QRect pickerDesign;
    QRect commentDesign;
};
