// Writes arbitrary bytes to a unit file, then runs "Open Unit", "Add Comment" and "Save Unit"
// twice over it and checks what the rules promise: an open either reads the block as described
// or is refused and changes nothing; a save writes the rebuilt head, the change log and the
// unit's own bytes from its unit line on as they stand, the block in the unit's line ends and
// behind its byte-order mark, or it fails with a known message and leaves the file as it was;
// a head whose line 3 or 5 is not in the tool's form is never written over; and a save never
// writes a change to the code a compiler sees, as both the code guard and the plain reader of
// reference_code.h see the code. Any broken promise aborts, so libFuzzer keeps the input.

#include "block_format.h"
#include "changelog_entry.h"
#include "code_guard.h"
#include "editing_state.h"
#include "quill_error.h"
#include "text_file.h"
#include "unit_encoding.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include "reference_code.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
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

// Where line `number` (from 1) of the bytes starts, by the reader's offsets.
std::size_t offsetOfLine(const std::string &bytes, std::size_t number)
{
    quill::LineReader reader{std::string_view(bytes)};
    std::string line;
    for (std::size_t at = 1; at < number && reader.next(line); ++at) {
    }
    return reader.offset();
}

std::string withBreaks(const Lines &lines)
{
    std::string text;
    for (const auto &line : lines)
        text += line + "\r\n";
    return text;
}

// Lines 3 and 5 in the form the save writes them from the fields: the tool's own lines. Line
// 5 is only when the year and company read from it give it back (or it holds the year alone).
bool isOwnLine(std::string_view line, std::size_t number)
{
    if (number == 3)
        return line.starts_with("// ");
    if (number != 5 || !line.starts_with("// Copyright (c) "))
        return false;
    const auto [year, company] = quill::yearAndCompanyFrom(line);
    const std::string yearAlone = "// Copyright (c) " + year;
    return line == yearAlone + " " + company || (company.empty() && line == yearAlone);
}

// Whether line `number` (from 1) starts the unit's body: it names "unit" in any ASCII letter
// case, and is no // comment (which the tool's own lines are), or it is the line adopt puts in
// front of a unit's own header.
bool opensBody(std::string_view line, std::size_t /*number*/)
{
    if (line == "// The unit's own header follows.")
        return true;
    const std::size_t text = line.find_first_not_of(" \t");
    if (text != std::string_view::npos && line.substr(text, 2) == "//")
        return false;
    for (std::size_t at = 0; at + 4 <= line.size(); ++at) {
        bool same = true;
        for (std::size_t k = 0; k < 4 && same; ++k) {
            const char c = line[at + k];
            const char lower = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
            same = lower == "unit"[k];
        }
        if (same)
            return true;
    }
    return false;
}

// The 1-based number of the first unit line, 0 when there is none.
std::size_t unitLineNumber(const Lines &lines)
{
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (opensBody(lines[n], n + 1))
            return n + 1;
    return 0;
}

// Whether the head is someone else's: the unit has lines, its first is not its unit line, and
// line 3 or line 5 is not the tool's own before the unit line (or is missing).
bool hasForeignHead(const Lines &lines, std::size_t unitLine)
{
    if (lines.empty() || unitLine == 1)
        return false;
    for (const std::size_t number : {std::size_t(3), std::size_t(5)}) {
        if (unitLine != 0 && unitLine <= number)
            return true;
        if (lines.size() < number || !isOwnLine(lines[number - 1], number))
            return true;
    }
    return false;
}

struct Expected {
    Lines head;
    Lines changeLog;
    bool foreignHead = false;
};

