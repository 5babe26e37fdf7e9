#include "editing_state.h"

#include "block_format.h"
#include "platform.h"
#include "text_file.h"

#include <bit>
#include <ctime>
#include <functional>

namespace quill {

std::chrono::year_month_day localToday()
{
    const std::time_t now = std::time(nullptr);
    const std::tm local = platform::localTime(now);
    return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                       std::chrono::month{unsigned(local.tm_mon + 1)},
                                       std::chrono::day{unsigned(local.tm_mday)}};
}

void BlockFingerprint::add(std::string_view line)
{
    // The line's own hash, so a line's bytes cannot run over into the next line's.
    const std::uint64_t lineHash = std::hash<std::string_view>{}(line);
    hash_ = (std::rotl(hash_, 7) ^ lineHash) * 0x100000001b3ULL;
    ++lines_;
}

BlockFingerprint blockFingerprintOf(std::string_view bytes)
{
    LineReader reader(bytes);
    BlockFingerprint block;
    long lineNumber = 0;
    for (std::string line; reader.next(line);) {
        if (isUnitLineAt(line, ++lineNumber))
            break;
        block.add(line);
    }
    return block;
}

}  // namespace quill
