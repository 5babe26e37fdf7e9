#include "adopt.h"

#include "block_format.h"
#include "byte_order_mark.h"
#include "code_guard.h"
#include "editing_state.h"
#include "file_errors.h"
#include "quill_error.h"
#include "save_transaction.h"
#include "text_file.h"
#include "line_reader.h"
#include "plain_comments.h"
#include "unit_encoding.h"
#include "save_checks.h"
#include "unit_kind.h"
#include "unit_scan.h"

#include <optional>

namespace quill {

namespace {

// Whether a save can write the head and an entry below the change log's first line without a
// line above them that is not a // comment (save_checks.h): the unit's lines up to that one, or
// up to its unit line.
bool savesCanWriteItsHead(std::string_view unit)
{
    constexpr long firstChangeLogLine = copyrightLineNumber + 1;
    LineReader reader(unit);
    std::string line;
    std::size_t end = reader.offset();
    for (long lineNumber = 1; lineNumber <= firstChangeLogLine; ++lineNumber) {
        if (!reader.next(line) || isUnitLineAt(line, lineNumber))
            break;
        end = reader.offset();
    }
    const std::string_view lines = unit.substr(0, end);
    return firstLineNotPlainComment(lines, compilerLineCount(lines)) == 0;
}

// The unit's text with the adopted block in front, or nothing for a unit already in the tool's
// form. `fields` are in the text's encoding.
std::optional<std::string> adoptedText(std::string_view unit, const AdoptFields &fields,
                                       const std::string &path)
{
    {
        // The whole unit is read once by the reader's rules, so that a binary file is refused
        // here as everywhere else.
        LineReader reader(unit);
        reader.skipToEnd();
        refuseNonTextFile(reader);
    }
    const UnitHead head = headOf(unit);
    if (isToolsOwnHead(head) && savesCanWriteItsHead(unit))
        return std::nullopt;
    refuseUnlessPascalSource(unit, true, path);

    const bool headerFollows = head.linesRead > 0 && head.unitLine != 1;
    const std::string_view lineEnd = endsLinesWithLfAlone(unit) ? "\n" : "\r\n";
    std::string adopted;
    for (const std::string &line : adoptedBlock(fields, headerFollows)) {
        adopted += line;
        adopted += lineEnd;
    }
    // Nothing stands above the block, so it qualifies for every later save as long as each of
    // its lines is a // comment: a field holding a Ctrl-Z or a NUL would break that.
    refuseNewLinesNotPlain(adopted, compilerLineCount(adopted));
    const bool marked = unit.starts_with(utf8ByteOrderMark);
    adopted.append(marked ? unit.substr(utf8ByteOrderMark.size()) : unit);
    // Line comments in front of the first line hide no code; checked all the same, as every
    // write of a unit is.
    if (const auto change = findCodeChange(unit, adopted)) {
        FailureFields fields;
        fields.line = change->line;
        fields.quoted = change->lineText;
        throw Refusal(RefusalKind::adoptCodeChange, fields);
    }
    return marked ? std::string(utf8ByteOrderMark) + adopted : adopted;
}

AdoptFields fieldsIn(const AdoptFields &fields, const UnitEncoding &encoding)
{
    if (!fields.encoder)
        return fields;
    AdoptFields encoded;
    encoded.project = fields.encoder->encode(fields.project, encoding, projectLineNumber);
    encoded.year = fields.encoder->encode(fields.year, encoding, copyrightLineNumber);
    encoded.company = fields.encoder->encode(fields.company, encoding, copyrightLineNumber);
    return encoded;
}

// The unit file's bytes with the adopted block in front, in the unit's own encoding.
std::optional<std::string> adoptedBytes(std::string_view fileBytes, const AdoptFields &fields,
                                        const std::string &path)
{
    UnitText unit(fileBytes, fields.codePageSetting);
    const UnitEncoding &encoding = unit.encoding();
    const std::optional<std::string> adopted =
        adoptedText(unit.text(), fieldsIn(fields, encoding), path);
    if (!adopted || !encoding.isUtf16())
        return adopted;
    return utf16UnitOf({*adopted}, encoding.form);
}

}  // namespace

std::vector<std::string> adoptedBlock(const AdoptFields &fields, bool headerFollows)
{
    // Each field is one line of the block, whatever line breaks it was given with.
    const std::string year = fields.year.empty() ? currentYearText() : asOneLine(fields.year);
    std::vector<std::string> block = defaultBlock(asOneLine(fields.project), year);
    block[copyrightLineNumber - 1] = copyrightLineToWrite(year, asOneLine(fields.company));
    if (headerFollows)
        block.emplace_back(ownHeaderFollowsLine);
    return block;
}

namespace {

// Adopt's planner: the unit's bytes with the adopted block in front (adoptedBytes), or nothing
// to write for a unit in the tool's form already.
class AdoptPlanner : public SavePlanner {
public:
    AdoptPlanner(AdoptFields fields, std::string path)
        : fields_(std::move(fields)), path_(std::move(path))
    {
    }

