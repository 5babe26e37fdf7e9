#include "block_format.h"
#include "changelog_entry.h"
#include "company_setting.h"
#include "editing_state.h"
#include "quill_error.h"
#include "saved_unit_view.h"
#include "test_support.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quill;
using quill::test::fixturePath;
using quill::test::readBytes;
using quill::test::TempDir;
using quill::test::writeBytes;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

const std::string byteOrderMark = "\xEF\xBB\xBF";

// A unit copied from tests/data into a folder of its own, read as "Open Unit" reads it.
struct OpenedUnit {
    std::string path;
    std::string settingsPath;
    EditingState state;
    // The saved unit the editor shows after a save, as a window keeps it.
    std::optional<SavedUnitView> shown;

    const std::string &editorText() const
    {
        return shown ? shown->text() : state.changeLog.text();
    }
};

Lines linesOf(const std::string &text)
{
    LineBuffer lines;
    lines.setText(text);
    return lines.splitLines();
}

OpenedUnit openCopy(const std::string &folder, const std::string &fixture)
{
    OpenedUnit unit;
    unit.path = folder + "/unit.pas";
    unit.settingsPath = folder + "/quillmark.INI";
    writeBytes(unit.path, readBytes(fixturePath(fixture)));
    unit.state.unitPath = unit.path;
    unit.state.company = "company before";
    readUnit(unit.state);
    return unit;
}

// The failure's text, or "" when the save went through.
std::string saveFailure(EditingState &state, const std::string &settingsPath,
                        std::optional<SavedUnitView> *shown = nullptr)
{
    try {
        saveUnit(state, settingsPath, shown);
        return "";
    } catch (const QuillError &error) {
        return error.what();
    }
}

std::string storedCompany(const std::string &settingsPath)
{
    EditingState state;
    state.company = "not loaded";
    loadCompany(state, settingsPath);
    return state.company;
}

