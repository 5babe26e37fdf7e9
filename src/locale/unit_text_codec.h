#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

// Turns a unit's bytes into the text the window shows and back. The core keeps bytes; the
// window decides once per opened unit how they read: valid UTF-8 as UTF-8, anything else as
// Windows-1252, whose five unassigned bytes stand for the C1 controls of the same value, so
// every byte sequence comes back unchanged.
class UnitTextCodec {
public:
    enum class Encoding { Utf8, Windows1252 };

    explicit UnitTextCodec(Encoding encoding = Encoding::Utf8) : encoding_(encoding) {}

    // UTF-8 when every piece round-trips through UTF-8, Windows-1252 otherwise.
    static UnitTextCodec forBytes(const std::vector<std::string_view> &pieces);

    Encoding encoding() const { return encoding_; }
    QString name() const;

    QString decode(std::string_view bytes) const;

    // Throws quill::QuillError naming the first character the encoding cannot hold.
    std::string encode(const QString &text) const;

    bool operator==(const UnitTextCodec &) const = default;

private:
    Encoding encoding_;
};

// The change-log editor's text as the window shows it: lines separated by "\n" instead of the
// core's CR LF, and back.
QString memoTextForDisplay(const QString &coreText);
QString memoTextFromDisplay(const QString &displayText);
