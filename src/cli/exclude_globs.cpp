/*
 * Decides whether a path is left out of a run by any of a list of globs. Each glob sees the path
 * relative to its own base, and a path outside that base is not its concern. A glob without a
 * slash is tried on each name of the path, one with a slash on each leading part. globMatches does
 * the matching by recursion, taking one pattern element at a time and trying the possible lengths
 * of a star.
 */
#include "exclude_globs.h"

namespace fs = std::filesystem;

namespace cli {

namespace {

// Whether `c` is one of the set between "[" and "]": characters and ranges ("a-z"), all but
// them after a leading "!" or "^", as a shell's and .gitignore's globs read it.
bool inSet(std::string_view set, char c)
{
    const bool negated = !set.empty() && (set.front() == '!' || set.front() == '^');
    if (negated)
        set.remove_prefix(1);
    bool found = false;
    for (std::size_t at = 0; at < set.size(); ++at) {
        // A range needs a character after its "-"; in "a-" the "-" therefore stands for itself.
        if (at + 2 < set.size() && set[at + 1] == '-') {
            found = found || (set[at] <= c && c <= set[at + 2]);
            at += 2;
        } else {
            found = found || set[at] == c;
        }
    }
    return found != negated;
}

}  // namespace

bool globMatches(std::string_view pattern, std::string_view text)
{
    if (pattern.empty())
        return text.empty();
    if (pattern.starts_with("**")) {
        std::string_view rest = pattern.substr(2);
        // "**/" may stand for no folder at all.
        if (rest.starts_with('/') && globMatches(rest.substr(1), text))
            return true;
        // Tries what follows "**" at each position, the end included, and goes across slashes.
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
    // Keeps "?" and sets from matching a slash.
    if (text.empty() || (text.front() == '/' && first != '/'))
        return false;
    if (first == '?')
        return globMatches(pattern.substr(1), text.substr(1));
    if (first == '[') {
        // A "]" right after the opening (or after its "!") belongs to the set.
        const std::size_t from = pattern.size() > 1 && (pattern[1] == '!' || pattern[1] == '^')
                                     ? 3 : 2;
        const std::size_t close = pattern.find(']', from);
        // Without a closing "]" the "[" is compared as a plain character below.
        if (close != std::string_view::npos) {
            return inSet(pattern.substr(1, close - 1), text.front())
                   && globMatches(pattern.substr(close + 1), text.substr(1));
        }
    }
    return first == text.front() && globMatches(pattern.substr(1), text.substr(1));
}

namespace {

bool excludedBy(const fs::path &absolutePath, const ExcludeGlob &glob)
{
    // Works on the text of the paths alone, so both must be absolute and normalised.
    const fs::path below = absolutePath.lexically_relative(glob.base);
    if (below.empty() || *below.begin() == ".." || below == ".")
        return false;
    std::string pattern = glob.pattern;
    // "vendor/" becomes "vendor" and so counts as a glob without a slash.
    while (pattern.size() > 1 && pattern.back() == '/')
        pattern.pop_back();
    if (pattern.find('/') == std::string::npos) {
        for (const fs::path &name : below) {
            if (globMatches(pattern, name.string()))
                return true;
        }
        return false;
    }
    // Dropped only after the test for a slash: "/vendor" matches just below the base, "vendor" at
    // any depth.
    if (pattern.starts_with('/'))
        pattern.erase(0, 1);
    fs::path prefix;
    for (const fs::path &name : below) {
        prefix /= name;
        // For "lib/vendor/a.pas" this tries "lib", then "lib/vendor", so a glob naming a folder
        // leaves out what is in it.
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
