#include "plain_comments.h"

#include "byte_order_mark.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The bits set in the low 16 bits of `bits`, without the processor's popcount, which a plain
// x86-64 build may not use (std::popcount then calls a library function).
unsigned bitsSetIn16(unsigned bits)
{
    bits = bits - ((bits >> 1) & 0x5555u);
    bits = (bits & 0x3333u) + ((bits >> 2) & 0x3333u);
    bits = (bits + (bits >> 4)) & 0x0F0Fu;
    return (bits + (bits >> 8)) & 0x1Fu;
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
    // As many lines as line ends (CR LF counted once: every CR, and every LF not right behind a
    // CR), and one more for a last line without one. Counted sixteen bytes a step where the
    // processor compares them at once: a block can be megabytes.
    text = withoutMark(text);
    long lineEnds = 0;
    bool crBefore = false;
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i crs16 = _mm_set1_epi8('\r');
    const __m128i lfs16 = _mm_set1_epi8('\n');
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i bytes =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + at));
        const unsigned crs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, crs16)));
        const unsigned lfs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lfs16)));
        const unsigned lfsAfterCr = lfs & ((crs << 1) | unsigned(crBefore));
        lineEnds += long(bitsSetIn16(crs) + bitsSetIn16(lfs & ~lfsAfterCr));
        crBefore = (crs >> 15) != 0;
    }
#endif
    for (; at < text.size(); ++at) {
        if (text[at] == '\r' || (text[at] == '\n' && !crBefore))
            ++lineEnds;
        crBefore = text[at] == '\r';
    }
    const bool lastLineOpen = !text.empty() && !isLineEnd(text.back());
    return lineEnds + (lastLineOpen ? 1 : 0);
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
