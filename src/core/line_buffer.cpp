#include "line_buffer.h"

#include "byte_search.h"
#include "large_buffer.h"
#include "string_list.h"

#include <algorithm>

namespace quill {

namespace {

constexpr std::string_view lineBreak = "\r\n";

bool endsWithLineBreak(const std::string &text)
{
    return text.ends_with(lineBreak);
}

// Calls `take` with each line of `text` up to its first NUL, until it returns false; a line
// ends at CR LF, lone CR or lone LF, and a final break starts no further line.
template <typename Take>
void forEachLine(std::string_view text, Take take)
{
    // The NUL is found on the way, so that a caller who stops early never looks at the rest.
    std::size_t lineStart = 0;
    for (;;) {
        const std::size_t pos =
            lineStart + firstOfBytes<'\r', '\n', '\0'>(text.data() + lineStart,
                                                        text.size() - lineStart);
        if (pos == text.size() || text[pos] == '\0') {
            if (lineStart < pos)
                take(text.substr(lineStart, pos - lineStart));
            return;
        }
        if (!take(text.substr(lineStart, pos - lineStart)))
            return;
        const bool crLf = text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n';
        lineStart = pos + (crLf ? 2 : 1);
    }
}

}  // namespace

std::size_t LineBuffer::count() const
{
    std::size_t breaks = 0;
    for (auto at = text_.find(lineBreak); at != std::string::npos;
         at = text_.find(lineBreak, at + lineBreak.size()))
        ++breaks;
    // breaks + 1 physical lines, the last of them empty when the text is empty or ends in a break.
    const bool lastLineEmpty = text_.empty() || endsWithLineBreak(text_);
    return lastLineEmpty ? breaks : breaks + 1;
}

void LineBuffer::reserve(std::size_t bytes)
{
    reserveLarge(text_, bytes);
}

void LineBuffer::append(std::string_view line)
{
    // Same result as insert(count(), line) without counting: the line after the last one is
    // either the empty last physical line or missing behind a non-empty one.
    if (text_.empty() || endsWithLineBreak(text_)) {
        text_.append(line);
        text_.append(lineBreak);
    } else {
        text_.append(lineBreak);
        text_.append(line);
    }
}

void LineBuffer::insert(std::size_t index, std::string_view line)
{
    // Find where physical line `index` starts, or learn that the text has fewer lines.
    std::size_t lineStart = 0;
    std::size_t breaksPassed = 0;
    while (breaksPassed < index) {
        const auto at = text_.find(lineBreak, lineStart);
        if (at == std::string::npos)
            break;
        lineStart = at + lineBreak.size();
        ++breaksPassed;
    }

    if (breaksPassed == index) {
        std::string inserted(line);
        inserted.append(lineBreak);
        text_.insert(lineStart, inserted);
        return;
    }

    // Line index - 1 exists exactly when it is the last physical line; it starts at lineStart.
    const bool previousLineExists = breaksPassed + 1 == index;
    const bool previousLineEmpty = lineStart == text_.size();
    if (previousLineExists && !previousLineEmpty) {
        text_.append(lineBreak);
        text_.append(line);
    }
}

std::vector<std::string> LineBuffer::splitLines() const
{
    std::vector<std::string> lines;
    forEachLine(text_, [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    });
    return lines;
}

std::size_t LineBuffer::offsetOfFirstLine(
    const std::function<bool(std::string_view line, long number)> &test) const
{
    std::size_t found = text_.size();
    long number = 0;
    forEachLine(text_, [&](std::string_view line) {
        if (!test(line, ++number))
            return true;
        found = std::size_t(line.data() - text_.data());
        return false;
    });
    return found;
}

void LineBuffer::appendLinesOf(std::string_view text)
{
    forEachLine(text, [this](std::string_view line) {
        append(line);
        return true;
    });
}

void LineBuffer::assign(const StringList &list)
{
    clear();
    for (const auto &line : list.lines())
        append(line);
}

}  // namespace quill
