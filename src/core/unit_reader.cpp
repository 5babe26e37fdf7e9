#include "unit_reader.h"

#include "block_format.h"
#include "editing_state.h"
#include "head_form.h"
#include "quill_error.h"
#include "text_file.h"
#include "unit_encoding.h"
#include "unit_kind.h"
#include "unit_lock.h"

#include <algorithm>
#include <optional>

namespace quill {

namespace {

// What one read of a unit file found; nothing of it reaches the editing state unless the whole
// read succeeds.
struct UnitRead {
    StringList head;
    LineBuffer changeLog;
    std::optional<std::string> project;
    std::optional<std::string> year;
    std::optional<std::string> company;
    BlockFingerprint block;
    std::string target;
    std::optional<ForeignHeadLine> foreignHead;
    UnitEncoding encoding;
    // The unit has no block of the tool's own and was given the default block.
    bool defaultBlock = false;
};

// The block a unit without one of the tool's own gets, with the project and year it starts
// with. The head holds its first `headLines` lines, the change log the rest.
void takeDefaultBlock(UnitRead &read, std::size_t headLines, const NewBlockFields &newBlock)
{
    read.project = asOneLine(newBlock.project.value_or(std::string(defaultProjectName)));
    read.year = currentYearText();
    if (newBlock.company)
        read.company = asOneLine(*newBlock.company);
    read.head.clear();
    read.changeLog.clear();
    read.defaultBlock = true;
    std::size_t index = 0;
    for (auto &line : defaultBlock(*read.project, *read.year)) {
        if (index++ < headLines)
            read.head.append(std::move(line));
        else
            read.changeLog.append(line);
    }
}

// Reads the block of a unit out of `bytes`. When they are only the start of the file (not
// `whole`), the read must find the unit line on a line that ends inside them, and stands only
// if the rest of the file holds no NUL and no Ctrl-Z; without the unit line there is no
// telling, and the answer is no value.
std::optional<UnitRead> readUnitFrom(std::string_view bytes, bool whole, const std::string &path)
{
    UnitRead read;
    LineReader reader(bytes);
    // Room for a change log as long as the bytes read, asked for once: grown step by step, a
    // long one would be copied into fresh pages at every step, and a fresh page costs a fault.
    // Pages never written cost no memory.
    read.changeLog.reserve(reader.sizeHint());
    UnitHead head;
    bool headSettled = false;
    std::string line;
    long lineNumber = 0;
    long unitLine = 0;
    const auto lineEndsInside = [&] {
        return bytes.find('\n', reader.offset()) != std::string_view::npos;
    };

    // The block's lines are kept as read, so that a save writes back what it did not rebuild
    // byte for byte. The body is not kept: the save reads it again from the file.
    for (;;) {
        if (!whole && !lineEndsInside())
            return std::nullopt;
        if (!reader.next(line))
            break;
        ++lineNumber;
        if (!headSettled)
            headSettled = !head.take(line);
        if (isUnitLineAt(line, lineNumber)) {
            unitLine = lineNumber;
            // The rest is read and dropped all the same, so a read failure there still shows.
            reader.skipToEnd();
            break;
        }
        read.block.add(line);
        if (lineNumber <= copyrightLineNumber)
            read.head.append(line);
        else
            read.changeLog.append(line);
    }
    // A binary file is refused before anything of it reaches the editing state.
    refuseNonTextFile(reader);
    // So is a file that is no Pascal source, before it is given a block.
    read.foreignHead = foreignHeadLineOf(head);
    if ((unitLine == 1 || read.foreignHead) && !refuseUnlessPascalSource(bytes, whole, path))
        return std::nullopt;

    if (unitLine == 1) {
        // The default block's lines after its head are the change log, so that the first
        // entry has a line to go below. Its fields are the team's, once the encoding is known.
        takeDefaultBlock(read, copyrightLineNumber, {});
    } else if (read.foreignHead) {
        // Nothing is taken from someone else's head: the state holds the block adopt would put
        // in front of it, so that what the user types goes into that block.
        takeDefaultBlock(read, copyrightLineNumber, {});
    } else if (lineNumber > 0) {
        read.project = projectNameFrom(head.line3);
        auto [year, company] = yearAndCompanyFrom(head.line5);
        read.year = std::move(year);
        read.company = std::move(company);
    }
    return read;
}

// The start of the unit is enough unless its block is very long or the unit is no plain text:
// then it is read whole.
constexpr std::size_t keptUnitStart = 8 * 1024 * 1024;

// A UTF-16 unit is read whole and into UTF-8: the reader, the fields and the code guard see
// its text, and a save writes it back in its own form.
UnitRead readUtf16UnitFile(const std::string &path, EncodingForm form)
{
    const FileSnapshot file(path);
    const std::string text = utf8TextOfUtf16Unit(file.bytes(), form);
    UnitRead read = std::move(*readUnitFrom(text, true, path));
    read.target = file.resolvedPath();
    read.encoding.form = form;
    return read;
}

UnitRead readUnitFile(const std::string &path, std::string_view codePageSetting)
{
    {
        FileStart start(path, keptUnitStart);
        const std::optional<EncodingForm> mark = byteOrderMarkOf(start.bytes());
        if (mark == EncodingForm::utf16le || mark == EncodingForm::utf16be)
            return readUtf16UnitFile(path, *mark);
        std::optional<UnitRead> read = readUnitFrom(start.bytes(), start.whole(), path);
        EncodingEvidence evidence;
        evidence.add(start.bytes());
        if (read && !start.restHoldsNulOrCtrlZ(&evidence)) {
            read->target = start.resolvedPath();
            read->encoding = decideUnitEncoding(start.bytes(), evidence, codePageSetting);
            return std::move(*read);
        }
    }
    const FileSnapshot file(path);
    UnitRead read = std::move(*readUnitFrom(file.bytes(), true, path));
    read.target = file.resolvedPath();
    EncodingEvidence evidence;
    evidence.add(file.bytes());
    read.encoding = decideUnitEncoding(file.bytes(), evidence, codePageSetting);
    return read;
}

}  // namespace

void openUnit(EditingState &state, const std::string &path)
{
    openUnit(state, path, NewBlockFields{});
}

void openUnit(EditingState &state, const std::string &path, const NewBlockFields &newBlock)
{
    // Never a unit that another save is writing in place; one that a stopped save left
    // halfway is told of, and left for a save to put back.
    const UnitLock lock(path, Links::follow, UnitLock::Purpose::open);
    UnitRead read = readUnitFile(path, state.codePageSetting);
    if (read.defaultBlock && (newBlock.project || newBlock.company)) {
        // The team's fields are text: they go into the block in the unit's own encoding.
        NewBlockFields encoded;
        const auto inUnit = [&](const std::optional<std::string> &field, long line) {
            if (!field || !newBlock.encoder)
                return field;
            return std::optional(newBlock.encoder->encode(*field, read.encoding, line));
        };
        encoded.project = inUnit(newBlock.project, projectLineNumber);
        encoded.company = inUnit(newBlock.company, copyrightLineNumber);
        takeDefaultBlock(read, copyrightLineNumber, encoded);
    }

    state.unitPath = path;
    state.head = std::move(read.head);
    state.changeLog = std::move(read.changeLog);
    state.blockOnDisk = read.block;
    state.unitTarget = std::move(read.target);
    state.foreignHead = std::move(read.foreignHead);
    state.encoding = std::move(read.encoding);
    if (read.project)
        state.project = std::move(*read.project);
    if (read.year)
        state.year = std::move(*read.year);
    if (read.company)
        state.company = std::move(*read.company);
    state.notices.clear();
    state.interruptedSave = lock.interruptedSave();
    if (state.interruptedSave)
        state.notices.push_back(state.interruptedSave->message);
}

std::optional<InterruptedSave> findInterruptedSave(const std::string &path)
{
    const UnitLock lock(path, Links::follow, UnitLock::Purpose::open);
    return lock.interruptedSave();
}

std::optional<Message> putBackInterruptedSave(const std::string &path)
{
    const UnitLock lock(path, Links::follow, UnitLock::Purpose::save);
    return lock.notice();
}

void readUnit(EditingState &state)
{
    // The path is copied: openUnit replaces the name only once the read has succeeded.
    openUnit(state, std::string(state.unitPath));
}

}  // namespace quill