    bool adopts() const { return adopted_.has_value(); }
    const std::string &adopted() const { return *adopted_; }

    bool plan(const FileSnapshot &before) override
    {
        adopted_ = adoptedBytes(before.bytes(), fields_, path_);
        return adopts();
    }

    PlannedBytes bytes() override { return {*adopted_, std::nullopt}; }

    void preview(const FileSnapshot &before, SavePreview &preview) override
    {
        if (!adopted_)
            return;
        // The texts, as a read takes them: a UTF-16 unit's in UTF-8.
        std::string text;
        preview.before = unitTextOf(before.bytes(), text);
        preview.after = unitTextOf(*adopted_, text);
    }

    void finish(SaveOutcome, FileSnapshot &) override {}

private:
    AdoptFields fields_;
    std::string path_;
    std::optional<std::string> adopted_;
};

// Adopt for the unit open in an editing state: refuses as a save does when the block on disk
// is no longer the one the state knows, and then knows the adopted block as the one on disk.
class OpenUnitAdoptPlanner final : public AdoptPlanner {
public:
    OpenUnitAdoptPlanner(EditingState &state, AdoptFields fields, std::string path)
        : AdoptPlanner(std::move(fields), std::move(path)), state_(state)
    {
    }

    bool plan(const FileSnapshot &before) override
    {
        std::string converted;
        if (blockFingerprintOf(unitTextOf(before.bytes(), converted)) != state_.blockOnDisk)
            refuseChangedBlock(state_);
        return AdoptPlanner::plan(before);
    }

    void finish(SaveOutcome outcome, FileSnapshot &) override
    {
        if (outcome != SaveOutcome::written)
            return;
        std::string converted;
        state_.blockOnDisk = blockFingerprintOf(unitTextOf(adopted(), converted));
    }

private:
    EditingState &state_;
};

}  // namespace

bool adoptUnit(const std::string &path, const AdoptFields &fields, SavePreview *preview,
               std::vector<Message> *notices, SaveBatch *batch)
{
    SaveTarget target;
    target.path = path;
    target.notices = notices;
    AdoptPlanner planner(fields, path);
    runSaveTransaction(target, planner,
                       preview ? SaveCommit::asPreview(*preview)
                               : batch ? SaveCommit::inBatch(*batch) : SaveCommit::now());
    return planner.adopts();
}

void adoptOpenUnit(EditingState &state)
{
    // The file the open settled on, as the save that follows reads it.
    const bool settled = !state.unitTarget.empty();
    SaveTarget target;
    target.path = settled ? state.unitTarget : state.unitPath;
    target.links = settled ? Links::refuse : Links::follow;
    target.notices = &state.notices;
    target.keptSnapshot = &state.openedFile;
    // The state's fields are in the unit's encoding already: no encoder.
    AdoptFields fields;
    fields.project = state.project;
    fields.year = state.year;
    fields.company = state.company;
    fields.codePageSetting = state.codePageSetting;
    OpenUnitAdoptPlanner planner(state, std::move(fields), target.path);
    runSaveTransaction(target, planner, SaveCommit::now());
    state.foreignHead.reset();
}

}  // namespace quill
