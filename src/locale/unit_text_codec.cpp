/*
 * Hands text between QString and the unit's codec as UTF-16, code unit for code unit, and gives
 * editor text its CR LF line ends.
 */
#include "unit_text_codec.h"

QString UnitTextCodec::decode(std::string_view bytes) const
{
    const std::u16string text = codec_.decode(bytes);
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

std::string UnitTextCodec::encode(const QString &text, long line) const
{
    return codec_.encode(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                             std::size_t(text.size())),
                         line);
}

QString memoTextFromDisplay(const QString &displayText)
{
    QString text = displayText;
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    // Last, so that separators already turned into "\n" get their CR too: "a", U+2029, "b" ends as
    // "a\r\nb".
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}