Lines folderEntries(const std::string &folder)
{
    Lines names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t openFileCount()
{
    return std::size_t(std::distance(fs::directory_iterator("/proc/self/fd"),
                                     fs::directory_iterator()));
}

std::size_t occurrences(const std::string &text, const std::string &part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

void typeANote(EditingState &state)
{
    state.year = "2025";
    state.company = "Acme Ltd";
    // Below the default block's last line, which a read gives as the change log's last line.
    state.changeLog.setText(state.changeLog.text() + "// 03/07/2025 first note");
}

struct SaveCase {
    const char *fixture;
    const char *expected;
    bool byteOrderMark;
    void (*edit)(EditingState &);
};

class SaveUnitResults : public testing::TestWithParam<SaveCase> {};

// The editor's text has CR LF between its lines whatever the unit's own line ends are.
std::string withCrLf(const std::string &text)
{
    std::string converted;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        if (text[pos] == '\n' && (pos == 0 || text[pos - 1] != '\r'))
            converted += '\r';
        converted += text[pos];
    }
    return converted;
}

TEST_P(SaveUnitResults, WriteHeadChangeLogAndBodyInTheUnitsLineEnds)
{
    const SaveCase &c = GetParam();
    TempDir dir;
    OpenedUnit unit = openCopy(dir.path(), c.fixture);
    if (c.edit)
        c.edit(unit.state);

    saveUnit(unit.state, unit.settingsPath, &unit.shown);

    const std::string expected = readBytes(fixturePath(c.expected));
    EXPECT_EQ(readBytes(unit.path), (c.byteOrderMark ? byteOrderMark : "") + expected);
    // The editor shows every line of it ended, the last one too.
    EXPECT_EQ(unit.editorText(),
              withCrLf(expected.ends_with('\n') ? expected : expected + "\n"));
    EXPECT_EQ(storedCompany(unit.settingsPath), unit.state.company);
    EXPECT_EQ(folderEntries(dir.path()), (Lines{"quillmark.INI", "unit.pas"}));
}

INSTANTIATE_TEST_SUITE_P(
    Units, SaveUnitResults,
    testing::Values(SaveCase{"full_block.pas", "full_block_saved.pas", false, nullptr},
                    // a unit saved once comes out of a read and a save unchanged
                    SaveCase{"full_block_saved.pas", "full_block_saved.pas", false, nullptr},
                    SaveCase{"unit_on_line_1_saved.pas", "unit_on_line_1_saved.pas", false,
                             nullptr},
                    // a unit whose lines end in LF alone keeps LF
                    SaveCase{"full_block_lf.pas", "full_block_lf_saved.pas", false, nullptr},
                    // the body is copied as it stands, a missing break at its end too
                    SaveCase{"full_block_no_final_break.pas", "full_block_no_final_break.pas",
                             false, nullptr},
                    // lines in other forms than the tool's are written back as they were read
                    SaveCase{"own_head_brace_lines.pas", "own_head_brace_lines.pas", false,
                             nullptr},
                    SaveCase{"no_unit_line.pas", "no_unit_line.pas", false, nullptr},
                    SaveCase{"unit_on_line_1.pas", "unit_on_line_1_saved.pas", false, typeANote},
                    SaveCase{"bom_full_block.pas", "full_block_saved.pas", true, nullptr},
                    SaveCase{"bom_unit_on_line_1.pas", "unit_on_line_1_saved.pas", true,
                             typeANote}),
    [](const testing::TestParamInfo<SaveCase> &info) {
        const std::string name = info.param.fixture;
        return name.substr(0, name.find('.'));
    });

TEST(saveUnit, ByteOrderMarkStandsOnlyAtTheStart)
{
    for (const char *fixture : {"bom_full_block.pas", "bom_unit_on_line_1.pas"}) {
        TempDir dir;
        OpenedUnit unit = openCopy(dir.path(), fixture);
        saveUnit(unit.state, unit.settingsPath, &unit.shown);
        const std::string saved = readBytes(unit.path);
        EXPECT_TRUE(saved.starts_with(byteOrderMark)) << fixture;
        EXPECT_EQ(occurrences(saved, byteOrderMark), 1u) << fixture;
        EXPECT_EQ(occurrences(unit.editorText(), byteOrderMark), 0u) << fixture;
        // and a second save neither loses it nor doubles it
        saveUnit(unit.state, unit.settingsPath, &unit.shown);
        EXPECT_EQ(readBytes(unit.path), saved) << fixture;
    }
}

// A mark behind a lone CR would reach line 1 itself, since a read drops the CR: the mark and the
// code around it would change, so the save is refused and the unit stays as it was.
TEST(saveUnit, ByteOrderMarkBehindALoneCrIsRefused)
{
    TempDir dir;
    OpenedUnit unit = openCopy(dir.path(), "bom_after_lone_cr.pas");
    EXPECT_EQ(saveFailure(unit.state, unit.settingsPath),
              "Saving would change the code on line 2 (\xEF\xBB\xBF): nothing was written. The unit"
              " holds a Ctrl-Z byte or a lone carriage return, which a save drops; remove it first.");
    EXPECT_EQ(readBytes(unit.path), readBytes(fixturePath("bom_after_lone_cr.pas")));
}

// The first mark is the file's; a second one right behind it is a byte of line 1, which is then
// no // comment line to a compiler: a save writes nothing below it, and the bytes stay.
TEST(saveUnit, SecondByteOrderMarkIsKeptAsPartOfLineOne)
{
    TempDir dir;
    OpenedUnit unit = openCopy(dir.path(), "bom_twice.pas");
    EXPECT_EQ(saveFailure(unit.state, unit.settingsPath),
              "Line 1 of " + unit.path + " is not a // comment line (\xEF\xBB\xBF//): a save"
              " writes only below // comment lines, so nothing was written. Give the unit a"
              " Copyright/ID block in front of it first (quillmark-cli adopt puts one there).");
    EXPECT_EQ(readBytes(unit.path), readBytes(fixturePath("bom_twice.pas")));
}

TEST(saveUnit, RebuildsProjectAndCopyrightLinesFromTheFields)
{
    TempDir dir;
    OpenedUnit unit = openCopy(dir.path(), "full_block.pas");
    unit.state.project = "Renamed";
    unit.state.year = "2026";
    unit.state.company = "";
    unit.state.comment = "changed the header";
    unit.state.entryDate = std::chrono::year_month_day{
        std::chrono::year{2026}, std::chrono::January, std::chrono::day{5}};
    addChangeLogEntry(unit.state, ShortDateFormat{});

    saveUnit(unit.state, unit.settingsPath, &unit.shown);

    const std::string rule = "//" + std::string(78, '*');
    const Lines lines = linesOf(unit.editorText());
    EXPECT_EQ(lines, (Lines{rule, "//", "// Renamed", "//", "// Copyright (c) 2026 ", "//",
                            "// 1/5/2026 changed the header", "// 12/01/2024 Second entry",
                            "// 11/15/2024 { braced entry }", rule, "unit Demo;", "",
                            "interface", "{ body brace }", "implementation", "end."}));
    EXPECT_EQ(unit.state.head.lines(), Lines(lines.begin(), lines.begin() + 5));
    EXPECT_EQ(storedCompany(unit.settingsPath), "");
}

TEST(saveUnit, EmptyUnitFileReceivesTheEditorsTextUnchanged)
{
    TempDir dir;
    OpenedUnit unit = openCopy(dir.path(), "empty.pas");
    unit.state.changeLog.setText("// typed\r\n// no break");
    unit.state.company = "Empty Co";

    saveUnit(unit.state, unit.settingsPath, &unit.shown);

    EXPECT_EQ(readBytes(unit.path), "// typed\r\n// no break");
    EXPECT_EQ(unit.editorText(), "// typed\r\n// no break");
    EXPECT_EQ(unit.state.head.count(), 0u);
    EXPECT_EQ(storedCompany(unit.settingsPath), "Empty Co");
}

// A unit line within the first five lines leaves no room for the tool's own lines 3 and 5: the
// save would write over it. A head list shorter than five lines fails as a list does.
TEST(saveUnit, HeadTooShortWritesNothingAndKeepsTheChangeLog)
{
    const auto keepTwoLines = [](EditingState &state) {
        const auto lines = state.head.lines();
        state.head.clear();
        state.head.append(lines[0]);
        state.head.append(lines[1]);
    };
    const auto keepFourLines = [](EditingState &state) {
        const auto lines = state.head.lines();
        state.head.clear();
        for (std::size_t index = 0; index < 4; ++index)
            state.head.append(lines[index]);
    };
    const struct {
        const char *fixture;
        std::function<void(EditingState &)> shorten;
        std::string failure;  // %s for the unit's path
    } cases[] = {
        {"unit_on_line_3.pas", nullptr,
         "Line 3 of %s is not this tool's project line (unit Third;): saving would overwrite"
         " it, so nothing was written. Give the unit a Copyright/ID block in front of its own"
         " header first."},
        {"unit_on_line_5.pas", nullptr,
         "Line 5 of %s is not this tool's copyright line (unit Five;): saving would overwrite"
         " it, so nothing was written. Give the unit a Copyright/ID block in front of its own"
         " header first."},
        {"full_block.pas", keepTwoLines, "List index out of bounds (2)"},
        {"full_block.pas", keepFourLines, "List index out of bounds (4)"},
    };
    for (const auto &c : cases) {
        TempDir dir;
        OpenedUnit unit = openCopy(dir.path(), c.fixture);
        if (c.shorten)
            c.shorten(unit.state);
        unit.state.changeLog.setText("// typed by the user\r\n");
        const std::size_t headCount = unit.state.head.count();
        const std::size_t filesOpen = openFileCount();
        std::string failure = c.failure;
        if (const auto at = failure.find("%s"); at != std::string::npos)
            failure.replace(at, 2, unit.path);

        EXPECT_EQ(saveFailure(unit.state, unit.settingsPath), failure);

        EXPECT_EQ(readBytes(unit.path), readBytes(fixturePath(c.fixture))) << c.fixture;
        EXPECT_EQ(unit.state.changeLog.text(), "// typed by the user\r\n") << c.fixture;
        EXPECT_EQ(unit.state.head.count(), headCount) << c.fixture;
        EXPECT_FALSE(fs::exists(unit.settingsPath)) << c.fixture;
        EXPECT_EQ(openFileCount(), filesOpen) << c.fixture << ": the unit was left open";
    }
}

TEST(saveUnit, UnreadableUnitGivesTheInputOutputText)
{
    TempDir dir;
    fs::create_directory(dir.file("folder.pas"));
    const struct {
        std::string unitFileName;
        const char *failure;
    } cases[] = {
        {"", "File not found"},  // a save before any unit was chosen
        {dir.file("removed.pas"), "File not found"},
        {dir.file("folder.pas"), "I/O error 21"},
    };
    for (const auto &c : cases) {
        EditingState state;
        state.unitPath = c.unitFileName;
        state.changeLog.setText("// log\r\n");
        EXPECT_EQ(saveFailure(state, dir.file("quillmark.INI")), c.failure) << c.unitFileName;
        EXPECT_EQ(state.changeLog.text(), "// log\r\n");
    }
    EXPECT_EQ(folderEntries(dir.path()), Lines{"folder.pas"});
}

// Runs a save as a user the permission checks apply to; gives back the failure and the status.
std::string unprivilegedSaveFailure(const std::string &folder, const std::string &settingsPath)
{
    return test::runUnprivileged([&] {
        EditingState state;
        state.unitPath = folder + "/unit.pas";
        readUnit(state);
        return saveFailure(state, settingsPath);
    });
}

TEST(saveUnit, FileTurnedBinaryBeforeTheSaveIsLeftAsItWas)
{
    TempDir dir;
    OpenedUnit unit = openCopy(dir.path(), "full_block.pas");
    const std::string binary = readBytes(fixturePath("binary_with_nul_bytes.pas"));
    writeBytes(unit.path, binary);

    EXPECT_EQ(saveFailure(unit.state, unit.settingsPath),
              "This file holds NUL bytes: it is not a Pascal text unit");
    EXPECT_EQ(readBytes(unit.path), binary);
    EXPECT_FALSE(fs::exists(unit.settingsPath));
    EXPECT_EQ(folderEntries(dir.path()), Lines{"unit.pas"});
}

TEST(saveUnit, ReadOnlyUnitIsLeftAsItWas)
{
    TempDir dir;
    const std::string folder = dir.file("open");
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms(0777));
    const std::string unit = folder + "/unit.pas";
    writeBytes(unit, readBytes(fixturePath("full_block.pas")));
    fs::permissions(unit, fs::perms(0444));

    EXPECT_EQ(unprivilegedSaveFailure(folder, folder + "/quillmark.INI"),
              "Cannot create file \"" + unit + "\". Permission denied");
    EXPECT_EQ(readBytes(unit), readBytes(fixturePath("full_block.pas")));
    EXPECT_EQ(fs::status(unit).permissions(), fs::perms(0444));
    EXPECT_EQ(folderEntries(folder), Lines{"unit.pas"});
}

