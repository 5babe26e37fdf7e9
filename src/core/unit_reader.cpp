#include "unit_reader.h"

#include "block_format.h"
#include "editing_state.h"
#include "quill_error.h"
#include "text_file.h"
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
};

// Reads the block of a unit out of `bytes`. When they are only the start of the file (not
// `whole`), the read must find the unit line on a line that ends inside them, and stands only
// if the rest of the file holds no NUL and no Ctrl-Z; without the unit line there is no
// telling, and the answer is no value.
std::optional<UnitRead> readUnitFrom(std::string_view bytes, bool whole)
{
    UnitRead read;
    LineReader reader(bytes);
    read.changeLog.reserve(savedUnitRoom(reader.sizeHint()));
    BraceConverter braces;
    std::string line;
    long lineNumber = 0;
    long unitLine = 0;
    const auto lineEndsInside = [&] {
        return bytes.find('\n', reader.offset()) != std::string_view::npos;
    };

    // The body is not kept: the save reads it again from the file.
    for (;;) {
        if (!whole && !lineEndsInside())
            return std::nullopt;
        if (!reader.next(line))
            break;
        ++lineNumber;
        if (isUnitLineAt(line, lineNumber))
            unitLine = lineNumber;
        if (unitLine != 0) {
            if (unitLine == 1) {
                read.project = "Project Name";
                read.year = currentYearText();
                for (auto &headLine : defaultBlock(*read.project, *read.year))
                    read.head.append(std::move(headLine));
            }
            // The rest is read and dropped all the same, so a read failure there still shows.
            reader.skipToEnd();
            break;
        }

        read.block.add(line);
        const std::string converted = braces.convert(line);
        if (lineNumber == 3)
            read.project = projectNameFrom(converted);
        if (lineNumber == 5) {
            auto [year, company] = yearAndCompanyFrom(converted);
            read.year = std::move(year);
            read.company = std::move(company);
        }
        if (lineNumber < 6)
            read.head.append(converted);
        else
            read.changeLog.append(converted);
    }
    // A binary file is refused before anything of it reaches the editing state.
    refuseNonTextFile(reader);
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
    // halfway gets its old content back first.
    const UnitLock lock(path, Links::follow, UnitLock::Purpose::open);
    UnitRead read = readUnitFile(path);

    state.UnitFileName = path;
    state.HeaderLines = std::move(read.head);
    state.Memo1 = std::move(read.changeLog);
    state.memoHoldsSavedUnit = false;
    state.blockOnDisk = read.block;
    state.unitTarget = std::move(read.target);
    if (read.project)
        state.edtProj = std::move(*read.project);
    if (read.year)
        state.edtYear = std::move(*read.year);
    if (read.company)
        state.edtComp = std::move(*read.company);
    state.notices.clear();
    if (lock.notice())
        state.notices.push_back(*lock.notice());
}

void ReadUnit(EditingState &state)
{
    // The path is copied: openUnit replaces the name only once the read has succeeded.
    openUnit(state, std::string(state.UnitFileName));
}

std::size_t savedUnitRoom(std::size_t fileSize)
{
    return fileSize + fileSize / 16 + 4096;
}

namespace {

// Where Memo1's body starts: its first line that a read takes as the unit line.
std::size_t bodyStartOf(const LineBuffer &memo)
{
    return memo.offsetOfFirstLine(
        [](std::string_view line, long number) { return isUnitLineAt(line, number); });
}

std::size_t hashOfBodyAt(const LineBuffer &memo, std::size_t bodyStart)
{
    return std::hash<std::string_view>{}(std::string_view(memo.text()).substr(bodyStart));
}

}  // namespace

std::size_t memoBodyHashOf(const LineBuffer &memo)
{
    return hashOfBodyAt(memo, bodyStartOf(memo));
}

void takeBackChangeLog(EditingState &state)
{
    if (!state.memoHoldsSavedUnit)
        return;

    constexpr std::size_t headSize = 5;
    // Only the block is split into lines: the body may be millions of them.
    const std::size_t bodyStart = bodyStartOf(state.Memo1);
    const bool hasUnitLine = bodyStart < state.Memo1.text().size();
    LineBuffer block;
    block.setText(state.Memo1.text().substr(0, bodyStart));
    const std::vector<std::string> lines = block.splitLines();
    const std::size_t blockSize = lines.size();
    // The save writes the body as the file holds it: a change to the body in the editor, or a
    // line of the block that now names a unit and so starts the body early, would be lost.
    if (hashOfBodyAt(state.Memo1, bodyStart) != state.memoBodyHash) {
        throw QuillError("The unit's text was changed in the editor from line "
                         + std::to_string(blockSize + 1)
                         + " on, where its body starts; the body is saved as it stands in the"
                           " file, so nothing was written. Undo that change, or open the unit"
                           " again.");
    }

    state.HeaderLines.clear();
    state.Memo1.clear();
    // A saved text that starts with its unit line has no block, and gets the default one as a
    // read would give it, built from the fields as they stand.
    if (blockSize == 0 && hasUnitLine) {
        for (auto &headLine : defaultBlock(state.edtProj, state.edtYear))
            state.HeaderLines.append(std::move(headLine));
    }
    for (std::size_t index = 0; index < blockSize; ++index) {
        if (index < headSize)
            state.HeaderLines.append(lines[index]);
        else
            state.Memo1.append(lines[index]);
    }
    state.memoHoldsSavedUnit = false;
}

}  // namespace quill
