#pragma once

#include "changelog_entry.h"

#include <chrono>
#include <optional>
#include <string>

namespace quill {
struct EditingState;
}

namespace cli {

// The entry's date and its short date format in each encoding a unit can have, worked out once
// on the main thread, since the locale is Qt's and the units are handled on many threads.
class DateSettings {
public:
    // The user's locale, as the window takes it, unless `pattern` gives a short-date pattern,
    // in which "/" is a slash; day and month names come from the locale either way.
    DateSettings(std::chrono::year_month_day date, const std::optional<std::string> &pattern);

    std::chrono::year_month_day date() const { return date_; }

    // The format for the unit just read into `state`, in the encoding the window would choose
    // for it; throws quill::QuillError when a name the format shows has no form in it.
    const quill::ShortDateFormat &formatFor(const quill::EditingState &state) const;

private:
    struct ForEncoding {
        quill::ShortDateFormat format;
        std::string error;
    };

    std::chrono::year_month_day date_;
    ForEncoding utf8_;
    ForEncoding windows1252_;
};

}  // namespace cli
