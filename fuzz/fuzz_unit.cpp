// Writes arbitrary bytes to a unit file, then runs "Open Unit", "Add Comment" and "Save Unit"
// twice over it and checks what the rules promise: the read distributes the block as described,
// the save writes the rebuilt head, the change log and the unit's own lines from its unit line
// on, and a save either writes that whole or leaves the file as it was. Any broken promise
// aborts, so libFuzzer keeps the input.

#include "block_format.h"
#include "changelog_entry.h"
#include "editing_state.h"
#include "quill_error.h"
#include "text_file.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

using Lines = std::vector<std::string>;

namespace {

void require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Bytes as C escapes, so that a report shows CR, LF, NUL and Ctrl-Z where they are.
std::string escaped(const std::string &bytes)
{
    std::string out;
    for (const unsigned char c : bytes) {
        if (c == '\\' || c < 0x20 || c >= 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        } else {
            out.push_back(char(c));
        }
    }
    return out;
}

void requireEqual(const std::string &actual, const std::string &expected, const char *what)
{
    if (actual != expected) {
        std::fprintf(stderr, "actual:   %s\nexpected: %s\n", escaped(actual).c_str(),
                     escaped(expected).c_str());
        require(false, what);
    }
}

// One folder for the whole run, removed at exit; each input overwrites the same unit file.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillmark-fuzz-XXXXXX").string();
        require(mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
        path_ = pattern;
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

const ScratchFolder &scratchFolder()
{
    static const ScratchFolder folder;
    return folder;
}

void writeFile(const std::string &path, const std::uint8_t *data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
    require(bool(out.flush()), "the unit file can be written");
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    require(bool(in), "the unit file can be read back");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Lines readLines(const std::string &path)
{
    quill::LineReader reader(path);
    Lines lines;
    for (std::string line; reader.next(line);)
        lines.push_back(line);
    return lines;
}

std::string withBreaks(const Lines &lines)
{
    std::string text;
    for (const auto &line : lines)
        text += line + "\r\n";
    return text;
}

// The 1-based number of the first unit line, 0 when there is none.
std::size_t unitLineNumber(const Lines &lines)
{
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (quill::isUnitLine(lines[n]))
            return n + 1;
    return 0;
}

struct Expected {
    Lines head;
    Lines changeLog;
};

// What the reading rules make of the file's lines: a block before the unit line, brace-converted,
// split into a head of five lines and a change log; a unit line first gives the default block.
Expected expectedRead(const Lines &lines, std::size_t unitLine)
{
    Expected expected;
    if (unitLine == 1) {
        expected.head = quill::defaultBlock("Project Name", quill::currentYearText());
        return expected;
    }
    const std::size_t blockSize = unitLine == 0 ? lines.size() : unitLine - 1;
    quill::BraceConverter braces;
    for (std::size_t n = 0; n < blockSize; ++n) {
        auto converted = braces.convert(lines[n]);
        (n < 5 ? expected.head : expected.changeLog).push_back(std::move(converted));
    }
    return expected;
}

void checkRead(const quill::EditingState &state, const Lines &input)
{
    const std::size_t unitLine = unitLineNumber(input);
    const Expected expected = expectedRead(input, unitLine);
    require(state.HeaderLines.lines() == expected.head, "the head is the block's first lines");
    require(state.Memo1.text() == withBreaks(expected.changeLog),
            "the change log is the block's lines after the head");

    const bool hasProject = expected.head.size() >= 3 && unitLine != 1;
    const bool hasCopyright = expected.head.size() >= 5 && unitLine != 1;
    if (unitLine == 1) {
        require(state.edtProj == "Project Name", "a unit without a block gets a project name");
        require(state.edtYear == quill::currentYearText(), "and this year");
    }
    if (hasProject)
        require(state.edtProj == quill::projectNameFrom(expected.head[2]),
                "the project comes from line 3");
    if (hasCopyright) {
        const auto [year, company] = quill::yearAndCompanyFrom(expected.head[4]);
        require(state.edtYear == year && state.edtComp == company,
                "the year and company come from line 5");
    }
}


constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
const char *const entryComment = "fuzzed entry";
const std::string entryLine = "// 3/7/2025 fuzzed entry";

// The change log as a save takes it out of the editor: the entry below its first line, and the
// editor's text only up to its first NUL byte.
Lines changeLogAsSaved(Lines changeLog)
{
    if (!changeLog.empty())
        changeLog.insert(changeLog.begin() + 1, entryLine);
    Lines taken;
    for (const auto &line : changeLog) {
        const auto nul = line.find('\0');
        if (nul == 0)
            break;
        taken.push_back(line.substr(0, nul));
        if (nul != std::string::npos)
            break;
    }
    return taken;
}

std::string expectedSave(const quill::EditingState &read, const Lines &input, bool byteOrderMark_)
{
    Lines head = read.HeaderLines.lines();
    head[2] = quill::projectLine(read.edtProj);
    head[4] = quill::copyrightLine(read.edtYear, read.edtComp);

    const std::size_t unitLine = unitLineNumber(input);
    Lines lines = head;
    for (auto &line : changeLogAsSaved(expectedRead(input, unitLine).changeLog))
        lines.push_back(std::move(line));
    if (unitLine != 0)
        lines.insert(lines.end(), input.begin() + long(unitLine - 1), input.end());

    std::string bytes = byteOrderMark_ ? std::string(byteOrderMark) : std::string();
    return bytes + withBreaks(lines);
}

// The error text of `save`, or "" when it succeeds.
template <typename Save>
std::string failureOf(Save save)
{
    try {
        save();
        return "";
    } catch (const quill::QuillError &error) {
        return error.what();
    }
}

void checkSaves(quill::EditingState &state, const Lines &input, const std::string &original,
                const std::string &settingsPath)
{
    const quill::EditingState afterRead = state;
    quill::ShortDateFormat format;
    state.edtComm = entryComment;
    state.DateTimePicker1 = std::chrono::year{2025} / 3 / 7;
    quill::addChangeLogEntry(state, format);

    const std::string unitPath = state.UnitFileName;
    const std::string firstFailure = failureOf([&] { quill::SaveUnit(state, settingsPath); });
    const std::string firstSaved = readFile(unitPath);
    const std::size_t headSize = afterRead.HeaderLines.count();
    const bool marked = std::string_view(original).starts_with(byteOrderMark);
    if (input.empty()) {
        // Nothing was read (an empty file, or a lone Ctrl-Z), so the save writes the editor,
        // which is empty too: bytes after an end-of-file mark are not part of the unit.
        require(firstFailure.empty(), "a unit without lines saves");
        requireEqual(firstSaved, marked ? std::string(byteOrderMark) : std::string(),
                     "a unit without lines is saved as the empty editor");
    } else if (headSize < 5) {
        const std::string index = headSize < 3 ? "2" : "4";
        require(firstFailure == "List index out of bounds (" + index + ")",
                "a head shorter than five lines fails with the list index");
        requireEqual(firstSaved, original, "a failed save leaves the unit as it was");
        require(state.statusText != "Saving your Copyright/ID block comment",
                "a failed save sets no status");
        return;
    } else {
        require(firstFailure.empty(), "a unit with a full head saves");
        requireEqual(firstSaved, expectedSave(afterRead, input, marked),
                     "the saved unit is the head, the change log and the unit's own lines");
    }
    require(state.statusText == "Saving your Copyright/ID block comment", "the save says so");

    // Saving again without reading must not write the content twice: the file either comes
    // out the same or the save stops and leaves it alone. QUILLMARK_FUZZ_ONE_SAVE=1 leaves this
    // out, so that a long run can look past a known failure here for other ones.
    if (std::getenv("QUILLMARK_FUZZ_ONE_SAVE"))
        return;
    const std::string secondFailure = failureOf([&] { quill::SaveUnit(state, settingsPath); });
    const std::string secondSaved = readFile(unitPath);
    requireEqual(secondSaved, firstSaved, "a second save writes the same unit, or nothing");
    require(secondFailure.empty() || secondFailure.starts_with("List index out of bounds ("),
            "a second save fails only for a head it cannot rebuild");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string unitPath = scratchFolder().file("fuzzed.pas");
    writeFile(unitPath, data, size);
    const Lines input = readLines(unitPath);

    quill::EditingState state;
    state.UnitFileName = unitPath;
    const std::string readFailure = failureOf([&] { quill::ReadUnit(state); });
    if (!readFailure.empty()) {
        // Only a binary file is refused; nothing of it may be saved back.
        const std::string_view bytes(reinterpret_cast<const char *>(data), size);
        const std::size_t start = bytes.starts_with(byteOrderMark) ? byteOrderMark.size() : 0;
        if (readFailure == "This file starts with a Ctrl-Z byte: it is not a Pascal text unit") {
            require(size > start + 1 && bytes[start] == '\x1a',
                    "a file refused for its Ctrl-Z starts with one and goes on after it");
        } else {
            require(readFailure == "This file holds NUL bytes: it is not a Pascal text unit",
                    "a read fails only for a binary file");
            require(std::memchr(data, 0, size) != nullptr, "a refused file holds a NUL byte");
        }
        const std::string original = readFile(unitPath);
        const std::string saveFailure = failureOf(
            [&] { quill::SaveUnit(state, scratchFolder().file("fuzz.INI")); });
        require(!saveFailure.empty(), "a refused file cannot be saved");
        requireEqual(readFile(unitPath), original, "a refused file stays as it was");
        return 0;
    }
    checkRead(state, input);
    checkSaves(state, input, readFile(unitPath), scratchFolder().file("fuzz.INI"));
    return 0;
}
