#pragma once

#include <QCursor>
#include <QObject>

#include <optional>
#include <string>

class DocumentDisposal;
class QPlainTextEdit;
class QString;
class QTimer;
class UnitTextCodec;

// The change-log editor's tie to the bytes it shows. A change log of thousands of lines (or the
// whole saved unit, after a save) is put into the editor a slice at a time from the event loop,
// so that the window answers meanwhile; the lines the user did not touch are taken back as the
// bytes they were shown from, so that bytes the display cannot carry stay as they were.
class ChangeLogEditor final : public QObject {
    Q_OBJECT

public:
    // `codec` is the window's: the editor decodes and encodes with whatever it holds.
    ChangeLogEditor(QPlainTextEdit *memo, const UnitTextCodec &codec, QObject *parent);

    // Shows `bytes` (lines ending in CR LF) in a fresh document: at once when they are few,
    // else their first lines now and the rest from the event loop.
    void show(const std::string &bytes);
    // The bytes last shown, or last taken back from the user's edits.
    const std::string &bytes() const { return bytesShown; }
    // True while the editor is still being filled; the user cannot edit it meanwhile.
    bool isFilling() const;
    // A closed window shows nothing: the rest of a text being filled in is left out.
    void stopFilling();

    // When the user changed the text since it was shown, encodes it into bytes() and answers
    // true. A text the unit's encoding cannot carry throws with `strict`; else it is left for
    // a later command, and false is answered.
    bool takeEdits(bool strict);

signals:
    // The user changed the text; the editor's own filling does not count.
    void edited();

private:
    // The bytes of the editor's text. Where the tracking is sure which lines the user
    // changed, only those are encoded, between the unchanged lines of bytesShown; else
    // nothing, and wholeBytes encodes the whole text. `linesTracked` tells whether the
    // editor's blocks still stand one for one for the lines of the bytes returned.
    std::optional<std::string> splicedBytes(bool &linesTracked) const;
    std::string wholeBytes(bool &linesTracked) const;
    void contentsChange(int position, int charsRemoved, int charsAdded);
    // From now on, the editor's blocks stand for the lines of bytesShown, or not.
    void restartTracking(bool linesTracked);
    // True when the editor, given `text`, holds one block for each line of the bytes shown.
    static bool showsLineForLine(const QString &text);
    void endTrackingCheck();
    // Gives the editor a new, empty document: the one it showed may hold millions of lines,
    // and it is destroyed from the event loop a slice at a time, not within the command.
    void replaceDocument();
    void connectDocument();
    void fillSlice();
    void endFill();
    // The editor's text for bytesShown from `from` up to `to`, both at line starts.
    QString displayText(std::size_t from, std::size_t to) const;

    QPlainTextEdit *memo;
    const UnitTextCodec &codec;
    DocumentDisposal *documentDisposal;
    QTimer *fillTimer;

    // The bytes the editor shows; its document's modified flag tells whether the user has
    // changed them since.
    std::string bytesShown;
    // While the editor is filled in slices: how many of bytesShown it holds so far, and the
    // pointer its text area had before it showed that it is busy.
    std::size_t filledBytes = 0;
    QCursor cursorBeforeFill;
    // Set while the editor itself puts bytesShown into the document.
    bool fillingIn = false;
    // Whether block i of the editor stands for line i of bytesShown (lines end in CR LF)
    // wherever the user has not changed it; then how many blocks from the start and from the
    // end are unchanged since. Those lines are taken back as the bytes they were shown from:
    // bytes the display cannot carry (a broken UTF-8 sequence shown as U+FFFD) stay as they
    // were, as in a field the user did not touch, and only the lines the user changed are
    // encoded anew.
    bool tracking = true;
    int unchangedAtStart = 0;
    int unchangedAtEnd = 0;
};
