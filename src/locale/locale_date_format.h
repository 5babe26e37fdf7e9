#pragma once

#include "changelog_entry.h"

#include <QString>

class QLocale;
class UnitTextCodec;

// The user's short date pattern in the letters the change-log entry understands (d, m, y, "/"
// for the separator, quoted literal text), taken from a Qt date format. Marks that only steer
// the direction of right-to-left text are left out.
struct ShortDatePattern {
    QString pattern;
    QString separator;
    bool usesNames = false;
};

ShortDatePattern shortDatePatternFrom(const QString &qtFormat);

// The locale's short date format for a change-log entry, in the unit's encoding. Day and month
// names are carried only when the pattern shows them, so a locale whose names the unit's
// encoding cannot hold still dates entries with digits.
quill::ShortDateFormat shortDateFormatFor(const QLocale &locale, const UnitTextCodec &codec);

// The locale's day and month names in the unit's encoding, without direction marks; throws
// quill::QuillError when a name has no form in that encoding.
void fillDayAndMonthNames(quill::ShortDateFormat &format, const QLocale &locale,
                          const UnitTextCodec &codec);
