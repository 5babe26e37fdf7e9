#include "head_form.h"

#include "unit_encoding.h"

#include "block_format.h"
#include "quill_error.h"
#include "text_file.h"
#include "unit_scan.h"

namespace quill {

namespace {

constexpr std::size_t quotedLineBytes = 60;

// The line as a message quotes it: blanks around it dropped, up to a NUL byte (which would end
// the message's text), and cut short where it is long, never inside a UTF-8 character.
std::string quoted(std::string_view line)
{
    line = line.substr(0, line.find('\0'));
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return "an empty line";
    line = line.substr(first, line.find_last_not_of(" \t") + 1 - first);
    if (line.size() <= quotedLineBytes)
        return std::string(line);
    // The line is longer than the limit here, so line[cut] exists. Stepping back over continuation
    // bytes drops a split character whole: a two-byte one at offsets 59 and 60 moves the cut to
    // 59.
    std::size_t cut = quotedLineBytes;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
        --cut;
    const std::string_view kept = line.substr(0, cut);
    // The cut may fall just after a blank, so the end is trimmed again before the dots.
    return std::string(kept.substr(0, kept.find_last_not_of(" \t") + 1)) + "...";
}

std::string toolsLineName(long toolsLine)
{
    return toolsLine == projectLineNumber ? "this tool's project line"
                                          : "this tool's copyright line";
}

std::string lineNumber(long line)
{
    return std::to_string(line);
}

}  // namespace

bool UnitHead::take(std::string_view line)
{
    ++linesRead;
    if (linesRead == projectLineNumber)
        line3 = line;
    if (linesRead == copyrightLineNumber)
        line5 = line;
    if (isUnitLineAt(line, linesRead)) {
        unitLine = linesRead;
        unitLineText = line;
        return false;
    }
    return linesRead < copyrightLineNumber;
}

UnitHead headOf(std::string_view bytes)
{
    return scanUnitStart(bytes, ScanTo::headSettled).head;
}

UnitHead headOf(const FileSnapshot &file)
{
    // Must outlive the scan, which may read from it; the head returned holds its own copies of the
    // lines.
    std::string utf16Text;
    return headOf(unitTextOf(file.bytes(), utf16Text));
}

UnitHead readUnitHead(const std::string &path)
{
    return headOf(FileSnapshot(path));
}

std::optional<ForeignHeadLine> foreignHeadLineOf(const UnitHead &head)
{
    if (head.linesRead == 0 || head.unitLine == 1)
        return std::nullopt;
    for (const long toolsLine : {projectLineNumber, copyrightLineNumber}) {
        using Found = ForeignHeadLine::Found;
        if (head.unitLine != 0 && head.unitLine < toolsLine)
            return ForeignHeadLine{toolsLine, head.unitLine, Found::bodyStart, head.unitLineText};
        if (head.unitLine == 0 && head.linesRead < toolsLine)
            return ForeignHeadLine{toolsLine, head.linesRead, Found::unitEnds, ""};
        const bool isProjectLine = toolsLine == projectLineNumber;
        const std::string &text = isProjectLine ? head.line3 : head.line5;
        const bool own = isProjectLine ? isToolsProjectLine(text) : isToolsCopyrightLine(text);
        if (!own)
            return ForeignHeadLine{toolsLine, toolsLine, Found::otherText, text};
    }
    return std::nullopt;
}

bool isToolsOwnHead(const UnitHead &head)
{
    // An empty unit and one starting with its unit line also give no foreign line, yet have no
    // head of the tool's, so both are ruled out first.
    return head.linesRead > 0 && head.unitLine != 1 && !foreignHeadLineOf(head);
}

std::string foreignHeadLineText(const ForeignHeadLine &foreign)
{
    const std::string tools = toolsLineName(foreign.toolsLine);
    const std::string line = lineNumber(foreign.line);
    switch (foreign.found) {
    case ForeignHeadLine::Found::otherText:
        return "line " + line + " is not " + tools + " (" + quoted(foreign.text) + ")";
    case ForeignHeadLine::Found::bodyStart:
        return "line " + line + " (" + quoted(foreign.text) + ") starts the unit's body, before "
               + tools + " (line " + lineNumber(foreign.toolsLine) + ")";
    case ForeignHeadLine::Found::unitEnds:
        break;
    }
    return "the unit ends at line " + line + ", before " + tools + " (line "
           + lineNumber(foreign.toolsLine) + ")";
}

std::string foreignHeadStatusText(const ForeignHeadLine &foreign)
{
    return englishText(foreignHeadStatusOf(foreign));
}

Message foreignHeadStatusOf(const ForeignHeadLine &foreign)
{
    return foreignHeadStatus(foreign.found, foreign.line, foreign.toolsLine);
}

std::string quotedLine(std::string_view line)
{
    return quoted(line);
}

void refuseForeignHead(const std::string &path, const ForeignHeadLine &foreign)
{
    FailureFields fields;
    fields.path = path;
    fields.line = foreign.line;
    fields.found = foreign.found;
    fields.toolsLine = foreign.toolsLine;
    // With no line to quote, quoted would answer "an empty line", as if one stood there.
    if (foreign.found != ForeignFound::unitEnds)
        fields.quoted = quoted(foreign.text);
    throw Refusal(RefusalKind::foreignHead, fields);
}

}  // namespace quill