// What the reading rules make of the file's lines: a block before the unit line, as read,
// split into a head of five lines and a change log; a unit line first, or a head in another
// form, gives the default block's head and its last lines as the change log.
Expected expectedRead(const Lines &lines, std::size_t unitLine)
{
    Expected expected;
    const Lines block = quill::defaultBlock("Project Name", quill::currentYearText());
    if (unitLine == 1 || hasForeignHead(lines, unitLine)) {
        expected.foreignHead = unitLine != 1;
        expected.head.assign(block.begin(), block.begin() + 5);
        expected.changeLog.assign(block.begin() + 5, block.end());
        return expected;
    }
    const std::size_t blockSize = unitLine == 0 ? lines.size() : unitLine - 1;
    for (std::size_t n = 0; n < blockSize; ++n)
        (n < 5 ? expected.head : expected.changeLog).push_back(lines[n]);
    return expected;
}

// What the editing state holds before the open, so that a field the unit does not set, or an
// open that is refused, shows as left alone.
const Lines keptHead = {"// kept 1", "// kept 2", "// kept 3", "// kept 4", "// kept 5"};
const char *const keptProject = "Kept Project";
const char *const keptYear = "1999";
const char *const keptCompany = "Kept Ltd";
const char *const keptChangeLog = "// kept entry\r\n";

quill::EditingState stateBeforeOpen(const std::string &unitPath)
{
    quill::EditingState state;
    state.unitPath = unitPath;
    for (const auto &line : keptHead)
        state.head.append(line);
    state.project = keptProject;
    state.year = keptYear;
    state.company = keptCompany;
    state.changeLog.setText(keptChangeLog);
    return state;
}

void requireUnchanged(const quill::EditingState &state, const quill::EditingState &was)
{
    require(state.unitPath == was.unitPath, "a refused open keeps the file name");
    require(state.head.lines() == was.head.lines(), "a refused open keeps the head");
    require(state.project == was.project && state.year == was.year &&
                state.company == was.company && state.comment == was.comment,
            "a refused open keeps the fields");
    require(state.entryDate == was.entryDate, "a refused open keeps the date");
    require(state.changeLog.text() == was.changeLog.text(), "a refused open keeps the change log");
    require(state.unitTarget == was.unitTarget, "a refused open settles no file");
    require(state.blockOnDisk == was.blockOnDisk, "a refused open keeps what the last save knew");
}

