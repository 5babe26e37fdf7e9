#include "unit_reader.h"

#include "block_format.h"
#include "editing_state.h"
#include "head_form.h"
#include "quill_error.h"
#include "text_file.h"
#include "unit_lock.h"

#include <algorithm>
#include <limits>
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
};

// The block a unit without one of the tool's own gets, with the project and year it starts
// with. The head holds its first `headLines` lines, the change log the rest.
void takeDefaultBlock(UnitRead &read, std::size_t headLines)
{
    read.project = std::string(defaultProjectName);
    read.year = currentYearText();
    read.head.clear();
    read.changeLog.clear();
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
std::optional<UnitRead> readUnitFrom(std::string_view bytes, bool whole)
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

    if (unitLine == 1) {
        // The whole default block stands in the head; the change log stays empty.
        takeDefaultBlock(read, std::numeric_limits<std::size_t>::max());
    } else if ((read.foreignHead = foreignHeadLineOf(head))) {
        // Nothing is taken from someone else's head: the state holds the block adopt would put
        // in front of it, so that what the user types goes into that block.
        takeDefaultBlock(read, copyrightLineNumber);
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

UnitRead readUnitFile(const std::string &path)
{
    {
        FileStart start(path, keptUnitStart);
        std::optional<UnitRead> read = readUnitFrom(start.bytes(), start.whole());
        if (read && !start.restHoldsNulOrCtrlZ()) {
            read->target = start.resolvedPath();
            return std::move(*read);
        }
    }
    const FileSnapshot file(path);
    UnitRead read = std::move(*readUnitFrom(file.bytes(), true));
    read.target = file.resolvedPath();
    return read;
}

}  // namespace

void openUnit(EditingState &state, const std::string &path)
{
    // Never a unit that another save is writing in place; one that a stopped save left
    // halfway is told of, and left for a save to put back.
    const UnitLock lock(path, Links::follow, UnitLock::Purpose::open);
    UnitRead read = readUnitFile(path);

    state.unitPath = path;
    state.head = std::move(read.head);
    state.changeLog = std::move(read.changeLog);
    state.showsSavedUnit = false;
    state.blockOnDisk = read.block;
    state.unitTarget = std::move(read.target);
    state.foreignHead = std::move(read.foreignHead);
    if (read.project)
        state.project = std::move(*read.project);
    if (read.year)
        state.year = std::move(*read.year);
    if (read.company)
        state.company = std::move(*read.company);
    state.notices.clear();
    state.interruptedSave = lock.interruptedSave();
    if (state.interruptedSave)
        state.notices.push_back(state.interruptedSave->text);
}

std::optional<InterruptedSave> findInterruptedSave(const std::string &path)
{
    const UnitLock lock(path, Links::follow, UnitLock::Purpose::open);
    return lock.interruptedSave();
}

std::optional<std::string> putBackInterruptedSave(const std::string &path)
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
