#include "ini_file.h"

#include "platform.h"
#include "byte_order_mark.h"
#include "quill_error.h"
#include "text_file.h"
#include "trusted_links.h"

#include <optional>
#include <vector>

namespace quill {

namespace {

constexpr std::string_view blanks = " \t";

struct IniLine {
    std::string_view text;
    std::string_view ending;  // "\r\n", "\n" or "" on a last line without a break
};

std::vector<IniLine> splitKeepingEnds(std::string_view content)
{
    std::vector<IniLine> lines;
    while (!content.empty()) {
        const auto lf = content.find('\n');
        if (lf == std::string_view::npos) {
            lines.push_back({content, {}});
            break;
        }
        const bool crLf = lf > 0 && content[lf - 1] == '\r';
        const std::size_t textEnd = crLf ? lf - 1 : lf;
        lines.push_back({content.substr(0, textEnd), content.substr(textEnd, lf + 1 - textEnd)});
        content.remove_prefix(lf + 1);
    }
    return lines;
}

std::string_view trim(std::string_view text)
{
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) + 1 - first);
}

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::optional<std::string_view> sectionName(std::string_view line)
{
    const std::string_view text = trim(line);
    if (!text.starts_with('['))
        return std::nullopt;
    const auto close = text.find(']');
    return trim(text.substr(1, close == std::string_view::npos ? close : close - 1));
}

bool isComment(std::string_view line)
{
    const std::string_view text = trim(line);
    return text.starts_with(';') || text.starts_with('#');
}

// The key of a key line, or nothing for any other line.
std::optional<std::string_view> keyName(std::string_view line)
{
    const auto equals = line.find('=');
    if (equals == std::string_view::npos || isComment(line) || sectionName(line))
        return std::nullopt;
    return trim(line.substr(0, equals));
}

bool isQuoted(std::string_view value)
{
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front();
}

std::string valueOf(std::string_view keyLine)
{
    std::string_view value = trim(keyLine.substr(keyLine.find('=') + 1));
    if (isQuoted(value))
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// The written form of a value: what valueOf gives back from it is the value itself.
std::string encodedValue(std::string_view value)
{
    value = value.substr(0, value.find_first_of("\r\n"));
    if (trim(value).size() == value.size() && !isQuoted(value))
        return std::string(value);
    std::string quoted(1, '"');
    quoted.append(value).push_back('"');
    return quoted;
}

struct Location {
    std::optional<std::size_t> section;
    std::optional<std::size_t> key;
    std::size_t lastEntry = 0;  // the section's header or its last key line
};

Location locate(const std::vector<IniLine> &lines, std::string_view section, std::string_view key)
{
    Location found;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string_view text = lines[index].text;
        if (const auto name = sectionName(text)) {
            if (found.section)
                break;
            if (sameIgnoringAsciiCase(*name, section)) {
                found.section = index;
                found.lastEntry = index;
            }
            continue;
        }
        if (!found.section)
            continue;
        if (const auto name = keyName(text)) {
            found.lastEntry = index;
            if (sameIgnoringAsciiCase(*name, key)) {
                found.key = index;
                break;
            }
        }
    }
    return found;
}

// The settings file's bytes, or nothing when it is missing or cannot be read. Only a regular
// file is read, and without waiting: a named pipe in its place would hold the window before it
// ever shows. `target` is a path through no link; a link that appears on it meanwhile is not
// followed either.
std::optional<std::string> readSettingsFile(const std::string &target)
{
    try {
        const FileSnapshot file(target, Links::refuse);
        return std::string(file.bytes());
    } catch (const QuillError &) {
        return std::nullopt;
    }
}

std::string_view withoutByteOrderMark(std::string_view content)
{
    if (content.starts_with(utf8ByteOrderMark))
        content.remove_prefix(utf8ByteOrderMark.size());
    return content;
}

}  // namespace

std::string readIniValue(const std::string &path, std::string_view section, std::string_view key,
                         std::string_view fallback)
{
    const std::optional<std::string> target = pathThroughTrustedLinks(path);
    const std::optional<std::string> content =
        target ? readSettingsFile(*target) : std::nullopt;
    if (!content)
        return std::string(fallback);
    const std::vector<IniLine> lines = splitKeepingEnds(withoutByteOrderMark(*content));
    const Location found = locate(lines, section, key);
    if (!found.key)
        return std::string(fallback);
    return valueOf(lines[*found.key].text);
}

void writeIniValue(const std::string &path, std::string_view section, std::string_view key,
                   std::string_view value)
{
    FailureFields settingsFile;
    settingsFile.path = path;
    const QuillError refused(FailureKind::settingsUnwritable, settingsFile);

    // A link another user could have placed would let them choose the file written.
    const std::optional<std::string> target = pathThroughTrustedLinks(path);
    if (!target)
        throw refused;
    std::string content;
    FileStatus status;
    const bool exists = platform::linkStatusOf(*target, status);
    if (exists) {
        // Without the old lines the other sections and keys would be lost.
        std::optional<std::string> old = readSettingsFile(*target);
        if (!old)
            throw refused;
        content = std::move(*old);
    }

    const std::string_view all = content;
    const std::string_view body = withoutByteOrderMark(all);
    const std::vector<IniLine> lines = splitKeepingEnds(body);
    std::string_view newLineEnd = "\n";
    for (const auto &line : lines) {
        if (!line.ending.empty()) {
            newLineEnd = line.ending;
            break;
        }
    }
    const Location found = locate(lines, section, key);

    std::string result(all.substr(0, all.size() - body.size()));
    const auto appendLine = [&](std::string_view text, std::string_view ending) {
        result.append(text);
        result.append(ending.empty() ? newLineEnd : ending);
    };
    const std::string keyLine = std::string(key) + "=" + encodedValue(value);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const IniLine &line = lines[index];
        if (found.key == index) {
            // Keep the key's own spelling and the spacing around "=".
            const std::string_view text = line.text;
            const auto valueStart = text.find_first_not_of(blanks, text.find('=') + 1);
            result.append(text.substr(0, std::min(valueStart, text.size())));
            result.append(encodedValue(value));
            result.append(line.ending);
            continue;
        }
        if (found.section && !found.key && found.lastEntry == index) {
            appendLine(line.text, line.ending);
            appendLine(keyLine, {});
            continue;
        }
        result.append(line.text);
        result.append(line.ending);
    }
    if (!found.section) {
        if (!lines.empty() && lines.back().ending.empty())
            result.append(newLineEnd);
        std::string header(1, '[');
        header.append(section).push_back(']');
        appendLine(header, {});
        appendLine(keyLine, {});
    }

    // The value already stored: each save of a unit stores the company, and a write that
    // changes nothing would still cost two flushes.
    if (exists && result == content)
        return;
    try {
        replaceFileContents(*target, result);
    } catch (const QuillError &) {
        throw refused;
    }
}

}  // namespace quill
