#include "save_checks.h"

#include "code_guard.h"
#include "editing_state.h"
#include "block_format.h"
#include "head_form.h"
#include "plain_comments.h"
#include "quill_error.h"
#include "save_plan.h"
#include "unit_kind.h"

#include <algorithm>
#include <optional>
#include <string>

namespace quill {

namespace {

bool holdsCtrlZOrLoneCr(std::string_view bytes)
{
    if (bytes.find('\x1A') != std::string_view::npos)
        return true;
    for (auto cr = bytes.find('\r'); cr != std::string_view::npos; cr = bytes.find('\r', cr + 1)) {
        if (cr + 1 == bytes.size() || bytes[cr + 1] != '\n')
            return true;
    }
    return false;
}

// The code would change only as Free Pascal reads it, where comments nest: the message names
// the comment opened inside another, and the way out lies where it was opened, in the new
// block or in the unit as it stands.
Refusal nestedCommentsRefusal(const CodeChange &change, FailureFields fields)
{
    fields.inBlock = change.inSavedText;
    fields.nestedLine = change.nestedOpenLine;
    fields.nestedInBlock = change.nestedOpenInSavedText;
    const bool inBlock =
        change.nestedOpenLine != 0 ? change.nestedOpenInSavedText : change.inSavedText;
    fields.wayOut = inBlock ? WayOut::blockLinesComments : WayOut::blockInFront;
    return Refusal(RefusalKind::nestedComments, std::move(fields));
}

// Nothing is written that would change the code a compiler sees: the message names the first
// line where it would change and what the user can do about it. `blockBefore` is the part of
// the file that the save writes anew, where a read drops a Ctrl-Z or a lone CR.
void refuseCodeChange(std::string_view blockBefore, const std::optional<CodeChange> &change)
{
    if (!change)
        return;
    FailureFields fields;
    fields.line = change->line;
    // A NUL byte in the quoted line (it can stand behind an end-of-file Ctrl-Z) would end the
    // message's text there, advice and all: the line is quoted up to it.
    fields.quoted = change->lineText.substr(0, change->lineText.find('\0'));
    if (holdsCtrlZOrLoneCr(blockBefore))
        throw Refusal(RefusalKind::droppedBytes, std::move(fields));
    if (change->cause == ChangeCause::stringLineEnds)
        throw Refusal(RefusalKind::stringLineEnds, std::move(fields));
    if (change->cause == ChangeCause::nestedComments)
        throw nestedCommentsRefusal(*change, std::move(fields));
    if (change->inSavedText)
        throw Refusal(RefusalKind::blockIntoCode, std::move(fields));
    throw Refusal(RefusalKind::codeChange, std::move(fields));
}

// A Ctrl-Z at the start of a line ends the input for every later read, and inside a line it
// drops the rest of the line: one typed or pasted into the block is refused, before a second
// save could cut the unit there. A read never hands one out itself.
void refuseCtrlZInBlock(std::string_view block)
{
    const auto ctrlZ = block.find('\x1A');
    if (ctrlZ == std::string_view::npos)
        return;
    const long line = long(std::count(block.begin(), block.begin() + long(ctrlZ), '\n')) + 1;
    FailureFields fields;
    fields.line = line;
    throw Refusal(RefusalKind::ctrlZInBlock, fields);
}

// Free Pascal ends a unit at a Ctrl-Z, and a read ends the line there (or the whole unit, at the
// start of a line): a save would drop the byte and what the read skipped behind it.
void refuseCtrlZOnDisk(std::string_view blockOnDisk)
{
    const auto ctrlZ = blockOnDisk.find('\x1A');
    if (ctrlZ == std::string_view::npos)
        return;
    const long line = compilerLineCount(blockOnDisk.substr(0, ctrlZ + 1));
    FailureFields fields;
    fields.line = line;
    throw Refusal(RefusalKind::ctrlZOnDisk, fields);
}

// The first wall, the one that needs no reading of the code at all: every line from the first
// up to the last one the save writes is a // comment or blank, in the unit on disk and in what
// is written. The lines below it are the same bytes on both sides (line ends aside, which the
// code comparison looks after), and they start at the top level in both, so every compiler
// reads them alike. The head's project and copyright lines are written by every save.
void refuseWritingBelowOtherLines(const std::string &path, std::string_view blockOnDisk,
                                  std::string_view newBlock)
{
    const long onDisk = compilerLineCount(blockOnDisk);
    const long written = compilerLineCount(newBlock);
    long kept = sameLastLines(blockOnDisk, newBlock);
    kept = std::min({kept, std::max(0L, onDisk - copyrightLineNumber),
                     std::max(0L, written - copyrightLineNumber)});

    std::string_view text;
    if (const long line = firstLineNotPlainComment(blockOnDisk, onDisk - kept, &text)) {
        FailureFields fields;
        fields.line = line;
        fields.path = path;
        fields.quoted = quotedLine(text);
        throw Refusal(RefusalKind::notPlainComments, fields);
    }
    refuseNewLinesNotPlain(newBlock, written - kept);
}

}  // namespace

void refuseNewLinesNotPlain(std::string_view newBlock, long lineCount)
{
    std::string_view text;
    if (const long line = firstLineNotPlainComment(newBlock, lineCount, &text)) {
        FailureFields fields;
        fields.line = line;
        fields.quoted = quotedLine(text);
        throw Refusal(RefusalKind::blockLineNotPlain, fields);
    }
}

std::string copyrightLineToWrite(std::string_view year, std::string_view company)
{
    std::string line = copyrightLine(year, company);
    if (!isToolsCopyrightLine(line)) {
        FailureFields fields;
        fields.line = copyrightLineNumber;
        fields.quoted = quotedLine(line);
        throw Refusal(RefusalKind::copyrightLineNotReadBack, fields);
    }
    return line;
}

void refuseChangedBlock(const EditingState &state)
{
    FailureFields fields;
    fields.path = state.unitPath;
    throw Refusal(RefusalKind::blockChangedElsewhere, fields);
}

void checkSave(const EditingState &state, SavePlan &plan, std::string_view bytes)
{
    if (const std::optional<ForeignHeadLine> foreign = foreignHeadLineOf(plan.headOnDisk))
        refuseForeignHead(state.unitPath, *foreign);
    // A block goes in front of a unit's first line only when the file is a Pascal source.
    if (plan.headOnDisk.unitLine == 1)
        refuseUnlessPascalSource(bytes, true, state.unitPath);
    if (plan.blockOnDisk != state.blockOnDisk)
        refuseChangedBlock(state);
    refuseCtrlZInBlock(plan.block);
    const std::size_t bodyStart = plan.bodyStart.value_or(bytes.size());
    const std::string_view blockOnDisk = bytes.substr(0, bodyStart);
    refuseCtrlZOnDisk(blockOnDisk);
    // The code comparison comes first, so that a save that would change the code says where;
    // the wall then refuses what the comparison cannot vouch for.
    refuseCodeChange(blockOnDisk,
                     plan.bodyStart ? findCodeChangeInPlace(bytes, plan.fileHead(), bodyStart)
                                    : findCodeChange(bytes, plan.fileHead()));
    refuseWritingBelowOtherLines(state.unitPath, blockOnDisk, plan.fileHead());
}

}  // namespace quill
