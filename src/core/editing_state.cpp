/*
 * Turns the system clock's current time into a calendar date in the local time zone.
 */
#include "editing_state.h"

#include "platform.h"

#include <ctime>

namespace quill {

std::chrono::year_month_day localToday()
{
    const std::time_t now = std::time(nullptr);
    const std::tm local = platform::localTime(now);
    // tm counts years from 1900 and months from 0, so 126 and 0 become January 2026.
    return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                       std::chrono::month{unsigned(local.tm_mon + 1)},
                                       std::chrono::day{unsigned(local.tm_mday)}};
}

}  // namespace quill
