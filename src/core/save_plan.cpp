#include "save_plan.h"

#include "block_format.h"
#include "byte_order_mark.h"
#include "code_guard.h"
#include "large_buffer.h"
#include "line_reader.h"
#include "save_checks.h"
#include "unit_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quill {

namespace {

// The head with its lines made from the fields. The lines are replaced first, so that a head
// too short for them fails before anything else happens.
StringList headWithFields(const EditingState &state)
{
    StringList head = state.head;
    head.replace(projectLineNumber - 1, projectLine(state.project));
    head.replace(copyrightLineNumber - 1, copyrightLineToWrite(state.year, state.company));
    return head;
}

std::string blockText(const StringList &head, const LineBuffer &changeLog)
{
    LineBuffer block;
    std::size_t size = changeLog.text().size() + 2;
    for (const std::string &line : head.lines())
        size += line.size() + 2;
    block.reserve(size + bodyWindowRoom);
    block.assign(head);
    block.appendLinesOf(changeLog.text());
    return block.takeText();
}

void appendWithLfLineEnds(std::string &converted, std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const auto crLf = text.find("\r\n", pos);
        const auto end = crLf == std::string_view::npos ? text.size() : crLf;
        converted.append(text.substr(pos, end - pos));
        if (crLf == std::string_view::npos)
            break;
        converted.push_back('\n');
        pos = crLf + 2;
    }
}

// The block as the file gets it: behind the byte-order mark the file started with, in the
// file's own line ends.
std::string fileFormOf(std::string_view block, bool startedWithByteOrderMark, bool writesLf)
{
    std::string head;
    reserveLarge(head, utf8ByteOrderMark.size() + block.size() + bodyWindowRoom);
    if (startedWithByteOrderMark)
        head = utf8ByteOrderMark;
    if (writesLf)
        appendWithLfLineEnds(head, block);
    else
        head.append(block);
    return head;
}

// What one pass over a text finds: whether it holds a NUL (or a Ctrl-Z, where the caller counts
// one), whether it holds a CR, and whether every CR stands right before an LF and every LF right
// behind a CR. A NUL ends the pass: the other findings are then unfinished.
struct LineEndFindings {
    bool nulOrCtrlZ = false;
    bool cr = false;
    bool crsAndLfsPaired = true;
};

#if !defined(__SSE2__)
// The bytes of `word` equal to `byte`, as 0x80 in each such byte and 0 elsewhere; exact, with no
// carry from one byte into the next.
std::uint64_t bytesEqualTo(std::uint64_t word, char byte)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
    const std::uint64_t differences = word ^ (0x0101010101010101 * std::uint8_t(byte));
    return ~(((differences & low7) + low7) | differences | low7);
}
#endif

// One pass, as a body can be tens of megabytes and each pass over it costs milliseconds: the
// LFs' bytes must be the CRs' bytes moved one on. Sixty-four bytes a step where the processor
// compares sixteen at once (four compares side by side, their findings looked at together),
// else eight. With `stopAtCr`, a CR ends the pass too: the caller needs no more then.
LineEndFindings lineEndFindingsOf(std::string_view text, bool ctrlZStops, bool stopAtCr)
{
    LineEndFindings found;
    bool crBefore = false;  // a CR in the last byte looked at
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i crs16 = _mm_set1_epi8('\r');
    const __m128i lfs16 = _mm_set1_epi8('\n');
    const __m128i nuls16 = _mm_setzero_si128();
    const __m128i ctrlZs16 = _mm_set1_epi8(ctrlZStops ? '\x1A' : '\0');
    // The bytes of a compare's result that are set, one bit each.
    const auto bitsOf = [](__m128i compared) {
        return std::uint64_t(unsigned(_mm_movemask_epi8(compared)));
    };
    for (; at + 64 <= text.size(); at += 64) {
        std::uint64_t crs = 0;
        std::uint64_t lfs = 0;
        __m128i stops = _mm_setzero_si128();
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + at + 16 * part));
            crs |= bitsOf(_mm_cmpeq_epi8(bytes, crs16)) << (16 * part);
            lfs |= bitsOf(_mm_cmpeq_epi8(bytes, lfs16)) << (16 * part);
            stops = _mm_or_si128(stops, _mm_or_si128(_mm_cmpeq_epi8(bytes, nuls16),
                                                     _mm_cmpeq_epi8(bytes, ctrlZs16)));
        }
        if (bitsOf(stops) != 0) {
            found.nulOrCtrlZ = true;
            return found;
        }
        if (crs != 0) {
            found.cr = true;
            if (stopAtCr)
                return found;
        }
        if (lfs != ((crs << 1) | std::uint64_t(crBefore)))
            found.crsAndLfsPaired = false;
        crBefore = (crs >> 63) != 0;
    }
