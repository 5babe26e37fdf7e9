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
#include "unit_lock.h"
#include "save_checks.h"

#include <memory>
#include <optional>

namespace quill {

namespace {

// The unit with the adopted block in front, or nothing for a unit already in the tool's form.
std::optional<std::string> adoptedBytes(std::string_view unit, const AdoptFields &fields)
{
    {
        // The whole unit is read once by the reader's rules, so that a binary file is refused
        // here as everywhere else.
        LineReader reader(unit);
        reader.skipToEnd();
        refuseNonTextFile(reader);
    }
    const UnitHead head = headOf(unit);
    if (isToolsOwnHead(head))
        return std::nullopt;

    const bool headerFollows = head.linesRead > 0 && head.unitLine != 1;
    const std::string_view lineEnd = endsLinesWithLfAlone(unit) ? "\n" : "\r\n";
    std::string adopted;
    for (const std::string &line : adoptedBlock(fields, headerFollows)) {
        adopted += line;
        adopted += lineEnd;
    }
    const bool marked = unit.starts_with(utf8ByteOrderMark);
    adopted.append(marked ? unit.substr(utf8ByteOrderMark.size()) : unit);
    // Line comments in front of the first line hide no code; checked all the same, as every
    // write of a unit is.
    if (const auto change = findCodeChange(unit, adopted)) {
        throw Refusal(RefusalKind::codeChange,
                      "Adopting would change the code on line " + std::to_string(change->line)
                          + " (" + change->lineText + "): nothing was written.",
                      change->line);
    }
    return marked ? std::string(utf8ByteOrderMark) + adopted : adopted;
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
               std::vector<std::string> *notices, SaveBatch *batch)
{
    if (batch)
        batch->commitIfHolding(path);
    auto lock = std::make_unique<UnitLock>(path, Links::follow,
                                           preview ? UnitLock::Purpose::open
                                                   : UnitLock::Purpose::save);
    if (notices && lock->notice())
        notices->push_back(*lock->notice());
    if (notices && lock->interruptedSave())
        notices->push_back(lock->interruptedSave()->text);
    auto file = std::make_unique<FileSnapshot>(path);
    if (!lock->isOn(file->status()))
        throwChangedMeanwhile(path);
    const std::optional<std::string> adopted = adoptedBytes(file->bytes(), fields);
    if (!adopted)
        return false;
    if (preview) {
        *preview = {std::string(file->bytes()), *adopted};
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
    const FileSnapshot file(path, links);
    if (!lock.isOn(file.status()))
        throwChangedMeanwhile(path);
    if (blockFingerprintOf(file.bytes()) != state.blockOnDisk)
        refuseChangedBlock(state);

    const AdoptFields fields{state.project, state.year, state.company};
    if (const std::optional<std::string> adopted = adoptedBytes(file.bytes(), fields)) {
        replaceFileContents(file.resolvedPath(), *adopted, &file, lock.fd());
        state.blockOnDisk = blockFingerprintOf(*adopted);
    }
    state.foreignHead.reset();
}

}  // namespace quill
