#include "date_settings.h"

#include "changelog_entry.h"
#include "editing_state.h"
#include "locale_date_format.h"
#include "quill_error.h"
#include "unit_text_codec.h"

#include <QLocale>

#include <string_view>
#include <vector>

namespace cli {

namespace {

template <typename Make>
auto formatOrError(Make make)
{
    struct Result {
        quill::ShortDateFormat format;
        std::string error;
    } result;
    try {
        result.format = make();
    } catch (const quill::QuillError &error) {
        result.error = error.what();
    }
    return result;
}

}  // namespace

DateSettings::DateSettings(std::chrono::year_month_day date,
                           const std::optional<std::string> &pattern)
    : date_(date)
{
    const QLocale locale = QLocale::system();
    const auto make = [&](UnitTextCodec::Encoding encoding) {
        const UnitTextCodec codec(encoding);
        return formatOrError([&] {
            if (!pattern)
                return shortDateFormatFor(locale, codec);
            // The default separator is "/" itself, so a "/" in the pattern stays a slash.
            quill::ShortDateFormat format;
            format.pattern = *pattern;
            if (quill::showsDayOrMonthNames(*pattern))
                fillDayAndMonthNames(format, locale, codec);
            return format;
        });
    };
    const auto utf8 = make(UnitTextCodec::Encoding::Utf8);
    utf8_ = {utf8.format, utf8.error};
    const auto windows1252 = make(UnitTextCodec::Encoding::Windows1252);
    windows1252_ = {windows1252.format, windows1252.error};
}

const quill::ShortDateFormat &DateSettings::formatFor(const quill::EditingState &state) const
{
    std::vector<std::string_view> readBytes{state.changeLog.text()};
    for (const std::string &line : state.head.lines())
        readBytes.emplace_back(line);
    const UnitTextCodec codec = UnitTextCodec::forBytes(readBytes);
    const ForEncoding &chosen =
        codec.encoding() == UnitTextCodec::Encoding::Utf8 ? utf8_ : windows1252_;
    if (!chosen.error.empty())
        throw quill::QuillError(chosen.error);
    return chosen.format;
}

}  // namespace cli
