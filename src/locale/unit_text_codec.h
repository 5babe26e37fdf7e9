#pragma once

#include "unit_codec.h"

#include <QString>

#include <string>
#include <string_view>

// The window's side of a unit's text: the unit's bytes as the QString an editor shows, and
// back, in the encoding the core decided when it read the unit (unit_text::UnitCodec).
class UnitTextCodec {
public:
    // UTF-8 unless told otherwise: what the window has before a unit is open.
    UnitTextCodec() : UnitTextCodec(quill::UnitEncoding{}) {}
    explicit UnitTextCodec(const quill::UnitEncoding &encoding) : codec_(encoding) {}

    const quill::UnitEncoding &encoding() const { return codec_.encoding(); }
    // The codec's name: "utf-8", "utf-8-bom", "utf-16le", "windows-1252", ...
    QString name() const { return QString::fromStdString(encoding().name()); }

    QString decode(std::string_view bytes) const;

    // Throws quill::Refusal (unencodableCharacter) naming the first character the encoding
    // cannot hold, and `line` when it is not 0.
    std::string encode(const QString &text, long line = 0) const;

    bool operator==(const UnitTextCodec &other) const { return encoding() == other.encoding(); }

private:
    unit_text::UnitCodec codec_;
};

// The change-log editor's text as the core takes it: the lines the editor separates by "\n"
// (or a text document's paragraph and line separators) ended by CR LF.
QString memoTextFromDisplay(const QString &displayText);
