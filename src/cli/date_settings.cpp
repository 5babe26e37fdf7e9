/*
 * Works the short date format out once, in the constructor, and keeps either the format or the
 * message of the QuillError that stopped it. formatFor throws that message anew at each call, so a
 * bad format is reported with the units and not at start-up.
 */
#include "date_settings.h"

#include "changelog_entry.h"
#include "editing_state.h"
#include "quill_error.h"
#include "unit_steps.h"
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
    // Only a QuillError becomes text; other exceptions leave the constructor.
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
    const auto made = formatOrError([&] {
        if (!pattern)
            return unit_text::systemShortDateFormat();
        // The default separator is "/" itself, so a "/" in the pattern stays a slash.
        quill::ShortDateFormat format;
        format.pattern = *pattern;
        // A pattern of digits alone skips the locale's names, so they cannot fail it.
        if (quill::showsDayOrMonthNames(*pattern))
            unit_text::fillSystemDayAndMonthNames(format);
        return format;
    });
    utf8Format_ = made.format;
    error_ = made.error;
}

quill::ShortDateFormat DateSettings::formatFor(const quill::EditingState &state) const
{
    if (!error_.empty())
        throw quill::QuillError(error_);
    return unit_text::formatIn(utf8Format_, codecOf(state), newEntryLineNumber);
}

}  // namespace cli