void checkRead(const quill::EditingState &state, const Lines &input)
{
    const std::size_t unitLine = unitLineNumber(input);
    const Expected expected = expectedRead(input, unitLine);
    require(state.head.lines() == expected.head, "the head is the block's first lines");
    require(state.changeLog.text() == withBreaks(expected.changeLog),
            "the change log is the block's lines after the head");
    require(!state.unitTarget.empty(), "an open settles the file");
    require(state.foreignHead.has_value() == expected.foreignHead,
            "a head in another form is told apart");

    if (unitLine == 1 || expected.foreignHead) {
        require(state.project == "Project Name", "a unit without a block gets a project name");
        require(state.year == quill::currentYearText(), "and this year");
        require(state.company == keptCompany, "and keeps the company");
        return;
    }
    if (expected.head.size() >= 3)
        require(state.project == quill::projectNameFrom(expected.head[2]),
                "the project comes from line 3");
    else
        require(state.project == keptProject, "a block without line 3 keeps the project");
    if (expected.head.size() >= 5) {
        const auto [year, company] = quill::yearAndCompanyFrom(expected.head[4]);
        require(state.year == year && state.company == company,
                "the year and company come from line 5");
    } else {
        require(state.year == keptYear && state.company == keptCompany,
                "a block without line 5 keeps the year and company");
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

// A unit keeps LF line ends when it has a line break and every one is a lone LF; any other
// unit is written with CR LF.
std::string lineEndOf(std::string_view original)
{
    const bool lfAlone = original.find('\n') != std::string_view::npos &&
                         original.find("\r\n") == std::string_view::npos;
    return lfAlone ? "\n" : "\r\n";
}

std::string joined(const Lines &lines, const std::string &lineEnd)
{
    std::string text;
    for (const auto &line : lines)
        text += line + lineEnd;
    return text;
}

// Where the unit's own bytes start: its unit line, or the end when it has none.
std::size_t bodyOffset(const std::string &original, const Lines &input)
{
    const std::size_t unitLine = unitLineNumber(input);
    return unitLine == 0 ? original.size() : offsetOfLine(original, unitLine);
}

// The bytes a successful first save writes: the head with lines 3 and 5 rebuilt from the
// fields, the change log with the entry, and the unit's own bytes from its unit line on.
std::string expectedSave(const quill::EditingState &read, const Lines &input,
                         const std::string &original)
{
    Lines head = read.head.lines();
    head[2] = quill::projectLine(read.project);
    head[4] = quill::copyrightLine(read.year, read.company);

    const std::size_t unitLine = unitLineNumber(input);
    Lines lines = head;
    for (auto &line : changeLogAsSaved(expectedRead(input, unitLine).changeLog))
        lines.push_back(std::move(line));

    const bool marked = std::string_view(original).starts_with(byteOrderMark);
    return (marked ? std::string(byteOrderMark) : std::string()) +
           joined(lines, lineEndOf(original)) + original.substr(bodyOffset(original, input));
}

struct Failure {
    std::string text;    // "" when the save succeeded
    bool codeChange = false;
    long line = 0;       // the line a Refusal names
};

template <typename Save>
Failure failureOf(Save save)
{
    try {
        save();
        return {};
    } catch (const quill::Refusal &error) {
        return {error.what(), true, error.line};
    } catch (const quill::QuillError &error) {
        return {error.what(), false, 0};
    }
}

const std::string nulText = "This file holds NUL bytes: it is not a Pascal text unit";
const std::string ctrlZText = "This file starts with a Ctrl-Z byte: it is not a Pascal text unit";

// The three texts of a save the code guard refuses, each around the line it names.
const std::string droppedText = "Saving would change the code on line ";
const std::string droppedEnd = ": nothing was written. The unit holds a Ctrl-Z byte or a lone"
                               " carriage return, which a save drops; remove it first.";
const std::string intoCodeText = "Saving would turn line ";
const std::string intoCodeEnd = " of the Copyright/ID block into code: nothing was written."
                                " Make every line of the block a // comment.";
const std::string bodyText = "Saving would change the code on line ";
const std::string bodyEnd = ": nothing was written. Give the unit a Copyright/ID block of"
                            " five comment lines first.";
const std::string stringText =
    "Saving would change the line ends inside the multi-line string on line ";
const std::string stringEnd = ": nothing was written. They are part of the string, and a save"
                              " writes the unit's line ends anew; give the whole unit one kind"
                              " of line end first.";

// The end of the refusal of a change only Free Pascal's reading finds, after the line it names.
std::string nestedEnd(const quill::CodeChange &change)
{
    const std::string nested =
        change.nestedOpenLine == 0
            ? "Free Pascal nests { } and (* *) comments: take the { or (* that opens one inside"
              " another out of its comment"
            : "Free Pascal nests { } and (* *) comments, and the { or (* on line " +
                  std::to_string(change.nestedOpenLine) +
                  (change.nestedOpenInSavedText ? " of the saved unit" : " of the unit") +
                  " opens one inside another: take it out of its comment";
    return std::string(change.inSavedText ? " of the Copyright/ID block into code" : "") +
           " as Free Pascal reads it: nothing was written. " + nested + ", or " +
           ((change.nestedOpenLine != 0 ? change.nestedOpenInSavedText : change.inSavedText)
                ? "make every line of the block a // comment."
                : "give the unit a Copyright/ID block of five comment lines first.");
}

// Whether `text` reads `prefix`, the line number, " (", a line as refShowsLine accepts it, ")"
// and `suffix`.
bool namesLine(const std::string &text, const std::string &prefix, long line,
               const std::string &lineText, const std::string &suffix)
{
    const std::string start = prefix + std::to_string(line) + " (";
    const std::string end = ")" + suffix;
    // A NUL byte behind an end-of-file Ctrl-Z is no reason to refuse the file, and the line
    // the message names may hold one: the message quotes the line up to it.
    const auto nul = lineText.find('\0');
    if (nul != std::string::npos && text == start + lineText.substr(0, nul) + end)
        return true;
    if (text.size() < start.size() + end.size() || !text.starts_with(start) ||
        !text.ends_with(end))
        return false;
    const std::string_view shown =
        std::string_view(text).substr(start.size(), text.size() - start.size() - end.size());
    return reference::refShowsLine(lineText, shown);
}

// A Ctrl-Z or a lone CR anywhere in the unit: bytes the line rules drop from a save.
bool holdsDroppedBytes(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x1A')
            return true;
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))
            return true;
    }
    return false;
}

