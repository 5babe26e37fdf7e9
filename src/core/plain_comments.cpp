#include "plain_comments.h"

#include "byte_order_mark.h"

#include <cstddef>

namespace quill {

namespace {

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The text without a leading UTF-8 byte-order mark, which is no part of its first line.
std::string_view withoutMark(std::string_view text)
{
    if (text.starts_with(utf8ByteOrderMark))
        text.remove_prefix(utf8ByteOrderMark.size());
    return text;
}

// The lines of a text without their line ends, as a compiler cuts them (at CR LF, a lone CR or
// a lone LF; a line end at the very end starts no further line), one at a time from the first
// or from the last. Nothing is stored: a block can hold a hundred thousand lines.
class LinesFromTheFront {
public:
    explicit LinesFromTheFront(std::string_view text) : text_(withoutMark(text)) {}
    bool next(std::string_view &line)
    {
        if (start_ >= text_.size())
            return false;
        std::size_t end = start_;
        while (end < text_.size() && !isLineEnd(text_[end]))
            ++end;
        line = text_.substr(start_, end - start_);
        if (end < text_.size() && text_[end] == '\r' && end + 1 < text_.size()
            && text_[end + 1] == '\n')
            ++end;
        start_ = end + 1;
        return true;
    }

private:
    std::string_view text_;
    std::size_t start_ = 0;
};

class LinesFromTheBack {
public:
    explicit LinesFromTheBack(std::string_view text) : text_(withoutMark(text)), end_(text_.size())
    {
        // The line end after the last line ends it and starts no line of its own.
        if (end_ > 0 && isLineEnd(text_[end_ - 1]))
            skipLineEndBefore();
        done_ = text_.empty();
    }
    bool next(std::string_view &line)
    {
        if (done_)
            return false;
        std::size_t start = end_;
        while (start > 0 && !isLineEnd(text_[start - 1]))
            --start;
        line = text_.substr(start, end_ - start);
        done_ = start == 0;
        end_ = start;
        if (!done_)
            skipLineEndBefore();
        return true;
    }

private:
    // Steps back over the line end that stands right before end_: CR LF is one.
    void skipLineEndBefore()
    {
        --end_;
        if (text_[end_] == '\n' && end_ > 0 && text_[end_ - 1] == '\r')
            --end_;
    }

    std::string_view text_;
    std::size_t end_;
    bool done_ = false;
};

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
    LinesFromTheFront lines(text);
    std::string_view line;
    for (long number = 1; number <= lineCount && lines.next(line); ++number) {
        if (isPlainCommentLine(line))
            continue;
        if (lineText)
            *lineText = line;
        return number;
    }
    return 0;
}

long compilerLineCount(std::string_view text)
{
    LinesFromTheFront lines(text);
    long count = 0;
    for (std::string_view line; lines.next(line);)
        ++count;
    return count;
}

long sameLastLines(std::string_view a, std::string_view b)
{
    LinesFromTheBack linesA(a);
    LinesFromTheBack linesB(b);
    long same = 0;
    std::string_view lineA;
    std::string_view lineB;
    while (linesA.next(lineA) && linesB.next(lineB) && lineA == lineB)
        ++same;
    return same;
}

}  // namespace quill