TEST(saveUnit, UnitInReadOnlyFolderIsLeftAsItWas)
{
    TempDir dir;
    const std::string folder = dir.file("closed");
    const std::string settingsFolder = dir.file("settings");
    fs::create_directory(folder);
    fs::create_directory(settingsFolder);
    fs::permissions(settingsFolder, fs::perms(0777));
    const std::string unit = folder + "/unit.pas";
    writeBytes(unit, readBytes(fixturePath("full_block.pas")));
    fs::permissions(unit, fs::perms(0666));
    fs::permissions(folder, fs::perms(0555));

    const std::string failure = unprivilegedSaveFailure(folder, settingsFolder + "/q.INI");
    fs::permissions(folder, fs::perms(0755));

    EXPECT_EQ(failure, "Cannot create file \"" + unit + "\". Permission denied");
    EXPECT_EQ(readBytes(unit), readBytes(fixturePath("full_block.pas")));
    EXPECT_EQ(folderEntries(folder), Lines{"unit.pas"});
    EXPECT_TRUE(folderEntries(settingsFolder).empty());
}

TEST(saveUnit, FullDiskLeavesTheUnitAndNoTemporaryFile)
{
    TempDir dir;
    OpenedUnit unit = openCopy(dir.path(), "full_block.pas");
    unit.state.company = "New Co";
    const std::size_t filesOpen = openFileCount();

    // Writing past RLIMIT_FSIZE fails with EFBIG like a full disk with ENOSPC, once SIGXFSZ no
    // longer ends the process.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tight = saved;
    tight.rlim_cur = 100;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &tight);
    const std::string failure = saveFailure(unit.state, unit.settingsPath);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(failure, "Stream write error");
    EXPECT_EQ(readBytes(unit.path), readBytes(fixturePath("full_block.pas")));
    EXPECT_EQ(folderEntries(dir.path()), Lines{"unit.pas"});
    EXPECT_EQ(openFileCount(), filesOpen);

    // With room again the next save writes the unit once, not its content twice.
    saveUnit(unit.state, unit.settingsPath, &unit.shown);
    EXPECT_EQ(readBytes(unit.path), readBytes(fixturePath("full_block_new_company.pas")));
}

