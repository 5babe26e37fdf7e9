#include "adopt.h"

#include "block_format.h"
#include "file_bytes.h"
#include "quill_error.h"
#include "text_file.h"

#include <string_view>
#include <vector>

namespace quill {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view copyrightStart = "// Copyright (c) ";

std::string_view lineEndOf(std::string_view bytes)
{
    const bool hasLf = bytes.find('\n') != std::string_view::npos;
    return hasLf && bytes.find("\r\n") == std::string_view::npos ? "\n" : "\r\n";
}

std::vector<std::string> adoptedBlock(const AdoptFields &fields)
{
    const std::string year = fields.year.empty() ? currentYearText() : fields.year;
    std::vector<std::string> block = defaultBlock(fields.project, year);
    block[4] = copyrightLine(year, fields.company);
    // A block line that mentions "unit" would become the unit line, and the block would end
    // before its copyright line: the unit would be no nearer the tool's form.
    for (std::size_t index = 0; index < block.size(); ++index) {
        if (isUnitLine(block[index])) {
            throw QuillError("The block would end at its line " + std::to_string(index + 1)
                             + ": \"" + block[index] + "\" mentions \"unit\"");
        }
    }
    return block;
}

}  // namespace

UnitHead readUnitHead(const std::string &path)
{
    UnitHead head;
    LineReader reader(path);
    std::string line;
    while (head.linesRead < 5 && reader.next(line)) {
        ++head.linesRead;
        if (head.linesRead == 5)
            head.line5 = line;
        if (isUnitLine(line)) {
            head.unitLine = head.linesRead;
            break;
        }
    }
    return head;
}

bool isToolsOwnHead(const UnitHead &head)
{
    return head.unitLine == 0 && head.linesRead == 5 && head.line5.starts_with(copyrightStart);
}

bool adoptUnit(const std::string &path, const AdoptFields &fields, std::string *preview)
{
    {
        // The whole unit is read once by the reader's rules, so that a binary file is refused
        // here as everywhere else.
        LineReader reader(path);
        reader.skipToEnd();
        refuseBinaryFile(reader);
    }
    if (isToolsOwnHead(readUnitHead(path)))
        return false;

    const std::vector<std::string> block = adoptedBlock(fields);
    const std::string bytes = readFileBytes(path);
    const std::string_view unit = bytes;
    const bool marked = unit.starts_with(byteOrderMark);
    const std::string_view lineEnd = lineEndOf(unit);

    std::string blockText;
    for (const std::string &line : block) {
        blockText += line;
        blockText += lineEnd;
    }
    const std::string_view mark = marked ? byteOrderMark : std::string_view();
    const std::string_view rest = marked ? unit.substr(byteOrderMark.size()) : unit;
    if (preview) {
        preview->assign(mark);
        preview->append(blockText);
        preview->append(rest);
    } else {
        replaceFileContents(path, {mark, std::string_view(blockText), rest});
    }
    return true;
}

}  // namespace quill
