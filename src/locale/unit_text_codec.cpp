#include "unit_text_codec.h"

#include "quill_error.h"
#include "windows1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace {

bool roundTripsThroughUtf8(std::string_view bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (decoder.hasError())
        return false;
    const QByteArray back = text.toUtf8();
    return std::string_view(back.constData(), std::size_t(back.size())) == bytes;
}

int windows1252Byte(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return unit;
    for (std::size_t i = 0; i < windows1252High.size(); ++i) {
        if (windows1252High[i] == unit)
            return int(0x80 + i);
    }
    return -1;
}

[[noreturn]] void throwUnencodable(QString character, const QString &encodingName)
{
    // A lone surrogate half has no form of its own in the message either: name its code.
    if (character.size() == 1 && character.front().isSurrogate()) {
        const int code = character.front().unicode();
        character = QStringLiteral("U+%1").arg(code, 4, 16, QLatin1Char('0')).toUpper();
    }
    const QString text = QStringLiteral("The character \"%1\" cannot be saved in this unit's "
                                        "encoding (%2)")
                             .arg(character, encodingName);
    throw quill::QuillError(text.toStdString());
}

}  // namespace

UnitTextCodec UnitTextCodec::forBytes(const std::vector<std::string_view> &pieces)
{
    for (const auto piece : pieces) {
        if (!roundTripsThroughUtf8(piece))
            return UnitTextCodec(Encoding::Windows1252);
    }
    return UnitTextCodec(Encoding::Utf8);
}

QString UnitTextCodec::name() const
{
    return encoding_ == Encoding::Utf8 ? QStringLiteral("UTF-8")
                                       : QStringLiteral("Windows-1252");
}

QString UnitTextCodec::decode(std::string_view bytes) const
{
    if (encoding_ == Encoding::Utf8)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));

    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        *out++ = QChar(value >= 0x80 && value < 0xA0 ? windows1252High[value - 0x80]
                                                     : char16_t(value));
    }
    return text;
}

std::string UnitTextCodec::encode(const QString &text) const
{
    if (encoding_ == Encoding::Utf8) {
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QByteArray bytes = encoder.encode(text);
        if (encoder.hasError()) {
            // Only a lone surrogate half has no UTF-8 form.
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar c = text.at(i);
                const bool paired = c.isHighSurrogate() && i + 1 < text.size()
                                    && text.at(i + 1).isLowSurrogate();
                if (paired)
                    ++i;
                else if (c.isSurrogate())
                    throwUnencodable(QString(c), name());
            }
        }
        return bytes.toStdString();
    }

    std::string bytes;
    bytes.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = windows1252Byte(text.at(i).unicode());
        if (byte < 0) {
            const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size()
                              && text.at(i + 1).isLowSurrogate();
            throwUnencodable(text.mid(i, pair ? 2 : 1), name());
        }
        bytes.push_back(char(byte));
    }
    return bytes;
}

QString memoTextForDisplay(const QString &coreText)
{
    QString text = coreText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString memoTextFromDisplay(const QString &displayText)
{
    QString text = displayText;
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}
