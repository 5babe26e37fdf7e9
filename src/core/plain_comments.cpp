#include "plain_comments.h"

#include "byte_order_mark.h"

#include <vector>

namespace quill {

namespace {

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The lines of `text` without their line ends, as a compiler cuts them.
std::vector<std::string_view> compilerLines(std::string_view text)
{
    if (text.starts_with(utf8ByteOrderMark))
        text.remove_prefix(utf8ByteOrderMark.size());
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && !isLineEnd(text[end]))
            ++end;
        lines.push_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size()
            && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

bool isPlainCommentLine(std::string_view line)
{
    if (line.find('\0') != std::string_view::npos || line.find('\x1A') != std::string_view::npos)
        return false;
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos || line.substr(first).starts_with("//");
}

}  // namespace

long firstLineNotPlainComment(std::string_view text, long lineCount, std::string_view *lineText)
{
    const std::vector<std::string_view> lines = compilerLines(text);
    for (long index = 0; index < lineCount && index < long(lines.size()); ++index) {
        if (isPlainCommentLine(lines[std::size_t(index)]))
            continue;
        if (lineText)
            *lineText = lines[std::size_t(index)];
        return index + 1;
    }
    return 0;
}

long compilerLineCount(std::string_view text)
{
    return long(compilerLines(text).size());
}

long sameLastLines(std::string_view a, std::string_view b)
{
    const std::vector<std::string_view> linesA = compilerLines(a);
    const std::vector<std::string_view> linesB = compilerLines(b);
    std::size_t same = 0;
    while (same < linesA.size() && same < linesB.size()
           && linesA[linesA.size() - 1 - same] == linesB[linesB.size() - 1 - same])
        ++same;
    return long(same);
}

}  // namespace quill
