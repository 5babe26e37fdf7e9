#include "memo_layout.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Runs up to this many characters are left to Qt: scanning one costs little per screen line.
constexpr qsizetype longRunChars = 2048;

bool isBlank(QChar c)
{
    return c.isSpace();
}

// Characters that may take no room on screen; a run holding them might still fit a line.
bool mayBeNarrow(QChar c)
{
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Other_NotAssigned:
        return true;
    default:
        return false;
    }
}

// Where Qt's wrapping would look for the end of the word that starts a screen line: the next
// blank or line break opportunity, and whether the run up to there surely cannot fit a line.
class RunScanner {
public:
    RunScanner(const QString &text, qsizetype limit)
        : text_(text), limit_(limit), breaks_(QTextBoundaryFinder::Line, text)
    {
    }

    bool startsRunTooLongForALine(qsizetype start)
    {
        if (start >= runEnd_) {
            runEnd_ = findRunEnd(start);
            narrowAt_ = start;
        }
        if (runEnd_ - start <= limit_)
            return false;
        const qsizetype checkUntil = start + limit_;
        narrowAt_ = std::max(narrowAt_, start);
        while (narrowAt_ < checkUntil && !mayBeNarrow(text_.at(narrowAt_)))
            ++narrowAt_;
        return narrowAt_ >= checkUntil;
    }

private:
    qsizetype findRunEnd(qsizetype start)
    {
        qsizetype end = start;
        while (end < text_.size() && !isBlank(text_.at(end)))
            ++end;
        if (end == start)
            return start;
        breaks_.setPosition(start);
        const qsizetype boundary = breaks_.toNextBoundary();
        return boundary < 0 ? end : std::min(end, boundary);
    }

    const QString &text_;
    const qsizetype limit_;
    QTextBoundaryFinder breaks_;
    qsizetype runEnd_ = 0;
    qsizetype narrowAt_ = 0;
};

}  // namespace

MemoDocumentLayout::MemoDocumentLayout(QTextDocument *document, QPlainTextEdit *editor)
    : QPlainTextDocumentLayout(document), editor(editor)
{
}

void MemoDocumentLayout::install(QPlainTextEdit *editor)
{
    auto *document = new QTextDocument(editor);
    document->setDocumentLayout(new MemoDocumentLayout(document, editor));
    editor->setDocument(document);
}

bool MemoDocumentLayout::holdsLongRun(const QTextBlock &block)
{
    if (block.length() <= longRunChars)
        return false;
    const QString text = block.text();
    qsizetype run = 0;
    for (const QChar c : text) {
        run = isBlank(c) ? 0 : run + 1;
        if (run > longRunChars)
            return true;
    }
    return false;
}

QRectF MemoDocumentLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (block.isValid() && block.layout()->lineCount() == 0
        && editor->lineWrapMode() == QPlainTextEdit::WidgetWidth && holdsLongRun(block))
        layOutLongRunBlock(block);
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

void MemoDocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    if (retired)
        return;
    // Qt lays a paragraph out at once when a change stays within it; reaching into the next
    // paragraph only makes it forget the layouts, and the paragraph is laid out here when it
    // is next drawn or measured.
    const QTextBlock block = document()->findBlock(from);
    const int changeEnd = std::max(0, from + charsRemoved + charsAdded - 1);
    const QTextBlock last = document()->findBlock(changeEnd);
    if (block.isValid() && block == last && holdsLongRun(block)) {
        const int pastBlock = block.position() + block.length() + 1;
        charsAdded = std::max(charsAdded, pastBlock - from - charsRemoved);
    }
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
}

// Lays the paragraph out as Qt's own plain-text layout does (margins, leading, line width),
// screen line by screen line, choosing for each line whether it breaks anywhere.
void MemoDocumentLayout::layOutLongRunBlock(const QTextBlock &block) const
{
    const QTextDocument *doc = document();
    const qreal margin = doc->documentMargin();
    qreal availableWidth = editor->viewport()->width();
    if (availableWidth <= 0)
        availableWidth = qreal(std::numeric_limits<int>::max());
    availableWidth -= 2 * margin;

    QTextOption option = doc->defaultTextOption();
    const QTextOption::WrapMode wrapMode = option.wrapMode();
    const bool wrapsWordsFirst = wrapMode == QTextOption::WrapAtWordBoundaryOrAnywhere
                                 && availableWidth < 1e6
                                 && !(option.flags()
                                      & QTextOption::AddSpaceForLineAndParagraphSeparators);
    // A run of this many characters, none of which can be narrower than a pixel or so, is
    // wider than the line several times over.
    const qsizetype limit = std::max(longRunChars, qsizetype(std::ceil(8 * availableWidth)));

    QTextLayout *layout = block.layout();
    const QString text = block.text();
    RunScanner scanner(text, limit);
    layout->setTextOption(option);
    layout->beginLayout();
    qreal height = 0;
    qsizetype start = 0;
    for (;;) {
        if (wrapsWordsFirst) {
            option.setWrapMode(scanner.startsRunTooLongForALine(start) ? QTextOption::WrapAnywhere
                                                                       : wrapMode);
            layout->setTextOption(option);
        }
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(availableWidth);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        if (line.leading() < 0)
            height += std::ceil(line.leading());
        start = line.textStart() + line.textLength();
    }
    layout->endLayout();
    option.setWrapMode(wrapMode);
    layout->setTextOption(option);

    const int lineCountBefore = doc->lineCount();
    QTextBlock laidOut = block;
    laidOut.setLineCount(block.isVisible() ? layout->lineCount() : 0);
    if (doc->lineCount() != lineCountBefore)
        emit const_cast<MemoDocumentLayout *>(this)->documentSizeChanged(documentSize());
}
