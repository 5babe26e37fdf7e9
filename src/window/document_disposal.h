#pragma once

#include <QObject>

#include <deque>

class QTextDocument;
class QTimer;

// Destroys documents the change-log editor no longer shows, a slice at a time from the event
// loop. A document of millions of paragraphs takes about a second to destroy or clear in one
// go, a second in which the window could not answer; removed a few thousand paragraphs at a
// time from its end, it costs the same in all, in turns short enough not to be felt.
class DocumentDisposal final : public QObject {
    Q_OBJECT

public:
    explicit DocumentDisposal(QObject *parent = nullptr);
    ~DocumentDisposal() override;

    // Takes the document over; it must no longer be shown by any editor.
    void dispose(QTextDocument *document);
    // True while some document is still waiting to be destroyed.
    bool busy() const { return !documents.empty(); }

private:
    void disposeSlice();

    QTimer *timer = nullptr;
    std::deque<QTextDocument *> documents;
};
