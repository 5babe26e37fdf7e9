/*
 * Builds Pascal source text of a requested length from fixed phrases, writes it to disk, and
 * manages a temporary folder for such files. The text depends on the line count alone, so a caller
 * can generate it again to compare with a file. Failed writes and folder creation throw
 * std::runtime_error.
 */
#include "generated_unit.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace quill::bench {

namespace {

constexpr std::string_view lineBreak = "\r\n";

// None of these may mention the letters u-n-i-t, or the change log would end early.
constexpr std::array<std::string_view, 4> entryTexts{
    "Fixed the rounding of totals in the yearly report",
    "Added a check for empty customer names",
    "Moved the export code behind the print dialog",
    "Renamed the order fields after review",
};

constexpr std::array<std::string_view, 12> bodyLines{
    "procedure TOrderList.Recalculate(const Factor: Double);",
    "var",
    "  I: Integer;",
    "begin",
    "  for I := 0 to Count - 1 do",
    "    Items[I].Total := Items[I].Price * Items[I].Quantity * Factor;",
    "  if Assigned(FOnChange) then",
    "    FOnChange(Self); // tell the views",
    "  { keep the cached sum in step }",
    "  FSum := Sum;",
    "end;",
    "",
};

void appendLine(std::string &text, std::string_view line)
{
    text.append(line);
    text.append(lineBreak);
}

}  // namespace

std::string generatedUnit(std::size_t lineCount)
{
    // The views in `head` point into this string, so it must outlive them.
    const std::string rule = "//" + std::string(78, '*');
    const std::size_t headCount = 5;
    const std::size_t changeLogCount = lineCount / 10;

    std::string text;
    text.reserve(lineCount * 48);
    const std::array<std::string_view, headCount> head{
        rule, "//", "// Generated Project", "//", "// Copyright (c) 2019-2024 Acme Ltd"};
    for (std::size_t n = 0; n < headCount && n < lineCount; ++n)
        appendLine(text, head[n]);

    for (std::size_t n = 0; n < changeLogCount; ++n) {
        // Days stay within 1 to 28, valid in every month: n = 30 gives 2/3/2024.
        const unsigned day = unsigned(n % 28) + 1;
        const unsigned month = unsigned(n / 28 % 12) + 1;
        std::string entry = "// " + std::to_string(month) + "/" + std::to_string(day) + "/2024 ";
        entry.append(entryTexts[n % entryTexts.size()]);
        appendLine(text, entry);
    }

    // For 1000 lines this is 5 + 100, leaving the unit line and 894 body lines. Below five lines
    // the head is cut short and nothing follows it.
    const std::size_t written = std::min(lineCount, headCount + changeLogCount);
    if (written < lineCount)
        appendLine(text, "unit Generated;");
    for (std::size_t n = written + 1; n < lineCount; ++n)
        appendLine(text, bodyLines[n % bodyLines.size()]);
    return text;
}

void writeGeneratedUnit(const std::string &path, std::size_t lineCount)
{
    const std::string text = generatedUnit(lineCount);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    // Flushing here reveals buffered write errors that the stream's destructor would swallow.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

ScratchDir::ScratchDir()
{
    // mkdtemp replaces the X's in place, so this must be writable and names the folder only after
    // the call.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillmark-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a scratch folder");
    path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    // Taking an error code keeps a failed removal from throwing out of the destructor, which would
    // terminate the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace quill::bench
