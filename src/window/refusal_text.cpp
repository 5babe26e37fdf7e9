#include "refusal_text.h"

#include "quill_error.h"
#include "refusal_catalogue.h"

#include <QCoreApplication>
#include <QStringDecoder>

namespace {

// A part's text as the core gave it. A byte-order mark it starts with is a character of the
// quoted line, which fromUtf8 would drop.
QString partText(const std::string &utf8)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless
                               | QStringConverter::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

}  // namespace

QString translatedText(const quill::Message &message)
{
    if (!message.form)
        return partText(message.text);
    const QString form = QCoreApplication::translate("Refusal", message.form);
    QStringList parts;
    for (const quill::Message &part : message.parts)
        parts.append(translatedText(part));
    // All places in one pass, so that a % in a quoted line is never taken for a place.
    QString text;
    for (qsizetype at = 0; at < form.size(); ++at) {
        const QChar next = at + 1 < form.size() ? form[at + 1] : QChar();
        const qsizetype index = next.unicode() - u'1';
        if (form[at] == u'%' && index >= 0 && index < 9 && index < parts.size()) {
            text += parts[index];
            ++at;
        } else {
            text += form[at];
        }
    }
    return text;
}

QString errorReport(const quill::QuillError &error)
{
    return translatedText(quill::reportOf(error));
}

QString otherFailureReport(const char *what)
{
    return translatedText(quill::reportOfOther(what));
}
