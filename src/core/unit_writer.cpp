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
    saveUnitFile(state);
    state.statusText = "Saving your Copyright/ID block comment";
    SaveCompany(state, settingsPath);
}

void saveUnitFile(EditingState &state, std::string *preview)
{
    takeBackChangeLog(state);

    // The file the open settled on, never a link that took its place since; a save with no
    // successful open before it settles the file now.
    const bool settled = !state.unitTarget.empty();
    const FileSnapshot before(settled ? state.unitTarget : state.UnitFileName,
                              settled ? Links::refuse : Links::follow);
    const std::string &target = settled ? state.unitTarget : before.resolvedPath();

    bool startedWithByteOrderMark = false;
    {
        LineReader reader(before.bytes());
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
        refuseNonTextFile(reader);
    }

    const std::string_view mark = startedWithByteOrderMark ? byteOrderMark : std::string_view();
    if (preview) {
        preview->assign(mark);
        preview->append(state.Memo1.text());
    } else {
        replaceFileContents(target, {mark, state.Memo1.text()}, &before);
    }
    // The editor shows the saved unit as a read finds it: a mark that only now starts the file
    // (it stood behind a dropped CR) is no longer part of its first line.
    if (!startedWithByteOrderMark && state.Memo1.text().starts_with(byteOrderMark))
        state.Memo1.setText(state.Memo1.text().substr(byteOrderMark.size()));
    state.memoHoldsSavedUnit = true;
}

}  // namespace quill
