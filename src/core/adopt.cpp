#include "adopt.h"

#include "block_format.h"
#include "code_guard.h"
#include "file_errors.h"
#include "quill_error.h"
#include "text_file.h"
#include "unit_lock.h"

#include <string_view>
#include <vector>

namespace quill {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view copyrightStart = "// Copyright (c) ";

std::vector<std::string> adoptedBlock(const AdoptFields &fields)
{
    // Each field is one line of the block, whatever line breaks it was given with.
    const std::string year = fields.year.empty() ? currentYearText() : asOneLine(fields.year);
    std::vector<std::string> block = defaultBlock(asOneLine(fields.project), year);
    block[4] = copyrightLine(year, asOneLine(fields.company));
    return block;
}

UnitHead headOf(std::string_view bytes)
{
    UnitHead head;
    LineReader reader(bytes);
    std::string line;
    while (head.linesRead < 5 && reader.next(line)) {
        ++head.linesRead;
        if (head.linesRead == 5)
            head.line5 = line;
        if (isUnitLineAt(line, head.linesRead)) {
            head.unitLine = head.linesRead;
            break;
        }
    }
    return head;
}

}  // namespace

UnitHead readUnitHead(const std::string &path)
{
    const FileSnapshot file(path);
    return headOf(file.bytes());
}

bool isToolsOwnHead(const UnitHead &head)
{
    return head.unitLine == 0 && head.linesRead == 5 && head.line5.starts_with(copyrightStart);
}

bool adoptUnit(const std::string &path, const AdoptFields &fields, std::string *preview,
               std::vector<std::string> *notices)
{
    const UnitLock lock(path, Links::follow,
                        preview ? UnitLock::Purpose::open : UnitLock::Purpose::save);
    if (notices && lock.notice())
        notices->push_back(*lock.notice());
    const FileSnapshot file(path);
    if (!lock.isOn(file.status()))
        throwChangedMeanwhile(path);
    const std::string_view unit = file.bytes();
    {
        // The whole unit is read once by the reader's rules, so that a binary file is refused
        // here as everywhere else.
        LineReader reader(unit);
        reader.skipToEnd();
        refuseNonTextFile(reader);
    }
    if (isToolsOwnHead(headOf(unit)))
        return false;

    const std::vector<std::string> block = adoptedBlock(fields);
    const bool marked = unit.starts_with(byteOrderMark);
    const std::string_view lineEnd = endsLinesWithLfAlone(unit) ? "\n" : "\r\n";

    std::string blockText;
    for (const std::string &line : block) {
        blockText += line;
        blockText += lineEnd;
    }
    const std::string_view mark = marked ? byteOrderMark : std::string_view();
    const std::string_view rest = marked ? unit.substr(byteOrderMark.size()) : unit;
    std::string adopted = blockText;
    adopted.append(rest);
    // Line comments in front of the first line hide no code; checked all the same, as every
    // write of a unit is.
    if (const auto change = findCodeChange(unit, adopted)) {
        throw Refusal(RefusalKind::codeChange,
                      "Adopting would change the code on line " + std::to_string(change->line)
                          + " (" + change->lineText + "): nothing was written.",
                      change->line);
    }
    if (preview) {
        preview->assign(mark);
        preview->append(adopted);
    } else {
        replaceFileContents(file.resolvedPath(), {mark, std::string_view(adopted)}, &file);
    }
    return true;
}

std::string readFileBytes(const std::string &path)
{
    const FileSnapshot file(path);
    return std::string(file.bytes());
}

}  // namespace quill