TEST(saveUnit, SymbolicLinkStaysALink)
{
    TempDir dir;
    fs::create_directory(dir.file("real"));
    const std::string target = dir.file("real/unit.pas");
    writeBytes(target, readBytes(fixturePath("full_block.pas")));
    const std::string link = dir.file("link.pas");
    fs::create_symlink("real/unit.pas", link);

    EditingState state;
    state.unitPath = link;
    readUnit(state);
    state.company = "New Co";
    saveUnit(state, dir.file("quillmark.INI"));

    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(fs::read_symlink(link), "real/unit.pas");
    EXPECT_EQ(readBytes(target), readBytes(fixturePath("full_block_new_company.pas")));
    EXPECT_EQ(folderEntries(dir.file("real")), Lines{"unit.pas"});
}

TEST(saveUnit, KeepsPermissionBits)
{
    for (const auto mode : {fs::perms(0640), fs::perms(0755), fs::perms(0600)}) {
        TempDir dir;
        OpenedUnit unit = openCopy(dir.path(), "full_block.pas");
        fs::permissions(unit.path, mode);
        saveUnit(unit.state, unit.settingsPath, &unit.shown);
        EXPECT_EQ(fs::status(unit.path).permissions(), mode);
    }
}

TEST(saveUnit, KeepsOwnerAndGroup)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another owner needs root";
    TempDir dir;
    OpenedUnit unit = openCopy(dir.path(), "full_block.pas");
    ASSERT_EQ(chown(unit.path.c_str(), 65534, 65534), 0);
    saveUnit(unit.state, unit.settingsPath, &unit.shown);
    struct stat after {};
    ASSERT_EQ(stat(unit.path.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u);
}

