#include "unit_text.h"

#include "locale_date_format.h"
#include "unit_text_codec.h"

#include <QLocale>

namespace unit_text {

namespace {

UnitTextCodec codecFor(Encoding encoding)
{
    return UnitTextCodec(encoding == Encoding::utf8 ? UnitTextCodec::Encoding::Utf8
                                                    : UnitTextCodec::Encoding::Windows1252);
}

}  // namespace

Encoding encodingOf(const std::vector<std::string_view> &pieces)
{
    return UnitTextCodec::forBytes(pieces).encoding() == UnitTextCodec::Encoding::Utf8
               ? Encoding::utf8
               : Encoding::windows1252;
}

std::string encodingName(Encoding encoding)
{
    return codecFor(encoding).name().toStdString();
}

std::string asUtf8(std::string_view bytes, Encoding encoding)
{
    return codecFor(encoding).decode(bytes).toStdString();
}

quill::ShortDateFormat systemShortDateFormat(Encoding encoding)
{
    return shortDateFormatFor(QLocale::system(), codecFor(encoding));
}

void fillSystemDayAndMonthNames(quill::ShortDateFormat &format, Encoding encoding)
{
    fillDayAndMonthNames(format, QLocale::system(), codecFor(encoding));
}

}  // namespace unit_text