const std::string foreignEnd = ", so nothing was written. Give the unit a Copyright/ID block in"
                               " front of its own header first.";

// The refusal of a save below a line that is not a // comment, on disk or in the new block.
bool isNotPlainRefusal(const Failure &failure, const std::string &path)
{
    const std::string line = std::to_string(failure.line);
    return failure.codeChange
           && ((failure.text.starts_with("Line " + line + " of " + path
                                         + " is not a // comment line (")
                && failure.text.ends_with("): a save writes only below // comment lines, so"
                                          " nothing was written. Give the unit a Copyright/ID"
                                          " block in front of it first (quillmark-cli adopt"
                                          " puts one there)."))
               || (failure.text.starts_with("Line " + line + " of the Copyright/ID block would"
                                            " not be a // comment line (")
                   && failure.text.ends_with("): a save writes only // comment lines, so"
                                             " nothing was written. Make every line of the"
                                             " block a // comment.")));
}

// The refusal of a save that would drop a Ctrl-Z in the block on disk.
bool isCtrlZOnDiskRefusal(const Failure &failure)
{
    return failure.codeChange
           && failure.text == "Line " + std::to_string(failure.line)
                                  + " of the Copyright/ID block holds a Ctrl-Z byte, where Free"
                                    " Pascal ends the unit: a save would drop it and what a read"
                                    " skips behind it, so nothing was written. Remove it first.";
}

// The refusal of a file that is no Pascal source, at an open or a save.
bool isNotAUnitRefusal(const Failure &failure, const std::string &path)
{
    return failure.codeChange && failure.text.starts_with(path + " is not a Pascal unit: ")
           && failure.text.ends_with(", so it gets no Copyright/ID block. An include file gets"
                                     " one when its name ends in .inc.");
}

// The refusal of a save over a head in another form, for the unit at `path`.
bool isForeignHeadRefusal(const Failure &failure, const std::string &path)
{
    return failure.codeChange && failure.text.ends_with(foreignEnd)
           && (failure.text.starts_with("Line " + std::to_string(failure.line) + " of " + path)
               || failure.text.starts_with(path + " ends at line "
                                           + std::to_string(failure.line) + ", before"));
}

// Every text a save of this fuzzer may fail with, for the unit at `path`.
bool isKnownSaveFailure(const Failure &failure, const std::string &path)
{
    if (isForeignHeadRefusal(failure, path) || isNotPlainRefusal(failure, path)
        || isCtrlZOnDiskRefusal(failure) || isNotAUnitRefusal(failure, path))
        return true;
    static const std::string known[] = {
        nulText, ctrlZText,
        "The Copyright/ID block of " + path +
            " was changed by another program since it was opened. Open it again.",
    };
    for (const auto &text : known)
        if (failure.text == text)
            return !failure.codeChange;
    if (!failure.codeChange || !failure.text.starts_with("Saving would"))
        return false;
    const std::string line = std::to_string(failure.line);
    const auto around = [&](const std::string &prefix, const std::string &suffix) {
        return failure.text.starts_with(prefix + line + " (") &&
               failure.text.ends_with(")" + suffix);
    };
    const auto aroundNested = [&](const std::string &prefix) {
        return failure.text.starts_with(prefix + line + " (") &&
               failure.text.find(") as Free Pascal reads it: nothing was written. Free Pascal"
                                 " nests { } and (* *) comments") != std::string::npos;
    };
    return around(droppedText, droppedEnd) || around(intoCodeText, intoCodeEnd) ||
           around(bodyText, bodyEnd) || around(stringText, stringEnd) ||
           aroundNested(intoCodeText) || aroundNested(bodyText) ||
           failure.text == "Saving would put a Ctrl-Z byte on line " + line +
                               ", where the next read would end the unit: nothing was written."
                               " Remove it first.";
}

