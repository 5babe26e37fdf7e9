#include "unit_scan.h"

#include "block_format.h"
#include "byte_checksum.h"
#include "file_snapshot.h"

#include <bit>

namespace quill {

void BlockFingerprint::add(std::string_view line)
{
    // The line's own hash, so a line's bytes cannot run over into the next line's.
    const std::uint64_t lineHash = checksum64(line);
    hash_ = (std::rotl(hash_, 7) ^ lineHash) * 0x100000001b3ULL;
    ++lines_;
}

bool UnitStartScan::take(std::string_view line, std::size_t lineStart)
{
    const long lineNumber = linesTaken() + 1;
    if (!headSettled_)
        headSettled_ = !start_.head.take(line);
    if (isUnitLineAt(line, lineNumber)) {
        start_.bodyStart = lineStart;
        start_.unitLineText = line;
        return false;
    }
    if (fingerprintsBlock_)
        start_.block.add(line);
    start_.blockLines = lineNumber;
    return true;
}

UnitStart scanUnitStart(LineReader &reader, const BlockLineTaker &takeBlockLine, ScanTo to)
{
    UnitStartScan scan;
    // Each line is looked at where it stands in the bytes read, copied only when a read drops
    // bytes inside it: a change log can hold a hundred thousand lines.
    std::string scratch;
    std::string_view line;
    for (;;) {
        const std::size_t lineStart = reader.offset();
        if (!reader.next(line, scratch) || !scan.take(line, lineStart))
            break;
        if (takeBlockLine)
            takeBlockLine(line, scan.linesTaken());
        if (to == ScanTo::headSettled && scan.headSettled())
            break;
    }
    return std::move(scan.result());
}

UnitStart scanUnitStart(std::string_view text, ScanTo to)
{
    LineReader reader(text);
    return scanUnitStart(reader, {}, to);
}

BlockFingerprint blockFingerprintOf(std::string_view text)
{
    return scanUnitStart(text).block;
}

UnitText::UnitText(std::string_view fileBytes, std::string_view codePageSetting)
    : bytes_(fileBytes)
{
    const std::optional<EncodingForm> mark = byteOrderMarkOf(fileBytes);
    if (mark == EncodingForm::utf16le || mark == EncodingForm::utf16be) {
        // The mark alone decides a UTF-16 unit's encoding.
        converted_ = utf8TextOfUtf16Unit(fileBytes, *mark);
        encoding_.form = *mark;
        return;
    }
    encoding_ = encodingOfUnitBytes(fileBytes, codePageSetting);
}

UnitText::UnitText(const FileSnapshot &snapshot, std::string_view codePageSetting)
    : bytes_(snapshot.bytes())
{
    const UnitEncoding *decided = snapshot.decidedEncoding(codePageSetting);
    // A UTF-16 unit's text is made anew all the same; its mark alone decides it, at no cost.
    if (!decided || decided->isUtf16()) {
        *this = UnitText(snapshot.bytes(), codePageSetting);
        return;
    }
    encoding_ = *decided;
}

}  // namespace quill