TEST(saveUnit, RefusedSettingsComeAfterTheUnitIsWritten)
{
    TempDir dir;
    OpenedUnit unit = openCopy(dir.path(), "full_block.pas");
    // A plain file where the settings folder should be: the save cannot create the folder.
    writeBytes(dir.file("not-a-folder"), "");
    const std::string settingsPath = dir.file("not-a-folder/quillmark.INI");
    unit.state.company = "New Co";
    EXPECT_EQ(saveFailure(unit.state, settingsPath), "Unable to write to " + settingsPath);
    EXPECT_EQ(readBytes(unit.path), readBytes(fixturePath("full_block_new_company.pas")));
}

class SecondSave : public testing::TestWithParam<const char *> {};

TEST_P(SecondSave, WritesTheUnitOnceAgain)
{
    TempDir dir;
    OpenedUnit unit = openCopy(dir.path(), GetParam());
    saveUnit(unit.state, unit.settingsPath, &unit.shown);
    const std::string firstSave = readBytes(unit.path);
    const std::string afterFirst = unit.editorText();

    saveUnit(unit.state, unit.settingsPath, &unit.shown);

    EXPECT_EQ(readBytes(unit.path), firstSave);
    EXPECT_EQ(unit.editorText(), afterFirst);
    // As a read of the saved unit finds it: a default block's lines 6 to 8 now belong to the
    // change log.
    const Lines saved = linesOf(unit.editorText());
    ASSERT_GE(saved.size(), 5u);
    EXPECT_EQ(unit.state.head.lines(), Lines(saved.begin(), saved.begin() + 5));
    EXPECT_TRUE(unit.shown);
}

