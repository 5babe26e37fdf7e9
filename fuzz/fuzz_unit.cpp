// Writes arbitrary bytes to a unit file, reads it as "Open Unit" does and checks what the
// reading rules promise. Any broken promise aborts, so libFuzzer keeps the input.

#include "block_format.h"
#include "editing_state.h"
#include "text_file.h"
#include "unit_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string unitPath = scratchFolder().file("fuzzed.pas");
    writeFile(unitPath, data, size);
    const Lines input = readLines(unitPath);

    quill::EditingState state;
    state.UnitFileName = unitPath;
    quill::ReadUnit(state);
    checkRead(state, input);
    return 0;
}
