#include "refusal_text.h"

#include "quill_error.h"

#include <QCoreApplication>

#include <optional>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("Refusal", text);
}

// The part of `text` between the first `before` and the last `after`, or nothing.
std::optional<QString> between(const QString &text, const QString &before, const QString &after)
{
    const qsizetype start = text.indexOf(before);
    const qsizetype end = text.lastIndexOf(after);
    if (start < 0 || end < start + before.size())
        return std::nullopt;
    return text.mid(start + before.size(), end - start - before.size());
}

// "<line> (<quoted line>)" as the code-change refusals name the line.
std::optional<QString> quotedLine(const QString &text, long line)
{
    const QString number = QString::number(line);
    const auto inside = between(text, QStringLiteral("line ") + number + QStringLiteral(" ("),
                                QStringLiteral("): nothing was written"));
    if (!inside)
        return std::nullopt;
    return number + QStringLiteral(" (") + *inside + u')';
}

}  // namespace

QString refusalReport(const quill::Refusal &refusal)
{
    const QString text = QString::fromUtf8(refusal.what());
    const bool saving = text.startsWith(QStringLiteral("Saving "));
    std::optional<QString> subject;
    const char *form = nullptr;
    switch (refusal.kind) {
    case quill::RefusalKind::codeChange:
        subject = quotedLine(text, refusal.line);
        form = QT_TRANSLATE_NOOP("Refusal",
                                 "Saving would change the code on line %1: nothing was written. "
                                 "Give the unit a Copyright/ID block of five comment lines "
                                 "first.");
        break;
    case quill::RefusalKind::droppedBytes:
        subject = quotedLine(text, refusal.line);
        form = QT_TRANSLATE_NOOP("Refusal",
                                 "Saving would change the code on line %1: nothing was written. "
                                 "The unit holds a Ctrl-Z byte or a lone carriage return, which "
                                 "a save drops; remove it first.");
        break;
    case quill::RefusalKind::blockIntoCode:
        subject = between(text, QStringLiteral("Saving would turn line "),
                          QStringLiteral(" of the Copyright/ID block into code"));
        form = QT_TRANSLATE_NOOP("Refusal",
                                 "Saving would turn line %1 of the Copyright/ID block into code: "
                                 "nothing was written. Make every line of the block a // "
                                 "comment.");
        break;
    case quill::RefusalKind::ctrlZInBlock:
        subject = QString::number(refusal.line);
        form = QT_TRANSLATE_NOOP("Refusal",
                                 "Saving would put a Ctrl-Z byte on line %1, where the next read "
                                 "would end the unit: nothing was written. Remove it first.");
        break;
    case quill::RefusalKind::blockChangedElsewhere:
        subject = between(text, QStringLiteral("The Copyright/ID block of "),
                          QStringLiteral(" was changed by another program"));
        form = QT_TRANSLATE_NOOP("Refusal",
                                 "The Copyright/ID block of %1 was changed by another program "
                                 "since it was opened. Open it again.");
        break;
    // These are shown as the core words them: their texts quote the unit and the way out at
    // lengths a translation by shape cannot yet follow.
    case quill::RefusalKind::nestedComments:
    case quill::RefusalKind::stringLineEnds:
    case quill::RefusalKind::unitWordInEntry:
    case quill::RefusalKind::unitBusy:
    case quill::RefusalKind::interruptedSaveChangedSince:
    case quill::RefusalKind::untrustedJournal:
    case quill::RefusalKind::foreignHead:
        break;
    }
    const bool knownShape = form && subject
                            && (saving || refusal.kind == quill::RefusalKind::blockChangedElsewhere);
    // Only a text the English form gives back word for word is replaced: one the core words
    // otherwise is shown as it stands rather than half translated.
    if (!knownShape || QString::fromLatin1(form).arg(*subject) != text)
        return text;
    return translated(form).arg(*subject);
}
