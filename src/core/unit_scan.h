#pragma once

#include "head_form.h"
#include "line_reader.h"
#include "unit_encoding.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quill {

// A fingerprint of the lines of a Copyright/ID block, taken line by line: equal fingerprints mean
// the same lines, for any edit another program is likely to make.
class BlockFingerprint {
public:
    void add(std::string_view line);
    bool operator==(const BlockFingerprint &) const = default;

private:
    std::uint64_t hash_ = 0;
    std::uint64_t lines_ = 0;
};

// What the start of a unit holds, read by the reading rules (line_reader.h) line by line up to
// its unit line (the first line naming "unit" that is no // comment, block_format.h). The open,
// the plan of a save, the check of the block and the check of the head all read it so.
struct UnitStart {
    // How the unit begins, settled at its line 5 or its unit line.
    UnitHead head;
    // Every line before the unit line: the block.
    BlockFingerprint block;
    long blockLines = 0;
    // Where the unit line starts in the bytes read (a byte-order mark counted), and the line as
    // read; none when the unit has no unit line.
    std::optional<std::size_t> bodyStart;
    std::string unitLineText;

    // Whether the unit has a line at all.
    bool hasLines() const { return blockLines > 0 || bodyStart.has_value(); }
};

// The scan itself, a line at a time, for a reader of lines of its own: the saved unit's view
// in the editor (saved_unit_view.h) splits its text by the editor's rules, where a lone CR also
// ends a line (line_buffer.h), and finds its unit line by this scan.
class UnitStartScan {
public:
    // A scan that only looks for the unit line leaves the block's fingerprint out.
    explicit UnitStartScan(bool fingerprintsBlock = true) : fingerprintsBlock_(fingerprintsBlock)
    {
    }

    // Takes the next line, which starts at `lineStart` in the bytes read: true when it belongs
    // to the block, false when it is the unit line (the scan has ended then).
    bool take(std::string_view line, std::size_t lineStart);
    // Whether the head is settled (UnitHead::take) by the lines taken.
    bool headSettled() const { return headSettled_; }
    long linesTaken() const { return start_.blockLines + (start_.bodyStart ? 1 : 0); }
    UnitStart &result() { return start_; }

private:
    UnitStart start_;
    bool fingerprintsBlock_;
    bool headSettled_ = false;
};

// How far a scan reads: up to and including the unit line, or only until the head is settled
// (UnitHead::take), which is all a look at the head needs.
enum class ScanTo { unitLine, headSettled };

// Hands a line of the block (before the unit line) and its number, from 1, to whoever keeps it;
// the line's bytes last until the next line is read.
using BlockLineTaker = std::function<void(std::string_view line, long number)>;

// Scans `reader`, which stands at the start of its input. With ScanTo::unitLine the reader
// then stands right behind the unit line, or at the end of the input.
UnitStart scanUnitStart(LineReader &reader, const BlockLineTaker &takeBlockLine = {},
                        ScanTo to = ScanTo::unitLine);
UnitStart scanUnitStart(std::string_view text, ScanTo to = ScanTo::unitLine);

// The fingerprint of the block of the unit whose text is `text`.
BlockFingerprint blockFingerprintOf(std::string_view text);

// A unit file's bytes as every reader takes them: its text, which for a UTF-16 unit is the text
// made UTF-8 (unitTextOf), and its encoding, decided from all of its bytes
// (encodingOfUnitBytes) with `codePageSetting` naming the code page of an 8-bit unit. Throws as
// unitTextOf does. The bytes must outlive it.
class UnitText {
public:
    UnitText(std::string_view fileBytes, std::string_view codePageSetting);
    // The text of a snapshot whose encoding an earlier UnitText of its bytes decided, with this
    // code page setting, and which kept it (FileSnapshot::decidedEncoding): not decided again.
    UnitText(const FileSnapshot &snapshot, std::string_view codePageSetting);

    std::string_view text() const
    {
        return encoding_.isUtf16() ? std::string_view(converted_) : bytes_;
    }
    const UnitEncoding &encoding() const { return encoding_; }
    // A UTF-16 unit's text made UTF-8, handed over; empty for any other unit.
    std::string takeConverted() { return std::move(converted_); }

private:
    std::string_view bytes_;
    std::string converted_;
    UnitEncoding encoding_;
};

}  // namespace quill