#else
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        if ((bytesEqualTo(word, '\0') | bytesEqualTo(word, ctrlZStops ? '\x1A' : '\0')) != 0) {
            found.nulOrCtrlZ = true;
            return found;
        }
        const std::uint64_t crs = bytesEqualTo(word, '\r');
        const std::uint64_t lfs = bytesEqualTo(word, '\n');
        if (crs != 0) {
            found.cr = true;
            if (stopAtCr)
                return found;
        }
        if (lfs != ((crs << 8) | (crBefore ? 0x80u : 0u)))
            found.crsAndLfsPaired = false;
        crBefore = (crs >> 63) != 0;
    }
#endif
    for (; at < text.size(); ++at) {
        const char byte = text[at];
        if (byte == '\0' || (ctrlZStops && byte == '\x1A')) {
            found.nulOrCtrlZ = true;
            return found;
        }
        if (byte == '\r') {
            found.cr = true;
            if (stopAtCr)
                return found;
        }
        if ((byte == '\n') != crBefore)
            found.crsAndLfsPaired = false;
        crBefore = byte == '\r';
    }
    if (crBefore)
        found.crsAndLfsPaired = false;
    return found;
}

// Whether the lines a read gives of a body, each ended by the unit's line end, are its bytes:
// every line ended by that line end, no lone CR, no NUL and no Ctrl-Z. Only the missing break
// after the last line would differ.
bool readsAsItStands(std::string_view body, bool writesLf)
{
    const LineEndFindings found = lineEndFindingsOf(body, true, writesLf);
    if (found.nulOrCtrlZ)
        return false;
    return writesLf ? !found.cr : found.crsAndLfsPaired;
}

// Whether the text stands in the form the block gives the change log's lines: each ended by
// CR LF, no other CR or LF, no NUL.
bool isLineBrokenText(std::string_view text)
{
    if (text.empty())
        return true;
    if (!text.ends_with("\r\n"))
        return false;
    const LineEndFindings found = lineEndFindingsOf(text, false, false);
    return !found.nulOrCtrlZ && found.crsAndLfsPaired;
}

// The block as the head's lines in front of the change log's own text, taken over rather than
// copied: a change log of megabytes is then held once while the save runs.
void lendChangeLog(SavePlan &plan, LineBuffer &changeLog)
{
    LineBuffer head;
    head.assign(plan.head);
    std::string block = changeLog.takeText();
    try {
        reserveLarge(block, head.text().size() + block.size() + bodyWindowRoom);
        block.insert(0, head.text());
    } catch (...) {
        changeLog.setText(std::move(block));
        throw;
    }
    plan.changeLogStart = head.text().size();
    plan.changeLogLent = true;
    plan.block = std::move(block);
}

bool sameBytes(std::string_view bytes, std::initializer_list<std::string_view> parts)
{
    for (const std::string_view part : parts) {
        // A part that is a view of these very bytes (the body) needs no comparing.
        const bool sameView = part.data() == bytes.data() && part.size() <= bytes.size();
        if (!sameView && !bytes.starts_with(part))
            return false;
        bytes.remove_prefix(part.size());
    }
    return bytes.empty();
}

}  // namespace

void giveChangeLogBack(SavePlan &plan, LineBuffer &changeLog)
{
    if (!plan.changeLogLent)
        return;
    changeLog.setText(plan.block.substr(plan.changeLogStart));
    plan.changeLogLent = false;
}

SavePlan planSave(const EditingState &state, LineBuffer &changeLog, std::string_view bytes)
{
    SavePlan plan;
    plan.head = state.head;
    plan.writesLf = endsLinesWithLfAlone(bytes);

    LineReader reader(bytes);
    plan.startedWithByteOrderMark = reader.startedWithByteOrderMark();
    UnitStart start = scanUnitStart(reader);
    const bool hasLines = start.hasLines();
    if (hasLines)
        plan.head = headWithFields(state);
    plan.headOnDisk = std::move(start.head);
    plan.blockOnDisk = start.block;
    plan.bodyStart = start.bodyStart;
    // The body goes to the file byte for byte as it stands: it is the unit's own text, never
    // the tool's. The editor shows it as a read gives its lines; where those differ from the
    // bytes (a lone CR, a Ctrl-Z, another line end) they are read one by one.
    if (plan.bodyStart) {
        plan.body = bytes.substr(*plan.bodyStart);
        if (!readsAsItStands(plan.body, plan.writesLf)) {
            plan.bodyLines.emplace();
            plan.bodyLines->append(start.unitLineText);
            for (std::string line; reader.next(line);)
                plan.bodyLines->append(line);
        }
    }
    refuseNonTextFile(reader);

    // An empty file has no line to rebuild the block in front of: it gets the editor's text.
    if (!hasLines)
        plan.block = changeLog.text();
    else if (isLineBrokenText(changeLog.text()))
        lendChangeLog(plan, changeLog);
    else
        plan.block = blockText(plan.head, changeLog);

    try {
        if (plan.startedWithByteOrderMark || plan.writesLf)
            plan.blockInFileForm =
                fileFormOf(plan.block, plan.startedWithByteOrderMark, plan.writesLf);
    } catch (...) {
        giveChangeLogBack(plan, changeLog);
        throw;
    }
    plan.changesFile = !sameBytes(bytes, {plan.fileHead(), plan.body});
    return plan;
}

}  // namespace quill
