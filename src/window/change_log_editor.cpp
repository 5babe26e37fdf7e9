#include "change_log_editor.h"

#include "document_disposal.h"
#include "memo_layout.h"
#include "quill_error.h"
#include "unit_text_codec.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// QTextDocument takes a few microseconds for every line it is given, whatever the line's length:
// a change log this small is shown in one go, a larger one (a whole saved unit) in slices.
constexpr std::size_t memoAtOnceBytes = 2 * 1024 * 1024;
constexpr std::ptrdiff_t memoAtOnceLines = 100'000;
// A piece of the change log handed to the editor in one call: whole lines, at most this many
// of them, or the first line break past this many bytes. The event loop runs between slices
// of pieces; a slice stops adding pieces once it has taken this long.
constexpr int memoPieceLines = 250;
constexpr std::size_t memoPieceBytes = 16 * 1024;
constexpr qint64 memoSliceMs = 20;
// No block of the editor has changed since it showed its bytes.
constexpr int noChange = std::numeric_limits<int>::max();

// The editor shows lines separated by "\n" where the core has CR LF; done in place, since the
// text may be a whole saved unit of hundreds of megabytes.
void dropCarriageReturnsBeforeLineFeeds(QString &text)
{
    QChar *begin = text.data();
    QChar *const end = begin + text.size();
    QChar *out = begin;
    for (const QChar *in = begin; in != end; ++in) {
        if (*in == u'\r' && in + 1 != end && in[1] == u'\n')
            continue;
        *out++ = *in;
    }
    text.truncate(out - begin);
}

bool showsAtOnce(std::string_view text)
{
    return text.size() < memoAtOnceBytes
           && std::count(text.begin(), text.end(), '\n') < memoAtOnceLines;
}

// Where a piece of the editor's bytes that starts at `from` ends: just past a line break, so
// that no CR LF pair and no character is cut in two; the text's end when no break follows.
// A line is never cut, however long it is.
std::size_t pieceEnd(std::string_view text, std::size_t from)
{
    std::size_t end = from;
    for (int line = 0; line < memoPieceLines && end - from < memoPieceBytes; ++line) {
        const std::size_t lineFeed = text.find('\n', end);
        if (lineFeed == std::string_view::npos)
            return text.size();
        end = lineFeed + 1;
    }
    return end;
}

// Characters that the editor takes as the end of a paragraph when text is put in, or that the
// take-back turns into a line break, other than the text's own line separator: a text holding
// one has lines other than the ones that separator makes.
bool breaksLinesOfItsOwn(QStringView text, QChar separator)
{
    return std::any_of(text.begin(), text.end(), [separator](QChar c) {
        return c != separator
               && (c == u'\r' || c == u'\n' || c == QChar::LineSeparator
                   || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1));
    });
}

