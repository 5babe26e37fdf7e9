#include "unit_writer.h"

#include "block_format.h"
#include "code_guard.h"
#include "company_setting.h"
#include "editing_state.h"
#include "file_errors.h"
#include "head_form.h"
#include "large_buffer.h"
#include "quill_error.h"
#include "text_file.h"
#include "unit_lock.h"
#include "unit_reader.h"

#include <algorithm>
#include <optional>

namespace quill {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// A field pasted with a line break is saved as the one line the field shows.
void takeFieldsAsOneLine(EditingState &state)
{
    for (std::string *field : {&state.project, &state.year, &state.company})
        *field = asOneLine(*field);
}

// The rebuilt head in front of the change log. The head's lines are replaced first, so that a
// head too short for them fails before anything else happens.
LineBuffer rebuiltBlock(EditingState &state, std::size_t fileSize)
{
    state.head.replace(2, projectLine(state.project));
    state.head.replace(4, copyrightLine(state.year, state.company));

    LineBuffer saved;
    saved.reserve(savedUnitRoom(fileSize));
    saved.assign(state.head);
    saved.appendLinesOf(state.changeLog.text());
    return saved;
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
Refusal nestedCommentsRefusal(const CodeChange &change, const std::string &where)
{
    const std::string nested =
        change.nestedOpenLine == 0
            ? "Free Pascal nests { } and (* *) comments: take the { or (* that opens one inside"
              " another out of its comment"
            : "Free Pascal nests { } and (* *) comments, and the { or (* on line "
                  + std::to_string(change.nestedOpenLine)
                  + (change.nestedOpenInSavedText ? " of the saved unit" : " of the unit")
                  + " opens one inside another: take it out of its comment";
    const bool inBlock =
        change.nestedOpenLine != 0 ? change.nestedOpenInSavedText : change.inSavedText;
    const std::string wayOut = inBlock ? "make every line of the block a // comment."
                                       : "give the unit a Copyright/ID block of five comment"
                                         " lines first.";
    return Refusal(RefusalKind::nestedComments,
                   (change.inSavedText ? "Saving would turn line " + where
                                             + " of the Copyright/ID block into code"
                                       : "Saving would change the code on line " + where)
                       + " as Free Pascal reads it: nothing was written. " + nested + ", or "
                       + wayOut,
                   change.line);
}

// Nothing is written that would change the code a compiler sees: the message names the first
// line where it would change and what the user can do about it. `blockBefore` is the part of
// the file that the save writes anew, where a read drops a Ctrl-Z or a lone CR.
void refuseCodeChange(std::string_view blockBefore, const std::optional<CodeChange> &change)
{
    if (!change)
        return;
    // A NUL byte in the quoted line (it can stand behind an end-of-file Ctrl-Z) would end the
    // message's text there, advice and all: the line is quoted up to it.
    const std::string quoted = change->lineText.substr(0, change->lineText.find('\0'));
    const std::string where = std::to_string(change->line) + " (" + quoted + ")";
    if (holdsCtrlZOrLoneCr(blockBefore)) {
        throw Refusal(RefusalKind::droppedBytes,
                      "Saving would change the code on line " + where
                          + ": nothing was written. The unit holds a Ctrl-Z byte or a"
                            " lone carriage return, which a save drops; remove it first.",
                      change->line);
    }
    if (change->cause == ChangeCause::stringLineEnds) {
        throw Refusal(RefusalKind::stringLineEnds,
                      "Saving would change the line ends inside the multi-line string on line "
                          + where
                          + ": nothing was written. They are part of the string, and a save"
                            " writes the unit's line ends anew; give the whole unit one kind of"
                            " line end first.",
                      change->line);
    }
    if (change->cause == ChangeCause::nestedComments)
        throw nestedCommentsRefusal(*change, where);
    if (change->inSavedText) {
        throw Refusal(RefusalKind::blockIntoCode,
                      "Saving would turn line " + where
                          + " of the Copyright/ID block into code: nothing was written."
                            " Make every line of the block a // comment.",
                      change->line);
    }
    throw Refusal(RefusalKind::codeChange,
                  "Saving would change the code on line " + where
                      + ": nothing was written. Give the unit a Copyright/ID block of"
                        " five comment lines first.",
                  change->line);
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
    throw Refusal(RefusalKind::ctrlZInBlock,
                  "Saving would put a Ctrl-Z byte on line " + std::to_string(line)
                      + ", where the next read would end the unit: nothing was written."
                        " Remove it first.",
                  line);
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

}  // namespace

void refuseChangedBlock(const EditingState &state)
{
    throw Refusal(RefusalKind::blockChangedElsewhere,
                  "The Copyright/ID block of " + state.unitPath
                      + " was changed by another program since it was opened. Open it again.");
}

void saveUnit(EditingState &state, const std::string &settingsPath)
{
    saveUnitFile(state);
    saveCompany(state, settingsPath);
}

namespace {

enum class WriteWhen { always, changed };

bool sameBytes(std::string_view bytes, std::initializer_list<std::string_view> parts)
{
    for (const std::string_view part : parts) {
        if (!bytes.starts_with(part))
            return false;
        bytes.remove_prefix(part.size());
    }
    return bytes.empty();
}

// The save: true when the saved bytes differ from the file's.
bool saveUnit(EditingState &state, std::string *preview, WriteWhen when)
{
    takeBackChangeLog(state);
    takeFieldsAsOneLine(state);

    // The file the open settled on, never a link that took its place since; a save with no
    // successful open before it settles the file now.
    const bool settled = !state.unitTarget.empty();
    const std::string &unitPath = settled ? state.unitTarget : state.unitPath;
    const Links links = settled ? Links::refuse : Links::follow;
    // Held from the read to the write: another save of the unit waits for this one to end.
    const UnitLock lock(unitPath, links,
                        preview ? UnitLock::Purpose::open : UnitLock::Purpose::save);
    state.notices.clear();
    if (lock.notice())
        state.notices.push_back(*lock.notice());
    const FileSnapshot before(unitPath, links);
    if (!lock.isOn(before.status()))
        throwChangedMeanwhile(unitPath);
    const std::string &target = settled ? state.unitTarget : before.resolvedPath();
    const bool writesLf = endsLinesWithLfAlone(before.bytes());

    LineReader reader(before.bytes());
    const bool startedWithByteOrderMark = reader.startedWithByteOrderMark();
    std::optional<LineBuffer> rebuilt;
    std::optional<std::size_t> bodyStart;
    std::size_t blockSize = 0;
    BlockFingerprint blockOnDisk;
    UnitHead head;
    bool headSettled = false;
    std::string line;
    for (long lineNumber = 1;; ++lineNumber) {
        const std::size_t lineStart = reader.offset();
        if (!reader.next(line))
            break;
        if (!headSettled)
            headSettled = !head.take(line);
        if (!rebuilt)
            rebuilt = rebuiltBlock(state, reader.sizeHint());
        if (isUnitLineAt(line, lineNumber)) {
            bodyStart = lineStart;
            break;
        }
        blockOnDisk.add(line);
    }
    if (rebuilt)
        blockSize = rebuilt->text().size();
    // The body goes to the file byte for byte as it stands: it is the unit's own text, never
    // the tool's. The editor shows it as a read gives its lines; where those differ from the
    // bytes (a lone CR, a Ctrl-Z, another line end) they are read one by one.
    const std::string_view body =
        bodyStart ? before.bytes().substr(*bodyStart) : std::string_view();
    const bool showsBodyAsItStands = bodyStart && readsAsItStands(body, writesLf);
    if (bodyStart && !showsBodyAsItStands) {
        rebuilt->append(line);
        while (reader.next(line))
            rebuilt->append(line);
    }
    refuseNonTextFile(reader);
    if (const std::optional<ForeignHeadLine> foreign = foreignHeadLineOf(head))
        refuseForeignHead(state.unitPath, *foreign);
    if (blockOnDisk != state.blockOnDisk)
        refuseChangedBlock(state);

    // An empty file has no line to rebuild the block in front of: it gets the editor's text.
    LineBuffer &saved = rebuilt ? *rebuilt : state.changeLog;
    const std::string_view madeAnew =
        std::string_view(saved.text()).substr(0, rebuilt ? blockSize : std::string::npos);
    refuseCtrlZInBlock(madeAnew);

    // What goes to the file: the block made anew, as it stands or behind the byte-order mark
    // the file started with and in the file's own line ends, then the body.
    std::string changedHead;
    std::string_view fileHead = madeAnew;
    if (startedWithByteOrderMark || writesLf) {
        reserveLarge(changedHead, byteOrderMark.size() + madeAnew.size());
        if (startedWithByteOrderMark)
            changedHead = byteOrderMark;
        if (writesLf)
            appendWithLfLineEnds(changedHead, madeAnew);
        else
            changedHead.append(madeAnew);
        fileHead = changedHead;
    }
    refuseCodeChange(before.bytes().substr(0, bodyStart.value_or(std::string::npos)),
                     bodyStart ? findCodeChange(before.bytes(), fileHead, *bodyStart, "")
                               : findCodeChange(before.bytes(), fileHead));

    const bool changed = !sameBytes(before.bytes(), {fileHead, body});
    if (preview) {
        preview->assign(fileHead).append(body);
    } else if (changed || when == WriteWhen::always) {
        replaceFileContents(target, {fileHead, body}, &before);
        state.blockOnDisk = blockFingerprintOf(fileHead);
    }

    // The saved unit as the editor shows it afterwards, every line ended by CR LF as a read of
    // it gives them.
    if (showsBodyAsItStands) {
        if (writesLf) {
            saved.appendLinesOf(body);
        } else {
            saved.appendLineBrokenText(body);
            if (!body.ends_with('\n'))
                saved.appendLineBrokenText("\r\n");
        }
    }
    if (rebuilt)
        state.changeLog = std::move(*rebuilt);
    // The editor shows the saved unit as a read finds it: a mark that only now starts the file
    // (it stood behind a dropped CR) is no longer part of its first line.
    if (!startedWithByteOrderMark && state.changeLog.text().starts_with(byteOrderMark))
        state.changeLog.setText(state.changeLog.text().substr(byteOrderMark.size()));
    state.showsSavedUnit = true;
    state.savedBodyHash = savedBodyHashOf(state.changeLog);
    return changed;
}

}  // namespace

void saveUnitFile(EditingState &state, std::string *preview)
{
    saveUnit(state, preview, WriteWhen::always);
}

bool saveUnitFileIfChanged(EditingState &state)
{
    return saveUnit(state, nullptr, WriteWhen::changed);
}

}  // namespace quill
