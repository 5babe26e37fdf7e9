#include "document_disposal.h"

#include "memo_layout.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {

// A document of at most this many paragraphs is destroyed at once, in a few milliseconds;
// a larger one loses this many paragraphs from its end at a time. A slice stops taking
// pieces once it has taken this long.
constexpr int paragraphsAtOnce = 5'000;
constexpr qint64 sliceMs = 20;

}  // namespace

DocumentDisposal::DocumentDisposal(QObject *parent) : QObject(parent), timer(new QTimer(this))
{
    timer->setInterval(0);
    connect(timer, &QTimer::timeout, this, &DocumentDisposal::disposeSlice);
}

DocumentDisposal::~DocumentDisposal()
{
    for (QTextDocument *document : documents)
        delete document;
}

void DocumentDisposal::dispose(QTextDocument *document)
{
    // A removal must not lay out again what is left of a document no one sees.
    if (auto *layout = qobject_cast<MemoDocumentLayout *>(document->documentLayout()))
        layout->retire();
    document->setUndoRedoEnabled(false);
    document->setParent(this);
    documents.push_back(document);
    timer->start();
}

void DocumentDisposal::disposeSlice()
{
    QElapsedTimer slice;
    slice.start();
    while (!documents.empty() && slice.elapsed() < sliceMs) {
        QTextDocument *document = documents.front();
        const int paragraphs = document->blockCount();
        if (paragraphs <= paragraphsAtOnce) {
            documents.pop_front();
            delete document;
            continue;
        }
        // From the end, so that no paragraph left has to move.
        QTextCursor piece(document);
        piece.setPosition(document->findBlockByNumber(paragraphs - paragraphsAtOnce).position()
                          - 1);
        piece.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        piece.removeSelectedText();
    }
    if (documents.empty())
        timer->stop();
}
