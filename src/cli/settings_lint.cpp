/*
 * Walks the settings text line by line, remembering whether the last heading was the section that
 * is read, and collects warnings for unknown headings and for unknown keys under the known one.
 * Names are lowered before comparing, so quill::settingsKeys and quill::settingsSection must be in
 * lower case to match.
 */
#include "settings_lint.h"

#include "arguments.h"
#include "shown_text.h"
#include "team_settings.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace cli {

namespace {

std::string_view trimmed(std::string_view text)
{
    // Lines are split at "\n", so Windows line ends leave a "\r" to be cut off here.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string lowered(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

std::vector<std::string> settingsWarnings(const std::filesystem::path &path,
                                          const std::string &text)
{
    const std::vector<std::string> keys(std::begin(quill::settingsKeys),
                                        std::end(quill::settingsKeys));
    const std::string where = shownText(path.string()) + ":";
    std::vector<std::string> warnings;
    bool inSection = false;
    std::size_t number = 0;
    // The number advances in the loop header, so skipped lines count too. In "a\nb" the last line
    // has no line end: end becomes the size, 3, start becomes 4, and the loop stops.
    for (std::size_t start = 0; start < text.size(); ++number) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trimmed(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.starts_with(';') || line.starts_with('#'))
            continue;
        const std::string at = where + std::to_string(number + 1) + ": ";
        if (line.starts_with('[')) {
            // For "[abc]" find gives 4, so 3 characters are taken; without a "]" the length is
            // huge and substr stops at the end of the line.
            const std::string name = lowered(trimmed(line.substr(1, line.find(']') - 1)));
            inSection = name == quill::settingsSection;
            if (!inSection) {
                warnings.push_back(at + "unknown section [" + shownText(name) + "]: the "
                                   "settings are read from [" + quill::settingsSection + "] only");
            }
            continue;
        }
        const auto equals = line.find('=');
        // Keys under an unknown heading, or before the first one, get no warning of their own.
        if (!inSection || equals == std::string_view::npos)
            continue;
        const std::string key = lowered(trimmed(line.substr(0, equals)));
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            continue;
        std::string warning = at + "unknown key \"" + shownText(key) + "\"";
        if (const auto nearest = nearestName(key, keys))
            warning += "; did you mean \"" + *nearest + "\"?";
        warnings.push_back(warning + " (it is not read)");
    }
    return warnings;
}

}  // namespace cli
