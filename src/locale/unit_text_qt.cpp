/*
 * Reads the user's date format and names from Qt's system locale, passing a default UnitTextCodec,
 * which stands for UTF-8.
 */
#include "unit_text.h"

#include "locale_date_format.h"
#include "unit_text_codec.h"

#include <QLocale>

namespace unit_text {

quill::ShortDateFormat systemShortDateFormat()
{
    return shortDateFormatFor(QLocale::system(), UnitTextCodec());
}

void fillSystemDayAndMonthNames(quill::ShortDateFormat &format)
{
    fillDayAndMonthNames(format, QLocale::system(), UnitTextCodec());
}

}  // namespace unit_text
