#include "unit_writer.h"

#include "block_format.h"
#include "company_setting.h"
#include "editing_state.h"
#include "quill_error.h"
#include "text_file.h"
#include "unit_reader.h"

#include <optional>

namespace quill {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// A field pasted with a line break is saved as the one line the field shows.
void takeFieldsAsOneLine(EditingState &state)
{
    for (std::string *field : {&state.edtProj, &state.edtYear, &state.edtComp})
        *field = asOneLine(*field);
}

// The rebuilt head in front of the change log. The head's lines are replaced first, so that a
// head too short for them fails before anything else happens.
LineBuffer rebuiltBlock(EditingState &state, std::size_t fileSize)
{
    state.HeaderLines.replace(2, projectLine(state.edtProj));
    state.HeaderLines.replace(4, copyrightLine(state.edtYear, state.edtComp));

    LineBuffer saved;
    saved.reserve(savedUnitRoom(fileSize));
    saved.assign(state.HeaderLines);
    saved.appendLinesOf(state.Memo1.text());
    return saved;
}

[[noreturn]] void refuseChangedBlock(const EditingState &state)
{
    throw QuillError("The Copyright/ID block of " + state.UnitFileName
                     + " was changed by another program since it was opened. Open it again.");
}

// The block of the file as a read of it finds it now.
BlockFingerprint blockFingerprintOf(const std::string &path)
{
    LineReader reader(path);
    BlockFingerprint block;
    long lineNumber = 0;
    for (std::string line; reader.next(line);) {
        if (isUnitLineAt(line, ++lineNumber))
            break;
        block.add(line);
    }
    return block;
}

}  // namespace

void SaveUnit(EditingState &state, const std::string &settingsPath)
{
    saveUnitFile(state);
    state.statusText = "Saving your Copyright/ID block comment";
    SaveCompany(state, settingsPath);
}

void saveUnitFile(EditingState &state, std::string *preview)
{
    takeBackChangeLog(state);
    takeFieldsAsOneLine(state);

    bool startedWithByteOrderMark = false;
    std::optional<LineBuffer> rebuilt;
    {
        LineReader reader(state.UnitFileName);
        startedWithByteOrderMark = reader.startedWithByteOrderMark();
        BlockFingerprint blockOnDisk;
        bool bodyReached = false;
        long lineNumber = 0;
        for (std::string line; reader.next(line);) {
            if (!rebuilt)
                rebuilt = rebuiltBlock(state, reader.sizeHint());
            bodyReached = bodyReached || isUnitLineAt(line, ++lineNumber);
            if (bodyReached)
                rebuilt->append(line);
            else
                blockOnDisk.add(line);
        }
        refuseBinaryFile(reader);
        if (blockOnDisk != state.blockOnDisk)
            refuseChangedBlock(state);
    }

    // An empty file has no line to rebuild the block in front of: it gets the editor's text.
    const LineBuffer &saved = rebuilt ? *rebuilt : state.Memo1;
    const std::string_view mark = startedWithByteOrderMark ? byteOrderMark : std::string_view();
    if (preview) {
        preview->assign(mark);
        preview->append(saved.text());
    } else {
        replaceFileContents(state.UnitFileName, {mark, saved.text()});
        state.blockOnDisk = blockFingerprintOf(state.UnitFileName);
    }
    if (rebuilt)
        state.Memo1 = std::move(*rebuilt);
    // The editor shows the saved unit as a read finds it: a mark that only now starts the file
    // (it stood behind a dropped CR) is no longer part of its first line.
    if (!startedWithByteOrderMark && state.Memo1.text().starts_with(byteOrderMark))
        state.Memo1.setText(state.Memo1.text().substr(byteOrderMark.size()));
    state.memoHoldsSavedUnit = true;
}

}  // namespace quill