INSTANTIATE_TEST_SUITE_P(Units, SecondSave,
                         testing::Values("full_block.pas", "unit_on_line_1.pas",
                                         "own_head_brace_lines.pas", "no_unit_line.pas",
                                         "bom_full_block.pas", "changelog_mentions_units.pas"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             const std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

TEST(SecondSave, EntryAfterASaveGoesIntoTheChangeLog)
{
    const ShortDateFormat format;
    TempDir savedDir;
    OpenedUnit saved = openCopy(savedDir.path(), "full_block.pas");
    TempDir freshDir;
    OpenedUnit fresh = openCopy(freshDir.path(), "full_block.pas");
    for (EditingState *state : {&saved.state, &fresh.state}) {
        state->comment = "after the save";
        state->project = "Changed";
    }

    saveUnit(saved.state, saved.settingsPath, &saved.shown);
    addChangeLogEntry(saved.state, format, &saved.shown);
    addChangeLogEntry(fresh.state, format, &fresh.shown);

    // As if the saved unit had been read again: the change log alone in the editor.
    EXPECT_FALSE(saved.shown);
    EXPECT_EQ(saved.state.changeLog.splitLines().size(), 5u);
    EXPECT_EQ(saved.state.changeLog.text(), fresh.state.changeLog.text());
    EXPECT_EQ(saved.state.head.count(), 5u);
    EXPECT_EQ(saved.state.project, "Changed");

    saveUnit(saved.state, saved.settingsPath, &saved.shown);
    saveUnit(fresh.state, fresh.settingsPath, &fresh.shown);
    EXPECT_EQ(readBytes(saved.path), readBytes(fresh.path));
    EXPECT_EQ(occurrences(readBytes(saved.path), "unit Demo;"), 1u);
}

TEST(SecondSave, KeepsWhatTheUserEditedInTheSavedBlock)
{
    TempDir dir;
    OpenedUnit unit = openCopy(dir.path(), "full_block.pas");
    saveUnit(unit.state, unit.settingsPath, &unit.shown);
    std::string text = unit.editorText();
    const std::string entry = "// 12/01/2024 Second entry";
    text.replace(text.find(entry), entry.size(), "// 12/01/2024 Second entry, reworded");
    // Line 1 is free: whatever // comment it holds is written again. Any other text there would
    // stand above what a save writes, and is refused.
    const std::string rule = "//" + std::string(78, '*');
    const std::string firstSaved = readBytes(unit.path);
    std::string braced = text;
    braced.replace(0, rule.size(), "{ rule }");
    EditingState attempt = unit.state;
    std::optional<SavedUnitView> attemptShown = unit.shown;
    attemptShown->setText(braced);
    EXPECT_EQ(saveFailure(attempt, unit.settingsPath, &attemptShown),
              "Line 1 of the Copyright/ID block would not be a // comment line ({ rule }): a save"
              " writes only // comment lines, so nothing was written. Make every line of the block"
              " a // comment.");
    EXPECT_EQ(readBytes(unit.path), firstSaved);
    text.replace(0, rule.size(), "// rule");
    unit.shown->setText(text);

    saveUnit(unit.state, unit.settingsPath, &unit.shown);

    std::string expected = readBytes(fixturePath("full_block_saved.pas"));
    expected.replace(expected.find(entry), entry.size(), "// 12/01/2024 Second entry, reworded");
    expected.replace(0, rule.size(), "// rule");
    EXPECT_EQ(readBytes(unit.path), expected);
}

}  // namespace

// After a save the editor shows the whole unit, but a save takes the body from the file: an
// edit from the unit line on is refused, not dropped, and leaves unit and editor as they were.
TEST(SecondSave, RefusesWhatTheEditorChangedInTheBody)
{
    const std::string refusal = "The unit's text was changed in the editor from line %d on, where"
                                " its body starts; the body is saved as it stands in the file, so"
                                " nothing was written. Undo that change, or open the unit again.";
    const auto refusalAt = [&](int line) {
        std::string text = refusal;
        return text.replace(text.find("%d"), 2, std::to_string(line));
    };
    const struct {
        const char *name;
        std::string from;
        std::string to;
        std::string failure;
    } cases[] = {
        {"a comment added to the body", "end.", "{ edited } end.", refusalAt(10)},
        {"a line added after the last", "end.\r\n", "end.\r\n// more\r\n", refusalAt(10)},
        {"the unit line changed", "unit Demo;", "unit Demo2;", refusalAt(10)},
        {"a letter of the body changed, its length kept", "end.", "End.", refusalAt(10)},
        {"a change-log line that now names a unit", "// 12/01/2024 Second entry",
         "{ 12/01/2024 unit tests }", refusalAt(7)},
        {"a // change-log line that names units", "// 12/01/2024 Second entry",
         "// 12/01/2024 unit tests for the community", ""},
        {"a change-log line reworded", "Second entry", "Second entry, reworded", ""},
        {"a line added to the change log", "\r\nunit Demo;", "\r\n// new\r\nunit Demo;", ""},
    };
    for (const auto &c : cases) {
        TempDir dir;
        OpenedUnit unit = openCopy(dir.path(), "full_block.pas");
        saveUnit(unit.state, unit.settingsPath, &unit.shown);
        const std::string savedBytes = readBytes(unit.path);
        std::string text = unit.editorText();
        ASSERT_NE(text.find(c.from), std::string::npos) << c.name;
        text.replace(text.find(c.from), c.from.size(), c.to);
        unit.shown->setText(text);
        const Lines head = unit.state.head.lines();

        using Shown = std::optional<SavedUnitView>;
        for (const auto &command : {+[](EditingState &state, Shown &shown) {
                                        saveUnit(state, "", &shown);
                                    },
                                    +[](EditingState &state, Shown &shown) {
                                        state.comment = "note";
                                        addChangeLogEntry(state, ShortDateFormat{}, &shown);
                                    }}) {
            if (c.failure.empty())
                break;
            try {
                command(unit.state, unit.shown);
                ADD_FAILURE() << c.name << ": done";
            } catch (const QuillError &error) {
                EXPECT_EQ(error.what(), c.failure) << c.name;
            }
            EXPECT_EQ(readBytes(unit.path), savedBytes) << c.name;
            EXPECT_EQ(unit.editorText(), text) << c.name << ": the editor keeps its text";
            EXPECT_EQ(unit.state.head.lines(), head) << c.name;
        }
        if (c.failure.empty()) {
            saveUnit(unit.state, unit.settingsPath, &unit.shown);
            std::string expected = savedBytes;
            expected.replace(expected.find(c.from), c.from.size(), c.to);
            EXPECT_EQ(readBytes(unit.path), expected) << c.name;
        }
    }
}

// Units written when any line naming "unit" ended the block: their block now runs on to the
// real unit line (or to the line adopt put in front of a unit's own header), and the lines
// between are kept byte for byte by a save, with an entry put in below the change log's first
// line and nothing else changed.
TEST(OldRuleUnits, SaveKeepsTheLinesUpToTheRealUnitLine)
{
    const struct {
        const char *fixture;
        std::string entryBelow;  // the change log's first line, as the file holds it
        std::string olderEntry;
        std::string lastBlockLine;
    } cases[] = {
        {"changelog_mentions_units.pas", "// Copyright (c) 2023 Log Ltd\r\n//\r\n",
         "// 01/02/2024 added unit tests", "//" + std::string(78, '*')},
        {"foreign_vcs_keywords_adopted.pas", "// Copyright (c) 2025 Acme Ltd\r\n//\r\n",
         "// 3/7/2025 adopted", "//" + std::string(78, '*')},
    };
    for (const auto &c : cases) {
        TempDir dir;
        OpenedUnit unit = openCopy(dir.path(), c.fixture);
        const std::string original = readBytes(fixturePath(c.fixture));
        saveUnit(unit.state, unit.settingsPath, &unit.shown);
        EXPECT_EQ(readBytes(unit.path), original) << c.fixture;

        OpenedUnit again = openCopy(dir.path(), c.fixture);
        again.state.comment = "more unit tests, for the community";
        again.state.entryDate = std::chrono::year_month_day{std::chrono::year{2026},
                                                            std::chrono::December,
                                                            std::chrono::day{17}};
        addChangeLogEntry(again.state, ShortDateFormat{});
        saveUnit(again.state, again.settingsPath, &again.shown);
        std::string expected = original;
        const std::string lineEnd = "\r\n";
        ASSERT_NE(expected.find(c.entryBelow), std::string::npos) << c.fixture;
        expected.insert(expected.find(c.entryBelow) + c.entryBelow.size(),
                        "// 12/17/2026 more unit tests, for the community" + lineEnd);
        EXPECT_EQ(readBytes(again.path), expected) << c.fixture;

        // Read back, the entry and every older one are change log.
        OpenedUnit reread = openCopy(dir.path(), c.fixture);
        writeBytes(reread.path, expected);
        readUnit(reread.state);
        const Lines changeLog = reread.state.changeLog.splitLines();
        ASSERT_GE(changeLog.size(), 3u) << c.fixture;
        EXPECT_EQ(changeLog[1], "// 12/17/2026 more unit tests, for the community");
        EXPECT_EQ(changeLog[2], c.olderEntry) << c.fixture;
        EXPECT_EQ(changeLog.back(), c.lastBlockLine) << c.fixture;
    }
}

// The first entry of a unit without a block goes into the default block's change log, in the
// same save that puts the block in front.
TEST(UnitWithoutBlock, FirstEntryGoesIntoTheNewBlock)
{
    TempDir dir;
    OpenedUnit unit = openCopy(dir.path(), "unit_on_line_1.pas");
    unit.state.company = "Acme Ltd";
    unit.state.comment = "first entry";
    unit.state.entryDate = std::chrono::year{2026} / std::chrono::March / std::chrono::day{7};
    addChangeLogEntry(unit.state, ShortDateFormat{});
    saveUnit(unit.state, unit.settingsPath, &unit.shown);
    const std::string rule = "//" + std::string(78, '*');
    const std::string year = currentYearText();
    EXPECT_EQ(readBytes(unit.path),
              rule + "\r\n//\r\n// Project Name\r\n//\r\n// Copyright (c) " + year
                  + " Acme Ltd\r\n//\r\n// 3/7/2026 first entry\r\n//\r\n" + rule + "\r\n"
                  + readBytes(fixturePath("unit_on_line_1.pas")));
}

// A save refused after the saved unit's view was taken apart shows that view again, so that the
// editor keeps its text and its undo.
TEST(SecondSave, ARefusedSaveShowsTheSavedUnitAsItWas)
{
    TempDir dir;
    OpenedUnit unit = openCopy(dir.path(), "full_block.pas");
    saveUnit(unit.state, unit.settingsPath, &unit.shown);
    std::string text = unit.editorText();
    text.replace(text.find("// 12/01/2024 Second entry"), 26, "Halt;");
    unit.shown->setText(text);
    const Lines head = unit.state.head.lines();
    const std::string before = readBytes(unit.path);

    const std::string failure = saveFailure(unit.state, unit.settingsPath, &unit.shown);
    EXPECT_EQ(failure, "Saving would turn line 7 (Halt;) of the Copyright/ID block into code: "
                       "nothing was written. Make every line of the block a // comment.");
    EXPECT_EQ(readBytes(unit.path), before);
    EXPECT_TRUE(unit.shown);
    EXPECT_EQ(unit.editorText(), text);
    EXPECT_EQ(unit.state.head.lines(), head);

    // Put right in the view, it saves as a second save does.
    text.replace(text.find("Halt;"), 5, "// 12/01/2024 Second entry");
    unit.shown->setText(text);
    saveUnit(unit.state, unit.settingsPath, &unit.shown);
    EXPECT_EQ(readBytes(unit.path), before);
}

// The command line's save leaves a unit that needs no change untouched, not even rewritten.
TEST(SaveUnitIfChanged, WritesOnlyWhatChanges)
{
    TempDir dir;
    OpenedUnit unit = openCopy(dir.path(), "full_block_saved.pas");
    const auto inodeOf = [&] {
        struct stat status {};
        EXPECT_EQ(::stat(unit.path.c_str(), &status), 0);
        return status.st_ino;
    };
    const ino_t before = inodeOf();
    EditingState unchanged = unit.state;
    EXPECT_FALSE(saveUnitFileIfChanged(unchanged));
    EXPECT_EQ(inodeOf(), before);
    EXPECT_EQ(readBytes(unit.path), readBytes(fixturePath("full_block_saved.pas")));
    EXPECT_EQ(unchanged.changeLog.text(), unit.state.changeLog.text());

    EditingState changed = unit.state;
    changed.company = "Other Ltd";
    EXPECT_TRUE(saveUnitFileIfChanged(changed));
    EXPECT_NE(inodeOf(), before);
    EXPECT_NE(readBytes(unit.path).find("// Copyright (c) 2019-2024 Other Ltd\r\n"),
              std::string::npos);
}
