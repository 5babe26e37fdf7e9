#pragma once

#include <QPlainTextDocumentLayout>

class QPlainTextEdit;

// The change-log editor's layout: Qt's own plain-text layout, except for a paragraph holding a
// very long run without a break opportunity (a line of a megabyte with no blank in it). Qt
// wraps such a run at word boundaries first and, when the run does not fit, lays the line out
// again breaking anywhere; each screen line scans the whole rest of the run, so the time grows
// with the square of its length. Here a screen line that starts inside such a run is laid out
// breaking anywhere at once: the same lines in a time that grows with the text's length.
class MemoDocumentLayout final : public QPlainTextDocumentLayout {
    Q_OBJECT

public:
    // Gives the editor a new, empty document laid out by this layout.
    static void install(QPlainTextEdit *editor);

    QRectF blockBoundingRect(const QTextBlock &block) const override;

    // The document is no longer shown and is being taken apart: its changes are not laid out.
    void retire() { retired = true; }

    // True when the paragraph holds a run of characters without blanks that is longer than
    // any run this layout leaves to Qt's own wrapping.
    static bool holdsLongRun(const QTextBlock &block);

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    MemoDocumentLayout(QTextDocument *document, QPlainTextEdit *editor);

    void layOutLongRunBlock(const QTextBlock &block) const;

    // The editor wraps at its viewport's width, which it hands to Qt's layout alone.
    QPlainTextEdit *editor;
    bool retired = false;
};
