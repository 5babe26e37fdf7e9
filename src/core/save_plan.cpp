#include "save_plan.h"

#include "block_format.h"
#include "byte_order_mark.h"
#include "large_buffer.h"
#include "line_reader.h"

#include <algorithm>
#include <initializer_list>

namespace quill {

namespace {

// The head with its lines made from the fields. The lines are replaced first, so that a head
// too short for them fails before anything else happens.
StringList headWithFields(const EditingState &state)
{
    StringList head = state.head;
    head.replace(projectLineNumber - 1, projectLine(state.project));
    head.replace(copyrightLineNumber - 1, copyrightLine(state.year, state.company));
    return head;
}

std::string blockText(const StringList &head, const LineBuffer &changeLog)
{
    LineBuffer block;
    block.assign(head);
    block.appendLinesOf(changeLog.text());
    return block.text();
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
std::string fileHeadOf(std::string_view block, bool startedWithByteOrderMark, bool writesLf)
{
    std::string head;
    reserveLarge(head, utf8ByteOrderMark.size() + block.size());
    if (startedWithByteOrderMark)
        head = utf8ByteOrderMark;
    if (writesLf)
        appendWithLfLineEnds(head, block);
    else
        head.append(block);
    return head;
}

// Whether the lines a read gives of a body, each ended by the unit's line end, are its bytes:
// every line ended by that line end, no lone CR, no NUL and no Ctrl-Z. Only the missing break
// after the last line would differ.
bool readsAsItStands(std::string_view body, bool writesLf)
{
    if (body.find('\0') != std::string_view::npos || body.find('\x1A') != std::string_view::npos)
        return false;
    const auto carriageReturns = std::count(body.begin(), body.end(), '\r');
    if (writesLf)
        return carriageReturns == 0;
    if (carriageReturns != std::count(body.begin(), body.end(), '\n'))
        return false;
    // As many CRs as LFs, and a CR before every LF: no CR stands alone.
    for (auto lf = body.find('\n'); lf != std::string_view::npos; lf = body.find('\n', lf + 1)) {
        if (lf == 0 || body[lf - 1] != '\r')
            return false;
    }
    return true;
}

bool sameBytes(std::string_view bytes, std::initializer_list<std::string_view> parts)
{
    for (const std::string_view part : parts) {
        if (!bytes.starts_with(part))
            return false;
        bytes.remove_prefix(part.size());
    }
    return bytes.empty();
}

}  // namespace

SavePlan planSave(const EditingState &state, std::string_view bytes)
{
    SavePlan plan;
    plan.head = state.head;
    plan.writesLf = endsLinesWithLfAlone(bytes);

    LineReader reader(bytes);
    plan.startedWithByteOrderMark = reader.startedWithByteOrderMark();
    bool headSettled = false;
    bool hasLines = false;
    std::string line;
    for (long lineNumber = 1;; ++lineNumber) {
        const std::size_t lineStart = reader.offset();
        if (!reader.next(line))
            break;
        if (!headSettled)
            headSettled = !plan.headOnDisk.take(line);
        if (!hasLines) {
            plan.head = headWithFields(state);
            hasLines = true;
        }
        if (isUnitLineAt(line, lineNumber)) {
            plan.bodyStart = lineStart;
            break;
        }
        plan.blockOnDisk.add(line);
    }
    // An empty file has no line to rebuild the block in front of: it gets the editor's text.
    plan.block = hasLines ? blockText(plan.head, state.changeLog) : state.changeLog.text();

    // The body goes to the file byte for byte as it stands: it is the unit's own text, never
    // the tool's. The editor shows it as a read gives its lines; where those differ from the
    // bytes (a lone CR, a Ctrl-Z, another line end) they are read one by one.
    if (plan.bodyStart) {
        plan.body = bytes.substr(*plan.bodyStart);
        if (!readsAsItStands(plan.body, plan.writesLf)) {
            plan.bodyLines.emplace();
            plan.bodyLines->append(line);
            while (reader.next(line))
                plan.bodyLines->append(line);
        }
    }
    refuseNonTextFile(reader);

    plan.fileHead = fileHeadOf(plan.block, plan.startedWithByteOrderMark, plan.writesLf);
    plan.changesFile = !sameBytes(bytes, {plan.fileHead, plan.body});
    return plan;
}

}  // namespace quill
