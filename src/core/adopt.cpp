#include "adopt.h"

#include "block_format.h"
#include "byte_order_mark.h"
#include "code_guard.h"
#include "editing_state.h"
#include "file_errors.h"
#include "file_replace.h"
#include "quill_error.h"
#include "save_batch.h"
#include "text_file.h"
#include "line_reader.h"
#include "plain_comments.h"
#include "unit_encoding.h"
#include "unit_lock.h"
#include "save_checks.h"
#include "unit_kind.h"
#include "unit_reader.h"
#include "unit_scan.h"
#include "unit_lock.h"

#include <memory>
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
    block[copyrightLineNumber - 1] = copyrightLine(year, asOneLine(fields.company));
    if (headerFollows)
        block.emplace_back(ownHeaderFollowsLine);
    return block;
}

bool adoptUnit(const std::string &path, const AdoptFields &fields, SavePreview *preview,
               std::vector<Message> *notices, SaveBatch *batch)
{
    if (batch)
        batch->commitIfHolding(path);
    auto lock = std::make_unique<UnitLock>(path, Links::follow,
                                           preview ? UnitLock::Purpose::open
                                                   : UnitLock::Purpose::save);
    if (notices && lock->notice())
        notices->push_back(*lock->notice());
    if (notices && lock->interruptedSave())
        notices->push_back(lock->interruptedSave()->message);
    auto file = std::make_unique<FileSnapshot>(path);
    if (!lock->isOn(file->status()))
        throwChangedMeanwhile(path);
    const std::optional<std::string> adopted = adoptedBytes(file->bytes(), fields, path);
    if (!adopted)
        return false;
    if (preview) {
        // The texts, as a read takes them: a UTF-16 unit's in UTF-8.
        std::string text;
        preview->before = unitTextOf(file->bytes(), text);
        preview->after = unitTextOf(*adopted, text);
    } else if (batch) {
        std::optional<PendingReplacement> pending =
            writeReplacement(file->resolvedPath(), {std::string_view(*adopted)}, file.get(),
                             Flush::later, &batch->sweptFolders());
        if (pending)
            batch->add(std::move(lock), std::move(file), std::move(*pending));
    } else {
        replaceFileContents(file->resolvedPath(), *adopted, file.get(), lock->fd());
    }
    return true;
}

void adoptOpenUnit(EditingState &state)
{
    // The file the open settled on, as the save that follows reads it.
    const bool settled = !state.unitTarget.empty();
    const std::string &path = settled ? state.unitTarget : state.unitPath;
    const Links links = settled ? Links::refuse : Links::follow;
    const UnitLock lock(path, links, UnitLock::Purpose::save);
    if (lock.notice())
        state.notices.push_back(*lock.notice());
    const std::unique_ptr<FileSnapshot> snapshot = snapshotForSave(state, path, links, lock);
    const FileSnapshot &file = *snapshot;
    if (!lock.isOn(file.status()))
        throwChangedMeanwhile(path);
    std::string converted;
    if (blockFingerprintOf(unitTextOf(file.bytes(), converted)) != state.blockOnDisk)
        refuseChangedBlock(state);

    // The state's fields are in the unit's encoding already: no encoder.
    AdoptFields fields;
    fields.project = state.project;
    fields.year = state.year;
    fields.company = state.company;
    fields.codePageSetting = state.codePageSetting;
    if (const std::optional<std::string> adopted = adoptedBytes(file.bytes(), fields, path)) {
        replaceFileContents(file.resolvedPath(), *adopted, &file, lock.fd());
        state.blockOnDisk = blockFingerprintOf(unitTextOf(*adopted, converted));
    }
    state.foreignHead.reset();
}

}  // namespace quill
