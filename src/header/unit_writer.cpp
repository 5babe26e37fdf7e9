#include "unit_writer.h"

#include "block_format.h"
#include "company_setting.h"
#include "editing_state.h"
#include "text_file.h"
#include "unit_reader.h"

namespace quill {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Puts the rebuilt head in front of the change log. The head's lines are replaced first, so
// that a head too short for them fails before the user's change log has left Memo1.
void rebuildEditor(EditingState &state, std::size_t fileSize)
{
    state.HeaderLines.replace(2, projectLine(state.edtProj));
    state.HeaderLines.replace(4, copyrightLine(state.edtYear, state.edtComp));

    // One copy of the change log's text instead of a string for each of its lines.
    const std::string changeLog = state.Memo1.text();
    state.Memo1.clear();
    state.Memo1.reserve(savedUnitRoom(fileSize));
    state.Memo1.assign(state.HeaderLines);
    state.Memo1.appendLinesOf(changeLog);
    state.memoHoldsSavedUnit = true;
}

}  // namespace

void SaveUnit(EditingState &state, const std::string &settingsPath)
{
    takeBackChangeLog(state);

    bool startedWithByteOrderMark = false;
    {
        LineReader reader(state.UnitFileName);
        startedWithByteOrderMark = reader.startedWithByteOrderMark();
        bool rebuilt = false;
        bool bodyReached = false;
        for (std::string line; reader.next(line);) {
            if (!rebuilt) {
                rebuildEditor(state, reader.sizeHint());
                rebuilt = true;
            }
            bodyReached = bodyReached || isUnitLine(line);
            if (bodyReached)
                state.Memo1.append(line);
        }
        refuseBinaryFile(reader);
    }

    // One mark at the start, whether the file on disk had it or the text begins with one (a
    // mark after a dropped CR), so that a second save does not put a second one in front.
    std::string_view text = state.Memo1.text();
    const bool textStartsWithMark = text.starts_with(byteOrderMark);
    if (textStartsWithMark)
        text.remove_prefix(byteOrderMark.size());
    const bool marked = startedWithByteOrderMark || textStartsWithMark;
    replaceFileContents(state.UnitFileName,
                        {marked ? byteOrderMark : std::string_view(), text});
    state.memoHoldsSavedUnit = true;

    state.statusText = "Saving your Copyright/ID block comment";
    SaveCompany(state, settingsPath);
}

}  // namespace quill
