#include "date_settings.h"

#include "changelog_entry.h"
#include "editing_state.h"
#include "quill_error.h"
#include "unit_text.h"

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
    using unit_text::Encoding;
    const auto make = [&](Encoding encoding) {
        return formatOrError([&] {
            if (!pattern)
                return unit_text::systemShortDateFormat(encoding);
            // The default separator is "/" itself, so a "/" in the pattern stays a slash.
            quill::ShortDateFormat format;
            format.pattern = *pattern;
            if (quill::showsDayOrMonthNames(*pattern))
                unit_text::fillSystemDayAndMonthNames(format, encoding);
            return format;
        });
    };
    const auto utf8 = make(Encoding::utf8);
    utf8_ = {utf8.format, utf8.error};
    const auto windows1252 = make(Encoding::windows1252);
    windows1252_ = {windows1252.format, windows1252.error};
}

const quill::ShortDateFormat &DateSettings::formatFor(const quill::EditingState &state) const
{
    std::vector<std::string_view> readBytes{state.changeLog.text()};
    for (const std::string &line : state.head.lines())
        readBytes.emplace_back(line);
    const ForEncoding &chosen =
        unit_text::encodingOf(readBytes) == unit_text::Encoding::utf8 ? utf8_ : windows1252_;
    if (!chosen.error.empty())
        throw quill::QuillError(chosen.error);
    return chosen.format;
}

}  // namespace cli
