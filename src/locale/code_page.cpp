#include "code_page.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace unit_text {

namespace {

bool allDigits(std::string_view text)
{
    return !text.empty()
           && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The usual form of a code page's name, or nothing for a name of no code page this reads.
std::optional<std::string> usualName(std::string_view name)
{
    std::string lower;
    for (const char c : name)
        lower.push_back(c == '_' ? '-' : char(std::tolower(static_cast<unsigned char>(c))));
    const auto after = [&](std::string_view prefix) -> std::optional<std::string_view> {
        if (!std::string_view(lower).starts_with(prefix))
            return std::nullopt;
        return std::string_view(lower).substr(prefix.size());
    };
    for (const std::string_view prefix : {"windows-", "cp", "ibm"}) {
        const auto number = after(prefix);
        if (!number || !allDigits(*number))
            continue;
        if (number->size() == 4 && *number >= "1250" && *number <= "1258")
            return "windows-" + std::string(*number);
        if (number->size() == 3 && prefix != "windows-")
            return "cp" + std::string(*number);
    }
    for (const std::string_view prefix : {"iso-8859-", "iso8859-"}) {
        const auto number = after(prefix);
        if (number && allDigits(*number) && number->size() <= 2)
            return "iso-8859-" + std::string(*number);
    }
    if (lower == "koi8-r" || lower == "koi8-u")
        return lower;
    return std::nullopt;
}

}  // namespace

std::optional<CodePage> CodePage::named(std::string_view name)
{
    const std::optional<std::string> usual = usualName(name);
    if (!usual)
        return std::nullopt;

    // Each code page is asked of the system once; the command line reads units on many threads.
    static std::mutex mutex;
    static std::map<std::string, std::optional<CodePage>> known;
    const std::lock_guard<std::mutex> guard(mutex);
    if (const auto found = known.find(*usual); found != known.end())
        return found->second;

    std::optional<CodePage> page;
    if (const auto high = system_code_pages::highHalf(*usual)) {
        page.emplace();
        page->name_ = *usual;
        page->high_ = *high;
        for (std::size_t index = 0; index < high->size(); ++index) {
            if ((*high)[index] != 0)
                page->bytes_.emplace((*high)[index], static_cast<unsigned char>(0x80 + index));
        }
        // An undefined byte stands for the character of its own value, or for one in the
        // private-use area when another byte already stands for that character.
        for (std::size_t index = 0; index < high->size(); ++index) {
            if ((*high)[index] != 0)
                continue;
            const auto byte = static_cast<unsigned char>(0x80 + index);
            const char32_t own = page->bytes_.contains(byte) ? char32_t(0xF700 + byte) : byte;
            page->high_[index] = own;
            page->bytes_.emplace(own, byte);
        }
    }
    known.emplace(*usual, page);
    return page;
}

std::optional<unsigned char> CodePage::encode(char32_t code) const
{
    if (code < 0x80)
        return static_cast<unsigned char>(code);
    if (const auto found = bytes_.find(code); found != bytes_.end())
        return found->second;
    return std::nullopt;
}

}  // namespace unit_text
