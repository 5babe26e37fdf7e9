#include "unit_reader.h"

#include "block_format.h"
#include "editing_state.h"
#include "text_file.h"

#include <algorithm>

namespace quill {

void ReadUnit(EditingState &state)
{
    state.Memo1.clear();
    state.HeaderLines.clear();
    state.memoHoldsSavedUnit = false;
    state.unitTarget.clear();

    const FileSnapshot file(state.UnitFileName);
    LineReader reader(file.bytes());
    state.Memo1.reserve(savedUnitRoom(reader.sizeHint()));
    BraceConverter braces;
    std::string line;
    long lineNumber = 0;
    long unitLine = 0;

    // The body is not kept: the save reads it again from the file.
    while (reader.next(line)) {
        ++lineNumber;
        if (isUnitLine(line))
            unitLine = lineNumber;
        if (unitLine != 0) {
            if (unitLine == 1) {
                state.edtProj = "Project Name";
                state.edtYear = currentYearText();
                for (auto &headLine : defaultBlock(state.edtProj, state.edtYear))
                    state.HeaderLines.append(std::move(headLine));
            }
            // The rest is read and dropped all the same, so a read failure there still shows.
            reader.skipToEnd();
            break;
        }

        const std::string converted = braces.convert(line);
        if (lineNumber == 3)
            state.edtProj = projectNameFrom(converted);
        if (lineNumber == 5) {
            auto [year, company] = yearAndCompanyFrom(converted);
            state.edtYear = std::move(year);
            state.edtComp = std::move(company);
        }
        if (lineNumber < 6)
            state.HeaderLines.append(converted);
        else
            state.Memo1.append(converted);
    }

    if (!reader.looksLikeText()) {
        // Nothing of a binary file stays in the block, so no save can write it back.
        state.HeaderLines.clear();
        state.Memo1.clear();
        refuseNonTextFile(reader);
    }
    state.unitTarget = file.resolvedPath();
}

std::size_t savedUnitRoom(std::size_t fileSize)
{
    return fileSize + fileSize / 16 + 4096;
}

void takeBackChangeLog(EditingState &state)
{
    if (!state.memoHoldsSavedUnit)
        return;

    constexpr std::size_t headSize = 5;
    const std::vector<std::string> lines = state.Memo1.splitLines();
    const auto unitLine = std::find_if(lines.begin(), lines.end(),
                                       [](const std::string &line) { return isUnitLine(line); });
    const auto blockSize = std::size_t(unitLine - lines.begin());

    state.HeaderLines.clear();
    state.Memo1.clear();
    // A saved text that starts with its unit line has no block, and gets the default one as a
    // read would give it, built from the fields as they stand.
    if (blockSize == 0 && unitLine != lines.end()) {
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
