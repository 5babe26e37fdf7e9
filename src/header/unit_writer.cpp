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
void rebuildEditor(EditingState &state)
{
    state.HeaderLines.replace(2, projectLine(state.edtProj));
    state.HeaderLines.replace(4, copyrightLine(state.edtYear, state.edtComp));

    const std::vector<std::string> changeLog = state.Memo1.splitLines();
    state.Memo1.assign(state.HeaderLines);
    for (const auto &line : changeLog)
        state.Memo1.append(line);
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
                rebuildEditor(state);
                rebuilt = true;
            }
            bodyReached = bodyReached || isUnitLine(line);
            if (bodyReached)
                state.Memo1.append(line);
        }
    }

    std::string bytes;
    if (startedWithByteOrderMark)
        bytes = byteOrderMark;
    bytes += state.Memo1.text();
    replaceFileContents(state.UnitFileName, bytes);
    state.memoHoldsSavedUnit = true;

    state.statusText = "Saving your Copyright/ID block comment";
    SaveCompany(state, settingsPath);
}

}  // namespace quill
