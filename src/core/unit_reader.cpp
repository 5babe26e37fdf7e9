#include "unit_reader.h"

#include "block_format.h"
#include "editing_state.h"
#include "head_form.h"
#include "platform.h"
#include "quill_error.h"
#include "text_file.h"
#include "unit_encoding.h"
#include "unit_kind.h"
#include "unit_lock.h"
#include "unit_scan.h"

#include <memory>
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
    KeptSnapshot file;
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

// Reads the block of a unit out of its text, the whole of it.
UnitRead readUnitFrom(std::string_view text, const std::string &path)
{
    UnitRead read;
    LineReader reader(text);
    // Room for a change log as long as the text, asked for once: grown step by step, a long one
    // would be copied into fresh pages at every step, and a fresh page costs a fault. Pages
    // never written cost no memory.
    read.changeLog.reserve(reader.sizeHint());
    // The block's lines are kept as read, so that a save writes back what it did not rebuild
    // byte for byte. The body is not kept: the save takes it from the snapshot.
    const UnitStart start = scanUnitStart(reader, [&](std::string_view line, long lineNumber) {
        if (lineNumber <= copyrightLineNumber)
            read.head.append(std::string(line));
        else
            read.changeLog.append(line);
    });
    // The rest is read and dropped all the same, so that a binary file is refused before
    // anything of it reaches the editing state.
    reader.skipToEnd();
    refuseNonTextFile(reader);
    read.block = start.block;
    // So is a file that is no Pascal source, before it is given a block.
    read.foreignHead = foreignHeadLineOf(start.head);
    const bool startsWithUnitLine = start.bodyStart && start.blockLines == 0;
    if (startsWithUnitLine || read.foreignHead)
        refuseUnlessPascalSource(text, true, path);

    if (startsWithUnitLine) {
        // The default block's lines after its head are the change log, so that the first
        // entry has a line to go below. Its fields are the team's, once the encoding is known.
        takeDefaultBlock(read, copyrightLineNumber, {});
    } else if (read.foreignHead) {
        // Nothing is taken from someone else's head: the state holds the block adopt would put
        // in front of it, so that what the user types goes into that block.
        takeDefaultBlock(read, copyrightLineNumber, {});
    } else if (start.blockLines > 0) {
        read.project = projectNameFrom(start.head.line3);
        auto [year, company] = yearAndCompanyFrom(start.head.line5);
        read.year = std::move(year);
        read.company = std::move(company);
    }
    return read;
}

// The snapshot of a unit up to this size is kept for the save after the open, which then needs
// no read of its own; a larger one is dropped, so that a window showing a unit of hundreds of
// megabytes does not hold its bytes the whole time the user edits it.
constexpr std::size_t keptForSaveBytes = 256 * 1024 * 1024;

// One read of the file, by the rules every reader of a unit uses (UnitText, UnitStart).
UnitRead readUnitFile(const UnitLock &lock, const std::string &path,
                      std::string_view codePageSetting)
{
    // Read through the lock's open file; a file put in the path's place since is read as the
    // path now names it.
    std::unique_ptr<FileSnapshot> file = lock.readLockedFile();
    if (!file)
        file = std::make_unique<FileSnapshot>(path);
    UnitText unit(file->bytes(), codePageSetting);
    UnitRead read = readUnitFrom(unit.text(), path);
    read.target = file->resolvedPath();
    read.encoding = unit.encoding();
    if (file->bytes().size() <= keptForSaveBytes) {
        file->keepDecidedEncoding(unit.encoding(), codePageSetting);
        read.file = KeptSnapshot(std::move(file));
    }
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
    UnitRead read = readUnitFile(lock, path, state.codePageSetting);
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
    state.openedFile = std::move(read.file);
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
