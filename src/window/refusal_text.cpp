#include "refusal_text.h"

#include "quill_error.h"
#include "refusal_catalogue.h"
#include "window_texts.h"

#include <QStringDecoder>

namespace {

// The text as the core and the translation gave it. A byte-order mark it starts with is a
// character of a quoted line, which fromUtf8 would drop.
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
    return partText(window_model::translatedText(message));
}

QString errorReport(const quill::QuillError &error)
{
    return translatedText(quill::reportOf(error));
}

QString otherFailureReport(const char *what)
{
    return translatedText(quill::reportOfOther(what));
}
