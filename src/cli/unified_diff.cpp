#include "unified_diff.h"

#include "system_path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace cli {

namespace {

constexpr std::size_t context = 3;

// Lines with their ends: everything up to and including each LF, and a last piece without one.
std::vector<std::string_view> splitKeepingEnds(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

std::string_view lineEndOf(std::string_view line)
{
    if (line.ends_with("\r\n"))
        return "CR LF";
    if (line.ends_with('\n'))
        return "LF";
    return "none";
}

// "LF to CR LF" when every removed line ends one way and every added line another.
std::string lineEndNote(const std::vector<std::string_view> &removed,
                        const std::vector<std::string_view> &added)
{
    const auto commonEnd = [](const std::vector<std::string_view> &lines) -> std::string_view {
        std::string_view end;
        for (const std::string_view line : lines) {
            const std::string_view lineEnd = lineEndOf(line);
            if (lineEnd == "none")
                continue;
            if (!end.empty() && end != lineEnd)
                return "mixed";
            end = lineEnd;
        }
        return end;
    };
    const std::string_view from = commonEnd(removed);
    const std::string_view to = commonEnd(added);
    if (from.empty() || to.empty() || from == to)
        return {};
    return " line ends " + std::string(from) + " to " + std::string(to);
}

void appendLine(std::string &diff, char mark, std::string_view line)
{
    diff += mark;
    diff += line;
    if (!line.ends_with('\n'))
        diff += "\n\\ No newline at end of file\n";
}

std::string range(std::size_t start, std::size_t length)
{
    // An empty side names the line before it, as diff does.
    return std::to_string(length == 0 ? start : start + 1) + "," + std::to_string(length);
}

// A byte that git's quoting (with core.quotePath, its default) writes as an escape.
bool needsEscape(unsigned char byte)
{
    return byte < 0x20 || byte == '"' || byte == '\\' || byte >= 0x7f;
}

// The name of one side in the "---" or "+++" line, as git writes it: a name holding a control
// character, a quote, a backslash or a byte beyond ASCII goes in double quotes with C escapes,
// which patch and git apply both read back. Unquoted, a line break in a folder's name would
// end the header line and let the rest of the name pass for lines of the diff, naming any file.
// A name with a blank ends in a tab, so that the blank is not taken for the name's end.
std::string sideName(std::string_view prefix, std::string_view path)
{
    std::string name(prefix);
    const bool quoted = std::ranges::any_of(path, [](char c) {
        return needsEscape(static_cast<unsigned char>(c));
    });
    if (!quoted) {
        name += path;
    } else {
        // BEL to CR (7 to 13) have letters of their own, as in C.
        constexpr std::string_view letters = "abtnvfr";
        name.insert(0, 1, '"');
        for (const char c : path) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 7 && byte <= 13) {
                name += '\\';
                name += letters[byte - 7];
            } else if (byte == '"' || byte == '\\') {
                name += '\\';
                name += c;
            } else if (needsEscape(byte)) {
                name += '\\';
                name += char('0' + (byte >> 6));
                name += char('0' + (byte >> 3 & 7));
                name += char('0' + (byte & 7));
            } else {
                name += c;
            }
        }
        name += '"';
    }
    if (path.find(' ') != std::string_view::npos)
        name += '\t';
    return name;
}

}  // namespace

std::string cleanPath(const std::string &path)
{
#ifdef _WIN32
    // The library's paths read a name in the system's code page there, not as UTF-8: the name
    // is cleaned as text. patch and git apply read "/" on every system.
    std::string name = quill::platform::withForwardSlashes(path);
#else
    fs::path normal = fs::path(path).lexically_normal();
    if (normal.is_absolute()) {
        std::error_code error;
        const fs::path here = fs::current_path(error);
        const fs::path below = error ? fs::path() : normal.lexically_relative(here);
        if (!below.empty() && *below.begin() != "..")
            normal = below;
    }
    std::string name = normal.generic_string();
#endif
    while (name.starts_with("./"))
        name.erase(0, 2);
    return name;
}

std::string unifiedDiff(const std::string &path, std::string_view before, std::string_view after)
{
    if (before == after)
        return {};
    const std::vector<std::string_view> old = splitKeepingEnds(before);
    const std::vector<std::string_view> now = splitKeepingEnds(after);

    std::size_t prefix = 0;
    while (prefix < old.size() && prefix < now.size() && old[prefix] == now[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < old.size() - prefix && suffix < now.size() - prefix
           && old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix]) {
        ++suffix;
    }

    const std::size_t start = prefix - std::min(prefix, context);
    const std::size_t tail = std::min(suffix, context);
    const std::size_t oldEnd = old.size() - suffix + tail;
    const std::size_t nowEnd = now.size() - suffix + tail;

    const std::vector<std::string_view> removed(old.begin() + long(prefix),
                                                old.end() - long(suffix));
    const std::vector<std::string_view> added(now.begin() + long(prefix),
                                              now.end() - long(suffix));

    const std::string name = cleanPath(path);
    std::string diff = "--- " + sideName("a/", name) + "\n+++ " + sideName("b/", name) + "\n";
    diff += "@@ -" + range(start, oldEnd - start) + " +" + range(start, nowEnd - start) + " @@"
            + lineEndNote(removed, added) + "\n";
    for (std::size_t i = start; i < prefix; ++i)
        appendLine(diff, ' ', old[i]);
    for (const std::string_view line : removed)
        appendLine(diff, '-', line);
    for (const std::string_view line : added)
        appendLine(diff, '+', line);
    for (std::size_t i = old.size() - suffix; i < oldEnd; ++i)
        appendLine(diff, ' ', old[i]);
    return diff;
}

}  // namespace cli
