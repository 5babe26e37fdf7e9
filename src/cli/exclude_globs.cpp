#include "exclude_globs.h"

#include <fnmatch.h>

namespace fs = std::filesystem;

namespace cli {

bool globMatches(std::string_view pattern, std::string_view text)
{
    if (pattern.empty())
        return text.empty();
    if (pattern.starts_with("**")) {
        std::string_view rest = pattern.substr(2);
        // "**/" may stand for no folder at all.
        if (rest.starts_with('/') && globMatches(rest.substr(1), text))
            return true;
        for (std::size_t at = 0; at <= text.size(); ++at) {
            if (globMatches(rest, text.substr(at)))
                return true;
        }
        return false;
    }
    const char first = pattern.front();
    if (first == '*') {
        for (std::size_t at = 0; at <= text.size(); ++at) {
            if (globMatches(pattern.substr(1), text.substr(at)))
                return true;
            if (at < text.size() && text[at] == '/')
                return false;
        }
        return false;
    }
    if (text.empty() || (text.front() == '/' && first != '/'))
        return false;
    if (first == '?')
        return globMatches(pattern.substr(1), text.substr(1));
    if (first == '[') {
        const std::size_t close = pattern.find(']', 2);
        if (close != std::string_view::npos) {
            const std::string set(pattern.substr(0, close + 1));
            const std::string character(1, text.front());
            return ::fnmatch(set.c_str(), character.c_str(), 0) == 0
                   && globMatches(pattern.substr(close + 1), text.substr(1));
        }
    }
    return first == text.front() && globMatches(pattern.substr(1), text.substr(1));
}

namespace {

bool excludedBy(const fs::path &absolutePath, const ExcludeGlob &glob)
{
    const fs::path below = absolutePath.lexically_relative(glob.base);
    if (below.empty() || *below.begin() == ".." || below == ".")
        return false;
    std::string pattern = glob.pattern;
    while (pattern.size() > 1 && pattern.back() == '/')
        pattern.pop_back();
    if (pattern.find('/') == std::string::npos) {
        for (const fs::path &name : below) {
            if (globMatches(pattern, name.string()))
                return true;
        }
        return false;
    }
    if (pattern.starts_with('/'))
        pattern.erase(0, 1);
    fs::path prefix;
    for (const fs::path &name : below) {
        prefix /= name;
        if (globMatches(pattern, prefix.generic_string()))
            return true;
    }
    return false;
}

}  // namespace

bool isExcluded(const fs::path &absolutePath, const std::vector<ExcludeGlob> &globs)
{
    for (const ExcludeGlob &glob : globs) {
        if (excludedBy(absolutePath, glob))
            return true;
    }
    return false;
}

}  // namespace cli