std::size_t lineCount(std::string_view text)
{
    return std::size_t(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace

ChangeLogEditor::ChangeLogEditor(QPlainTextEdit *memo, const UnitTextCodec &codec,
                                 QObject *parent)
    : QObject(parent), memo(memo), codec(codec), documentDisposal(new DocumentDisposal(this)),
      fillTimer(new QTimer(this))
{
    MemoDocumentLayout::install(memo);
    connectDocument();
    fillTimer->setInterval(0);
    connect(fillTimer, &QTimer::timeout, this, &ChangeLogEditor::fillSlice);
}

bool ChangeLogEditor::isFilling() const
{
    return fillTimer->isActive();
}

void ChangeLogEditor::stopFilling()
{
    fillTimer->stop();
}

bool ChangeLogEditor::takeEdits(bool strict)
{
    // Taken only when the user changed the text since it was shown: a copy and a re-encoding
    // of a whole saved unit on every command would cost more than the command.
    QTextDocument *document = memo->document();
    if (!document->isModified())
        return false;
    bool linesTracked = false;
    std::optional<std::string> taken;
    try {
        taken = splicedBytes(linesTracked);
        if (!taken)
            taken = wholeBytes(linesTracked);
    } catch (const quill::QuillError &) {
        if (strict)
            throw;
        return false;
    }
    bytesShown = std::move(*taken);
    document->setModified(false);
    // Half a text in the editor has no lines to stand for.
    restartTracking(linesTracked && !isFilling());
    return true;
}

std::optional<std::string> ChangeLogEditor::splicedBytes(bool &linesTracked) const
{
    const QTextDocument *document = memo->document();
    const int blocks = document->blockCount();
    const int atStart = unchangedAtStart;
    const int atEnd = unchangedAtEnd;
    if (!tracking || atStart == noChange || atEnd == noChange
        || qint64(atStart) + atEnd >= blocks)
        return std::nullopt;

    // Line `atStart` of the bytes starts at `changedFrom`; the last `atEnd` lines at
    // `unchangedFrom`, past the CR LF that ends the last changed line.
    const std::string_view bytes(bytesShown);
    std::size_t changedFrom = 0;
    for (int line = 0; line < atStart; ++line) {
        const std::size_t lineFeed = bytes.find('\n', changedFrom);
        if (lineFeed == std::string_view::npos)
            return std::nullopt;
        changedFrom = lineFeed + 1;
    }
    std::size_t unchangedFrom = bytes.size();
    std::size_t searchBefore = bytes.size();
    for (int line = 0; line < atEnd; ++line) {
        const std::size_t lineFeed =
            searchBefore == 0 ? std::string_view::npos : bytes.rfind('\n', searchBefore - 1);
        if (lineFeed == std::string_view::npos || lineFeed < changedFrom)
            return std::nullopt;
        unchangedFrom = lineFeed + 1;
        searchBefore = lineFeed;
    }

    // The changed blocks as the whole raw text holds them, paragraph separators between.
    QString changed;
    QTextBlock block = document->findBlockByNumber(atStart);
    for (int number = atStart; number < blocks - atEnd; ++number, block = block.next()) {
        if (number != atStart)
            changed += QChar::ParagraphSeparator;
        changed += block.text();
    }
    const std::string changedBytes = codec.encode(memoTextFromDisplay(changed));
    linesTracked = !breaksLinesOfItsOwn(changed, QChar::ParagraphSeparator);

    std::string spliced;
    spliced.reserve(changedFrom + changedBytes.size() + 2 + (bytes.size() - unchangedFrom));
    spliced.append(bytes.substr(0, changedFrom));
    spliced.append(changedBytes);
    if (atEnd > 0)
        spliced.append("\r\n");
    spliced.append(bytes.substr(unchangedFrom));
    return spliced;
}

std::string ChangeLogEditor::wholeBytes(bool &linesTracked) const
{
    const QString text = memo->document()->toRawText();
    std::string bytes = codec.encode(memoTextFromDisplay(text));
    linesTracked = !breaksLinesOfItsOwn(text, QChar::ParagraphSeparator);
    return bytes;
}

void ChangeLogEditor::contentsChange(int position, int /*charsRemoved*/, int charsAdded)
{
    // The blocks before the one the change starts in keep their number; those after the one
    // it ends in keep their number counted from the end. What was removed is gone from both.
    if (fillingIn)
        return;
    emit edited();
    if (!tracking)
        return;
    const QTextDocument *document = memo->document();
    const QTextBlock first = document->findBlock(position);
    const QTextBlock last = document->findBlock(position + charsAdded);
    // A change to a text the editor is still being filled with would have to be followed
    // through the pieces yet to come.
    if (fillTimer->isActive() || !first.isValid() || !last.isValid()) {
        tracking = false;
        return;
    }
    unchangedAtStart = std::min(unchangedAtStart, first.blockNumber());
    unchangedAtEnd = std::min(unchangedAtEnd, document->blockCount() - 1 - last.blockNumber());
}

void ChangeLogEditor::restartTracking(bool linesTracked)
{
    tracking = linesTracked;
    unchangedAtStart = noChange;
    unchangedAtEnd = noChange;
}

bool ChangeLogEditor::showsLineForLine(const QString &text)
{
    return !breaksLinesOfItsOwn(text, u'\n');
}

void ChangeLogEditor::endTrackingCheck()
{
    if (tracking)
        tracking = memo->document()->blockCount() == qint64(lineCount(bytesShown));
}

void ChangeLogEditor::show(const std::string &bytes)
{
    bytesShown = bytes;
    filledBytes = showsAtOnce(bytesShown) ? bytesShown.size() : pieceEnd(bytesShown, 0);
    replaceDocument();
    if (filledBytes == bytesShown.size()) {
        endFill();
    } else {
        // Half a text must not be edited, nor taken back as the user's text by a command; the
        // commands meanwhile work on the state's bytes, which the editor is being given.
        if (!fillTimer->isActive()) {
            cursorBeforeFill = memo->viewport()->cursor();
            memo->viewport()->setCursor(Qt::BusyCursor);
        }
        memo->setReadOnly(true);
        memo->document()->setUndoRedoEnabled(false);
        fillTimer->start();
    }
    const QString shown = displayText(0, filledBytes);
    {
        const QScopedValueRollback puttingIn(fillingIn, true);
        memo->setPlainText(shown);
    }
    memo->document()->setModified(false);
    restartTracking(showsLineForLine(shown));
    if (!fillTimer->isActive())
        endTrackingCheck();
}

void ChangeLogEditor::replaceDocument()
{
    QTextDocument *old = memo->document();
    const int cursorWidth = qobject_cast<QPlainTextDocumentLayout *>(old->documentLayout())
                                ->cursorWidth();
    old->disconnect(this);
    MemoDocumentLayout::install(memo);
    // What the editor, the form's font and the window have set on the document it had.
    QTextDocument *fresh = memo->document();
    fresh->setDefaultFont(old->defaultFont());
    fresh->setDefaultTextOption(old->defaultTextOption());
    fresh->setDocumentMargin(old->documentMargin());
    fresh->setIndentWidth(old->indentWidth());
    fresh->setUseDesignMetrics(old->useDesignMetrics());
    fresh->setDefaultCursorMoveStyle(old->defaultCursorMoveStyle());
    fresh->setMaximumBlockCount(old->maximumBlockCount());
    fresh->setUndoRedoEnabled(old->isUndoRedoEnabled());
    qobject_cast<QPlainTextDocumentLayout *>(fresh->documentLayout())
        ->setCursorWidth(cursorWidth);
    connectDocument();
    documentDisposal->dispose(old);
}

void ChangeLogEditor::connectDocument()
{
    connect(memo->document(), &QTextDocument::contentsChange, this,
            &ChangeLogEditor::contentsChange);
}

void ChangeLogEditor::fillSlice()
{
    QElapsedTimer slice;
    slice.start();
    QTextDocument *document = memo->document();
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    {
        const QScopedValueRollback puttingIn(fillingIn, true);
        do {
            const std::size_t to = pieceEnd(bytesShown, filledBytes);
            const QString piece = displayText(filledBytes, to);
            tracking = tracking && showsLineForLine(piece);
            end.insertText(piece);
            filledBytes = to;
        } while (filledBytes < bytesShown.size() && slice.elapsed() < memoSliceMs);
        end.endEditBlock();
    }
    document->setModified(false);
    if (filledBytes == bytesShown.size()) {
        endFill();
        endTrackingCheck();
    }
}

void ChangeLogEditor::endFill()
{
    if (!fillTimer->isActive())
        return;
    fillTimer->stop();
    memo->document()->setUndoRedoEnabled(true);
    memo->setReadOnly(false);
    memo->viewport()->setCursor(cursorBeforeFill);
}

QString ChangeLogEditor::displayText(std::size_t from, std::size_t to) const
{
    // A piece after the first is decoded from the line break before it on, as it is decoded
    // inside the whole text: a byte-order mark that starts a line stays a character then.
    const std::size_t decodeFrom = from == 0 ? 0 : from - 1;
    const std::string_view bytes(bytesShown);
    QString text = codec.decode(bytes.substr(decodeFrom, to - decodeFrom));
    if (decodeFrom != from)
        text.remove(0, 1);
    dropCarriageReturnsBeforeLineFeeds(text);
    return text;
}
