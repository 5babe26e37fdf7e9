#pragma once

#include "changelog_entry.h"

#include <chrono>
#include <optional>
#include <string>

namespace quill {
struct EditingState;
}

namespace cli {

// The entry's date and its short date format, worked out once on the main thread, since the
// locale is Qt's and the units are handled on many threads; each unit gets the format in its
// own encoding.
class DateSettings {
public:
    // The user's locale, as the window takes it, unless `pattern` gives a short-date pattern,
    // in which "/" is a slash; day and month names come from the locale either way.
    DateSettings(std::chrono::year_month_day date, const std::optional<std::string> &pattern);

    std::chrono::year_month_day date() const { return date_; }

    // The format for the unit just read into `state`, in the unit's encoding; throws
    // quill::Refusal when a name the format shows has no form in it.
    quill::ShortDateFormat formatFor(const quill::EditingState &state) const;

private:
    std::chrono::year_month_day date_;
    quill::ShortDateFormat utf8Format_;
    std::string error_;
};

}  // namespace cli
