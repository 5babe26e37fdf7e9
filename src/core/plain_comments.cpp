#include "plain_comments.h"

#include "byte_order_mark.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
        passLinesFrom(start);
        return true;
    }

    // Passes over the next lines of both texts while they are the same, as next() would one by
    // one, and tells how many. Only lines whose line end before them lies in the bytes both
    // texts end with are passed: they are cut alike on both sides, their line ends included.
    // The line that starts a text is left to next().
    long passSameLines(LinesFromTheBack &other);

private:
    // The lines from `start` on have been handed out.
    void passLinesFrom(std::size_t start)
    {
        done_ = start == 0;
        end_ = start;
        if (!done_)
            skipLineEndBefore();
    }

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

// The line ends of `text`, CR LF counted once: every CR, and every LF not right behind a CR.
// Counted sixteen bytes a step where the processor compares them at once, in a counter for each
// of the sixteen bytes that is summed before it can run over: a block can be megabytes.
long lineEndCount(std::string_view text)
{
    long lineEnds = 0;
    bool crBefore = false;
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i crs16 = _mm_set1_epi8('\r');
    const __m128i lfs16 = _mm_set1_epi8('\n');
    __m128i crsBefore = _mm_setzero_si128();  // the last step's CRs
    while (at + 16 <= text.size()) {
        // A step adds at most 1 to a byte's counter: 255 steps cannot run over.
        __m128i counts = _mm_setzero_si128();
        for (int step = 0; step < 255 && at + 16 <= text.size(); ++step, at += 16) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + at));
            const __m128i crs = _mm_cmpeq_epi8(bytes, crs16);
            const __m128i lfs = _mm_cmpeq_epi8(bytes, lfs16);
            // The CRs moved one byte on, the last one of the step before in front.
            const __m128i crsShifted =
                _mm_or_si128(_mm_slli_si128(crs, 1), _mm_srli_si128(crsBefore, 15));
            // A matching byte is all ones, minus one: subtracting it counts it.
            counts = _mm_sub_epi8(counts, crs);
            counts = _mm_sub_epi8(counts, _mm_andnot_si128(crsShifted, lfs));
            crsBefore = crs;
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        lineEnds += long(_mm_cvtsi128_si32(sums))
                    + long(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
    crBefore = at > 0 && text[at - 1] == '\r';
#endif
    for (; at < text.size(); ++at) {
        if (text[at] == '\r' || (text[at] == '\n' && !crBefore))
            ++lineEnds;
        crBefore = text[at] == '\r';
    }
    return lineEnds;
}

bool isPlainCommentLine(std::string_view line)
{
    if (line.find('\0') != std::string_view::npos || line.find('\x1A') != std::string_view::npos)
        return false;
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos || line.substr(first).starts_with("//");
}

// How many bytes `a` and `b` end with alike, compared eight at a time.
std::size_t sameTailSize(std::string_view a, std::string_view b)
{
    const std::size_t most = std::min(a.size(), b.size());
    const char *endA = a.data() + a.size();
    const char *endB = b.data() + b.size();
    std::size_t same = 0;
    for (; same + 8 <= most; same += 8) {
        std::uint64_t wordA;
        std::uint64_t wordB;
        std::memcpy(&wordA, endA - same - 8, sizeof wordA);
        std::memcpy(&wordB, endB - same - 8, sizeof wordB);
        if (wordA != wordB)
            break;
    }
    while (same < most && endA[-1 - long(same)] == endB[-1 - long(same)])
        ++same;
    return same;
}

long LinesFromTheBack::passSameLines(LinesFromTheBack &other)
{
    if (done_ || other.done_)
        return 0;
    const std::string_view rest = text_.substr(0, end_);
    const std::size_t same = sameTailSize(rest, other.text_.substr(0, other.end_));
    // The first line end in the shared bytes, and the line that starts behind it: from there
    // on both texts hold the same lines.
    std::size_t firstEnd = rest.size() - same;
    while (firstEnd < rest.size() && !isLineEnd(rest[firstEnd]))
        ++firstEnd;
    if (firstEnd == rest.size())
        return 0;
    if (rest[firstEnd] == '\r' && firstEnd + 1 < rest.size() && rest[firstEnd + 1] == '\n')
        ++firstEnd;
    const std::size_t start = firstEnd + 1;
    // As many lines as line ends between, and the last one, which next() would hand out first.
    const long lines = lineEndCount(rest.substr(start)) + 1;
    other.passLinesFrom(other.end_ - (end_ - start));
    passLinesFrom(start);
    return lines;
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
    // As many lines as line ends, and one more for a last line without one.
    text = withoutMark(text);
    const bool lastLineOpen = !text.empty() && !isLineEnd(text.back());
    return lineEndCount(text) + (lastLineOpen ? 1 : 0);
}

long sameLastLines(std::string_view a, std::string_view b)
{
    LinesFromTheBack linesA(a);
    LinesFromTheBack linesB(b);
    long same = 0;
    std::string_view lineA;
    std::string_view lineB;
    // The shared tail of the bytes is passed at once; a line that differs in its line end only
    // is compared by itself, and the bytes in front of it are looked at anew.
    for (;;) {
        same += linesA.passSameLines(linesB);
        if (!(linesA.next(lineA) && linesB.next(lineB) && lineA == lineB))
            return same;
        ++same;
    }
}

}  // namespace quill