void requireSameCode(const std::string &before, const std::string &after, const char *what)
{
    const auto guard = quill::findCodeChange(before, after);
    const auto plain = reference::refChange(before, after);
    if (!guard && !plain)
        return;
    std::fprintf(stderr, "before: %s\nafter:  %s\nguard: %s\nreference: %s\n",
                 escaped(before).c_str(), escaped(after).c_str(),
                 guard ? escaped(guard->lineText).c_str() : "same code",
                 plain ? escaped(plain->lineText).c_str() : "same code");
    require(false, what);
}

void checkSaves(quill::EditingState &state, const Lines &input, const std::string &original,
                const std::string &settingsPath)
{
    const quill::EditingState afterRead = state;
    quill::ShortDateFormat format;
    state.comment = entryComment;
    state.entryDate = std::chrono::year{2025} / 3 / 7;
    quill::addChangeLogEntry(state, format);
    const std::string changeLogBeforeSave = state.changeLog.text();

    const std::string unitPath = state.unitPath;
    // Saved as the window saves: its editor shows the saved unit afterwards.
    std::optional<quill::SavedUnitView> shown;
    const Failure first = failureOf([&] { quill::saveUnit(state, settingsPath, &shown); });
    const std::string firstSaved = readFile(unitPath);
    const std::size_t headSize = afterRead.head.count();
    if (!first.text.empty()) {
        // Which text it must be, the cases below tell.
        requireEqual(firstSaved, original, "a failed save leaves the unit as it was");
        require(state.changeLog.text() == changeLogBeforeSave,
                "a failed save keeps the change log");
    }

    if (input.empty() && original.find('\x1A') != std::string::npos) {
        // A lone Ctrl-Z: the save would drop it.
        require(isCtrlZOnDiskRefusal(first), "a lone Ctrl-Z is not dropped");
        return;
    } else if (input.empty()) {
        // Nothing was read (an empty file), so the save writes the editor, which is empty too.
        require(first.text.empty(), "a unit without lines saves");
        const bool marked = std::string_view(original).starts_with(byteOrderMark);
        requireEqual(firstSaved, marked ? std::string(byteOrderMark) : std::string(),
                     "a unit without lines is saved as the empty editor");
    } else if (afterRead.foreignHead) {
        if (!isForeignHeadRefusal(first, unitPath))
            std::fprintf(stderr, "failure: %s\n", escaped(first.text).c_str());
        require(isForeignHeadRefusal(first, unitPath),
                "a head in another form is refused, naming its line");
        return;
    } else if (original.substr(0, bodyOffset(original, input)).find('\x1A')
               != std::string::npos) {
        // Free Pascal ends the unit at it, a read ends the line: never dropped by a save.
        if (!isCtrlZOnDiskRefusal(first))
            std::fprintf(stderr, "failure: %s\n", escaped(first.text).c_str());
        require(isCtrlZOnDiskRefusal(first), "a Ctrl-Z in the block on disk is refused");
        return;
    } else {
        require(headSize >= 5, "a head of the tool's own has five lines at least");
        const std::string expected = expectedSave(afterRead, input, original);
        const auto change = reference::refChange(original, expected);
        if (change) {
            // The save would change the code: the guard must refuse it, naming the line the
            // plain reader names, in the text that fits the cause.
            if (!first.codeChange)
                std::fprintf(stderr, "would write: %s\nreference: line %ld (%s)\n",
                             escaped(expected).c_str(), change->line,
                             escaped(change->lineText).c_str());
            require(first.codeChange, "a save that would change the code is refused");
            require(first.line == change->line, "the refusal names the line the reader finds");
            const bool fits =
                holdsDroppedBytes(original.substr(0, bodyOffset(original, input)))
                    ? namesLine(first.text, droppedText, change->line, change->lineText,
                                droppedEnd)
                : change->cause == quill::ChangeCause::stringLineEnds
                    ? namesLine(first.text, stringText, change->line, change->lineText,
                                stringEnd)
                : change->cause == quill::ChangeCause::nestedComments
                    ? namesLine(first.text, change->inSavedText ? intoCodeText : bodyText,
                                change->line, change->lineText, nestedEnd(*change))
                : change->inSavedText
                    ? namesLine(first.text, intoCodeText, change->line, change->lineText,
                                intoCodeEnd)
                    : namesLine(first.text, bodyText, change->line, change->lineText, bodyEnd);
            if (!fits)
                std::fprintf(stderr, "failure: %s\n", escaped(first.text).c_str());
            require(fits, "the refusal names the changed line for its cause");
            return;
        }
        // Code that stays the same may still stand above what the save writes, where only
        // // comment lines may.
        if (isNotPlainRefusal(first, unitPath) || isNotAUnitRefusal(first, unitPath))
            return;
        if (!first.text.empty())
            std::fprintf(stderr, "failure: %s\n", escaped(first.text).c_str());
        require(first.text.empty(), "a unit with a full head and unchanged code saves");
        requireEqual(firstSaved, expected,
                     "the saved unit is the head, the change log and the unit's own lines");
    }
    // The central promise: what was written holds the code the unit held.
    requireSameCode(original, firstSaved, "a save keeps the code a compiler sees");

    // Saving again without reading must not write the content twice: the file either comes
    // out the same or the save stops and leaves it alone. QUILLMARK_FUZZ_ONE_SAVE=1 leaves this
    // out, so that a long run can look past a known failure here for other ones.
    if (std::getenv("QUILLMARK_FUZZ_ONE_SAVE"))
        return;
    const Failure second = failureOf([&] { quill::saveUnit(state, settingsPath, &shown); });
    const std::string secondSaved = readFile(unitPath);
    requireEqual(secondSaved, firstSaved, "a second save writes the same unit, or nothing");
    if (!second.text.empty())
        std::fprintf(stderr, "failure: %s\n", escaped(second.text).c_str());
    require(second.text.empty() || isKnownSaveFailure(second, unitPath),
            "a second save fails only in a known text");
}

}  // namespace

