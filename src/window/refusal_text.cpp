#include "refusal_text.h"

#include "quill_error.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <optional>
#include <vector>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("Refusal", text);
}

// What stands in for %1, %2, ... where `text` has the English `form`'s words around them, or
// nothing when it does not. Each part runs up to the first place where the form's next words
// follow.
std::optional<QStringList> argumentsOf(const QString &text, const QString &form)
{
    static const QRegularExpression placeholder(QStringLiteral("%\\d"));
    const QStringList words = form.split(placeholder);
    if (!text.startsWith(words.front()))
        return std::nullopt;
    QStringList arguments;
    qsizetype at = words.front().size();
    for (qsizetype index = 1; index < words.size(); ++index) {
        const bool last = index + 1 == words.size();
        const qsizetype next = last ? text.size() - words[index].size()
                                    : text.indexOf(words[index], at);
        if (next < at || (last && !text.endsWith(words[index])))
            return std::nullopt;
        arguments.append(text.mid(at, next - at));
        at = next + words[index].size();
    }
    return arguments;
}

// The English forms of each kind's texts, as the core words them, with the parts it fills in
// (line, path, quoted text) as %1, %2, ...
std::vector<const char *> formsOf(quill::RefusalKind kind)
{
    using quill::RefusalKind;
    switch (kind) {
    case RefusalKind::codeChange:
        return {QT_TRANSLATE_NOOP("Refusal",
                                  "Saving would change the code on line %1: nothing was written. "
                                  "Give the unit a Copyright/ID block of five comment lines "
                                  "first.")};
    case RefusalKind::droppedBytes:
        return {QT_TRANSLATE_NOOP("Refusal",
                                  "Saving would change the code on line %1: nothing was written. "
                                  "The unit holds a Ctrl-Z byte or a lone carriage return, which "
                                  "a save drops; remove it first.")};
    case RefusalKind::blockIntoCode:
        return {QT_TRANSLATE_NOOP("Refusal",
                                  "Saving would turn line %1 of the Copyright/ID block into code: "
                                  "nothing was written. Make every line of the block a // "
                                  "comment.")};
    case RefusalKind::ctrlZInBlock:
        return {QT_TRANSLATE_NOOP("Refusal",
                                  "Saving would put a Ctrl-Z byte on line %1, where the next read "
                                  "would end the unit: nothing was written. Remove it first.")};
    case RefusalKind::blockChangedElsewhere:
        return {QT_TRANSLATE_NOOP("Refusal",
                                  "The Copyright/ID block of %1 was changed by another program "
                                  "since it was opened. Open it again.")};
    case RefusalKind::notPlainComments:
        return {QT_TRANSLATE_NOOP("Refusal",
                                  "Line %1 of %2 is not a // comment line (%3): a save writes "
                                  "only below // comment lines, so nothing was written. Give the "
                                  "unit a Copyright/ID block in front of it first (quillmark-cli "
                                  "adopt puts one there)."),
                QT_TRANSLATE_NOOP("Refusal",
                                  "Line %1 of the Copyright/ID block would not be a // comment "
                                  "line (%2): a save writes only // comment lines, so nothing "
                                  "was written. Make every line of the block a // comment.")};
    case RefusalKind::ctrlZOnDisk:
        return {QT_TRANSLATE_NOOP("Refusal",
                                  "Line %1 of the Copyright/ID block holds a Ctrl-Z byte, where "
                                  "Free Pascal ends the unit: a save would drop it and what a "
                                  "read skips behind it, so nothing was written. Remove it "
                                  "first.")};
    case RefusalKind::notPascalUnit:
        return {QT_TRANSLATE_NOOP("Refusal",
                                  "%1 is not a Pascal unit: its code begins with \"%2\", not with "
                                  "unit, program, library or package, so it gets no "
                                  "Copyright/ID block. An include file gets one when its name "
                                  "ends in .inc."),
                QT_TRANSLATE_NOOP("Refusal",
                                  "%1 is not a Pascal unit: it holds no code, so it gets no "
                                  "Copyright/ID block. An include file gets one when its name "
                                  "ends in .inc.")};
    case RefusalKind::unencodableCharacter:
        return {QT_TRANSLATE_NOOP("Refusal",
                                  "The character \"%1\" cannot be saved in this unit's encoding "
                                  "(%2) on line %3: nothing was written."),
                QT_TRANSLATE_NOOP("Refusal",
                                  "The character \"%1\" cannot be saved in this unit's encoding "
                                  "(%2): nothing was written.")};
    case RefusalKind::encodingChanged:
        return {QT_TRANSLATE_NOOP("Refusal",
                                  "Another program changed the encoding of %1 from %2 to %3 "
                                  "since it was opened: nothing was written. Open it again.")};
    case RefusalKind::noChangeLogLine:
        return {QT_TRANSLATE_NOOP(
            "Refusal", "The Copyright/ID block has no change-log line below its fifth line to "
                       "put the entry under: nothing was added. Type a // line into the change "
                       "log first.")};
    // These are shown as the core words them: their texts quote the unit and the way out at
    // lengths a translation by shape cannot yet follow.
    case RefusalKind::nestedComments:
    case RefusalKind::stringLineEnds:
    case RefusalKind::unitBusy:
    case RefusalKind::interruptedSaveChangedSince:
    case RefusalKind::untrustedJournal:
    case RefusalKind::foreignHead:
        break;
    }
    return {};
}

}  // namespace

QString refusalReport(const quill::Refusal &refusal)
{
    const QString text = QString::fromUtf8(refusal.what());
    for (const char *form : formsOf(refusal.kind)) {
        const QString english = QString::fromLatin1(form);
        const std::optional<QStringList> arguments = argumentsOf(text, english);
        if (!arguments)
            continue;
        // All parts at once, so that a % in a quoted line is never taken for a place.
        const auto filledIn = [&](const QString &words) {
            const QStringList &parts = *arguments;
            switch (parts.size()) {
            case 1: return words.arg(parts[0]);
            case 2: return words.arg(parts[0], parts[1]);
            case 3: return words.arg(parts[0], parts[1], parts[2]);
            default: return words;
            }
        };
        const QString shown = filledIn(english);
        const QString inLanguage = filledIn(translated(form));
        // Only a text the English form gives back word for word is replaced: one the core
        // words otherwise is shown as it stands rather than half translated.
        if (shown == text)
            return inLanguage;
    }
    return text;
}
