#include "saved_unit_view.h"

#include "block_format.h"
#include "byte_checksum.h"
#include "byte_order_mark.h"
#include "editing_state.h"
#include "quill_error.h"
#include "save_plan.h"
#include "unit_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quill {

namespace {

// Puts a CR before every LF from `from` on, in place: the text grows into the room it has
// from the back, so that a large body is never held twice.
void widenLineFeeds(std::string &text, std::size_t from)
{
    const auto lineFeeds = std::size_t(std::count(text.begin() + long(from), text.end(), '\n'));
    if (lineFeeds == 0)
        return;
    std::size_t read = text.size();
    text.resize(text.size() + lineFeeds);
    std::size_t write = text.size();
    while (read > from) {
        const char byte = text[--read];
        text[--write] = byte;
        if (byte == '\n')
            text[--write] = '\r';
    }
}


// Where the saved unit's body starts in its text: the first line a read takes as the unit line.
std::size_t bodyStartOf(const LineBuffer &text)
{
    UnitStartScan scan(false);
    return text.offsetOfFirstLine(
        [&scan](std::string_view line, long) { return !scan.take(line, 0); });
}

// The sum of the body, read as fast as memory gives it (a body of tens of megabytes is summed
// by every save of the window and again when the editor hands the text back).
std::size_t hashOfBodyAt(const LineBuffer &text, std::size_t bodyStart)
{
    return std::size_t(checksum64(std::string_view(text.text()).substr(bodyStart)));
}

}  // namespace

SavedUnitView::SavedUnitView(std::string text)
{
    text_.setText(std::move(text));
    const std::size_t bodyStart = bodyStartOf(text_);
    savedBodyHash_ = hashOfBodyAt(text_, bodyStart);
    const std::string_view block = std::string_view(text_.text()).substr(0, bodyStart);
    bodyStartLine_ = long(std::count(block.begin(), block.end(), '\n'));
}

void SavedUnitView::takeBackInto(EditingState &state) const
{
    constexpr std::size_t headSize = copyrightLineNumber;
    // Only the block is split into lines: the body may be millions of them.
    const std::size_t bodyStart = bodyStartOf(text_);
    const bool hasUnitLine = bodyStart < text_.text().size();
    LineBuffer block;
    block.setText(text_.text().substr(0, bodyStart));
    const std::vector<std::string> lines = block.splitLines();
    const std::size_t blockSize = lines.size();
    // The save writes the body as the file holds it: a change to the body in the editor, or a
    // line of the block that now names a unit and so starts the body early, would be lost.
    if (hashOfBodyAt(text_, bodyStart) != savedBodyHash_) {
        FailureFields fields;
        fields.line = long(blockSize + 1);
        throw QuillError(FailureKind::editorBodyChanged, fields);
    }

    state.head.clear();
    state.changeLog.clear();
    // A saved text that starts with its unit line has no block, and gets the default one as a
    // read would give it, built from the fields as they stand.
    std::vector<std::string> blockLines =
        blockSize == 0 && hasUnitLine ? defaultBlock(state.project, state.year) : lines;
    for (std::size_t index = 0; index < blockLines.size(); ++index) {
        if (index < headSize)
            state.head.append(std::move(blockLines[index]));
        else
            state.changeLog.append(blockLines[index]);
    }
}

void takeBackChangeLog(EditingState &state, const std::optional<SavedUnitView> &shown)
{
    if (shown)
        shown->takeBackInto(state);
}

SavedUnitView SavedUnitView::ofSave(SavePlan &plan, std::string bytesOnDisk)
{
    std::string text;
    if (plan.bodyLines) {
        text = plan.block + plan.bodyLines->text();
    } else if (!plan.bodyStart) {
        text = std::move(plan.block);
    } else {
        // The body as the file holds it: the unit's bytes with the new block in place of the
        // old, in the editor's line ends.
        text = std::move(bytesOnDisk);
        text.replace(0, *plan.bodyStart, plan.block);
        if (plan.writesLf)
            widenLineFeeds(text, plan.block.size());
        if (!text.ends_with('\n'))
            text.append("\r\n");
    }
    // The editor shows the saved unit as a read finds it: a mark that only now starts the text
    // (it stood behind a dropped CR) is no longer part of its first line.
    if (!plan.startedWithByteOrderMark && text.starts_with(utf8ByteOrderMark))
        text.erase(0, utf8ByteOrderMark.size());
    return SavedUnitView(std::move(text));
}

}  // namespace quill