const std::string notUtf16Text = "This file starts with a UTF-16 byte-order mark but holds no "
                                 "UTF-16 text: it is not a Pascal text unit";

std::string withPath(std::string text, const std::string &from, const std::string &to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to), at += to.size();
    return text;
}

// A UTF-16 unit is read into UTF-8 and written back in its own form: an open, an entry and a
// save do to it what they do to the same text in a UTF-8 file, with the same refusals, and the
// file ends as that file does, in UTF-16 behind the same mark.
void checkUtf16Unit(std::string_view bytes, quill::EncodingForm form)
{
    const std::string utf16Path = scratchFolder().file("fuzzed16.pas");
    const std::string utf8Path = scratchFolder().file("fuzzed8.pas");
    writeFile(utf16Path, reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    const bool bigEndian = form == quill::EncodingForm::utf16be;
    const std::optional<std::string> text = quill::utf8FromUtf16(bytes.substr(2), bigEndian);

    quill::EditingState state = stateBeforeOpen(utf16Path);
    const Failure readFailure = failureOf([&] { quill::readUnit(state); });
    if (!text) {
        require(readFailure.text == notUtf16Text, "a unit that is no UTF-16 is refused");
        requireEqual(readFile(utf16Path), std::string(bytes), "a refused unit stays as it was");
        return;
    }
    writeFile(utf8Path, reinterpret_cast<const std::uint8_t *>(text->data()), text->size());
    quill::EditingState plain = stateBeforeOpen(utf8Path);
    const Failure plainReadFailure = failureOf([&] { quill::readUnit(plain); });
    requireEqual(readFailure.text, withPath(plainReadFailure.text, utf8Path, utf16Path),
                 "a UTF-16 unit opens as its text in UTF-8 does");
    if (!readFailure.text.empty())
        return;

    quill::ShortDateFormat format;
    format.pattern = "yyyy-mm-dd";
    const std::chrono::year_month_day date{std::chrono::year{2026}, std::chrono::December,
                                           std::chrono::day{17}};
    for (quill::EditingState *unit : {&state, &plain}) {
        unit->comment = "fuzzed \xC3\xBC";
        unit->entryDate = date;
    }
    const Failure added = failureOf([&] { quill::addChangeLogEntry(state, format); });
    const Failure plainAdded = failureOf([&] { quill::addChangeLogEntry(plain, format); });
    requireEqual(added.text, plainAdded.text, "an entry goes into both alike");
    const Failure saved = failureOf([&] { quill::saveUnitFile(state); });
    const Failure plainSaved = failureOf([&] { quill::saveUnitFile(plain); });
    requireEqual(saved.text, withPath(plainSaved.text, utf8Path, utf16Path),
                 "a UTF-16 unit saves as its text in UTF-8 does");
    const std::string expected =
        std::string(bytes.substr(0, 2)) + quill::utf16FromUtf8(readFile(utf8Path), bigEndian);
    requireEqual(readFile(utf16Path), expected,
                 "a UTF-16 unit holds the UTF-8 file's text, in its own form");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (const auto mark = quill::byteOrderMarkOf({reinterpret_cast<const char *>(data), size});
        mark == quill::EncodingForm::utf16le || mark == quill::EncodingForm::utf16be) {
        checkUtf16Unit({reinterpret_cast<const char *>(data), size}, *mark);
        return 0;
    }
    const std::string unitPath = scratchFolder().file("fuzzed.pas");
    const std::string settingsPath = scratchFolder().file("fuzz.INI");
    writeFile(unitPath, data, size);
    const Lines input = readLines(unitPath);
    const std::string original = readFile(unitPath);

    quill::EditingState state = stateBeforeOpen(unitPath);
    const quill::EditingState beforeOpen = state;
    const Failure readFailure = failureOf([&] { quill::readUnit(state); });
    if (!readFailure.text.empty()) {
        // Only a binary file is refused, and the refusal changes nothing.
        const std::string_view bytes(reinterpret_cast<const char *>(data), size);
        const std::size_t start = bytes.starts_with(byteOrderMark) ? byteOrderMark.size() : 0;
        if (isNotAUnitRefusal(readFailure, unitPath)) {
            // Refused before it is given a block; a save writes no block in front of it either.
            requireUnchanged(state, beforeOpen);
            const Failure saveFailure = failureOf([&] { quill::saveUnit(state, settingsPath); });
            require(isKnownSaveFailure(saveFailure, unitPath), "no block goes in front of it");
            requireEqual(readFile(unitPath), original, "a file that is no unit stays as it was");
            return 0;
        }
        if (readFailure.text == ctrlZText) {
            require(size > start + 1 && bytes[start] == '\x1a',
                    "a file refused for its Ctrl-Z starts with one and goes on after it");
        } else {
            require(readFailure.text == nulText, "a read fails only for a binary file");
            require(std::memchr(data, 0, size) != nullptr, "a refused file holds a NUL byte");
        }
        requireUnchanged(state, beforeOpen);
        // A save of the state the refused open left is refused for the same reason.
        const Failure saveFailure = failureOf([&] { quill::saveUnit(state, settingsPath); });
        require(saveFailure.text == readFailure.text, "a refused file cannot be saved");
        requireEqual(readFile(unitPath), original, "a refused file stays as it was");
        return 0;
    }
    checkRead(state, input);
    checkSaves(state, input, original, settingsPath);
    return 0;
}
