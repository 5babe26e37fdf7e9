// Faults that strike between "Open Unit" and "Save Unit". The save reports each with the user's
// text, the unit on disk is never cut or lost, no temporary file is left behind, and once the
// fault is mended the next save writes the unit whole and once.

#include "company_setting.h"
#include "editing_state.h"
#include "changelog_entry.h"
#include "quill_error.h"
#include "system_call_faults.h"
#include "test_support.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <exception>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quill;
using quill::test::ChildEnd;
using quill::test::fixturePath;
using quill::test::readBytes;
using quill::test::TempDir;
using quill::test::writeBytes;
namespace fs = std::filesystem;

namespace {

constexpr uid_t nobody = 65534;
const std::string decoyBytes = "another user's file\n";
const std::string entryElsewhere = "// 01/03/2025 added by another program\r\n";

// The unit as it stands after another program put an entry into its change log.
std::string withEntryElsewhere(const std::string &unit)
{
    std::string edited = unit;
    return edited.insert(edited.find("// 12/01/2024"), entryElsewhere);
}

// A unit and a settings folder that the saving user owns, as on a user's own disk. When the
// tests run as root the saves run as "nobody" (root passes every permission check), so that
// user owns them.
struct Workspace {
    TempDir dir;
    std::string units = dir.file("units");
    std::string settings = dir.file("settings");
    std::string unit = units + "/unit.pas";
    std::string settingsFile = settings + "/quillmark.INI";
    std::string original = readBytes(fixturePath("full_block.pas"));
    // What the save writes: the company is changed to "New Co" after the open.
    std::string saved = readBytes(fixturePath("full_block_new_company.pas"));

    Workspace()
    {
        fs::create_directory(units);
        fs::create_directory(settings);
        writeBytes(unit, original);
        if (geteuid() == 0) {
            for (const auto &path : {units, settings, unit})
                giveToNobody(path);
        }
    }

    static void giveToNobody(const std::string &path)
    {
        if (chown(path.c_str(), nobody, nobody) != 0)
            throw std::runtime_error("cannot give " + path + " to nobody");
    }
};

// What stands at the unit's path, in words a failure message can show.
std::string describeUnit(const Workspace &work)
{
    std::error_code error;
    const fs::file_status kind = fs::symlink_status(work.unit, error);
    if (fs::is_symlink(kind)) {
        return std::string("a symbolic link to ")
               + (readBytes(work.unit) == decoyBytes ? "a file as it was" : "a changed file");
    }
    if (fs::is_fifo(kind))
        return "a pipe";
    if (!fs::exists(work.unit, error))
        return "missing";
    if (fs::is_directory(work.unit, error))
        return "a folder";
    if (access(work.unit.c_str(), R_OK) != 0)
        return "unreadable";
    const std::string bytes = readBytes(work.unit);
    if (bytes == work.original)
        return "as it was";
    if (bytes == work.saved)
        return "saved";
    if (bytes == "\x1a" + work.original)
        return "as it was, behind a Ctrl-Z";
    if (bytes == withEntryElsewhere(work.original))
        return "as the other program left it";
    return "changed into something else (" + std::to_string(bytes.size()) + " bytes)";
}

// Files the save left in the unit's folder besides the unit itself.
std::string strayFiles(const Workspace &work)
{
    std::string stray;
    for (const auto &entry : fs::directory_iterator(work.units)) {
        if (entry.path() != work.unit)
            stray += entry.path().filename().string() + " ";
    }
    return stray;
}

// The save's failure, kept to be read later: with no file handle left even a sanitizer's check
// of the error object fails (it needs a pipe), so its text is taken once the fault is mended.
std::exception_ptr saveError(EditingState &state, const std::string &settingsPath)
{
    try {
        saveUnit(state, settingsPath);
        return nullptr;
    } catch (const QuillError &) {
        return std::current_exception();
    }
}

std::string textOf(const std::exception_ptr &error)
{
    if (!error)
        return "";
    try {
        std::rethrow_exception(error);
    } catch (const QuillError &failure) {
        return failure.what();
    }
}

rlimit savedLimit{};

void tightenLimit(int resource, rlim_t limit)
{
    getrlimit(resource, &savedLimit);
    rlimit tight = savedLimit;
    tight.rlim_cur = limit;
    setrlimit(resource, &tight);
}

void chmodOrThrow(const std::string &path, mode_t mode)
{
    if (chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("chmod failed on " + path);
}

struct FaultCase {
    const char *name;
    void (*strike)(const Workspace &);
    void (*mend)(const Workspace &);
    std::string (*failure)(const Workspace &);
    const char *unitAfterFailure;
    // A fault on the process itself has to be mended before the unit can be looked at.
    bool limitsTheProcess = false;
};

const FaultCase faultCases[] = {
    {"unit removed",
     [](const Workspace &w) { fs::remove(w.unit); },
     [](const Workspace &w) { writeBytes(w.unit, w.original); },
     [](const Workspace &) { return std::string("File not found"); }, "missing"},
    {"unit made unreadable",
     [](const Workspace &w) { chmodOrThrow(w.unit, 0); },
     [](const Workspace &w) { chmodOrThrow(w.unit, 0644); },
     [](const Workspace &) { return std::string("File access denied"); }, "unreadable"},
    {"unit replaced by a folder",
     [](const Workspace &w) {
         fs::remove(w.unit);
         fs::create_directory(w.unit);
         writeBytes(w.unit + "/inside.pas", "kept");
     },
     [](const Workspace &w) {
         fs::remove_all(w.unit);
         writeBytes(w.unit, w.original);
     },
     [](const Workspace &) { return std::string("I/O error 21"); }, "a folder"},
    {"unit replaced by a pipe",
     [](const Workspace &w) {
         fs::remove(w.unit);
         if (mkfifo(w.unit.c_str(), 0644) != 0)
             throw std::runtime_error("mkfifo failed");
     },
     [](const Workspace &w) {
         fs::remove(w.unit);
         writeBytes(w.unit, w.original);
     },
     [](const Workspace &) {
         return std::string("This is not a regular file (a pipe, a device or a socket): "
                            "it is not a Pascal text unit");
     },
     "a pipe"},
    {"unit given a leading Ctrl-Z",
     [](const Workspace &w) { writeBytes(w.unit, "\x1a" + w.original); },
     [](const Workspace &w) { writeBytes(w.unit, w.original); },
     [](const Workspace &) {
         return std::string("This file starts with a Ctrl-Z byte: it is not a Pascal text unit");
     },
     "as it was, behind a Ctrl-Z"},
    {"unit replaced by a symbolic link",
     [](const Workspace &w) {
         writeBytes(w.settings + "/decoy.pas", decoyBytes);
         fs::remove(w.unit);
         fs::create_symlink(w.settings + "/decoy.pas", w.unit);
     },
     [](const Workspace &w) {
         fs::remove(w.unit);
         writeBytes(w.unit, w.original);
     },
     [](const Workspace &w) {
         return w.unit + " was replaced by a symbolic link since it was opened: nothing was "
                         "written. Open it again.";
     },
     "a symbolic link to a file as it was"},
    {"an entry added to the block by another program",
     [](const Workspace &w) { writeBytes(w.unit, withEntryElsewhere(w.original)); },
     [](const Workspace &w) { writeBytes(w.unit, w.original); },
     [](const Workspace &w) {
         return "The Copyright/ID block of " + w.unit
                + " was changed by another program since it was opened. Open it again.";
     },
     "as the other program left it"},
    {"unit made read-only",
     [](const Workspace &w) { chmodOrThrow(w.unit, 0444); },
     [](const Workspace &w) { chmodOrThrow(w.unit, 0644); },
     [](const Workspace &w) {
         return "Cannot create file \"" + w.unit + "\". Permission denied";
     },
     "as it was"},
    {"folder made read-only",
     [](const Workspace &w) { chmodOrThrow(w.units, 0555); },
     [](const Workspace &w) { chmodOrThrow(w.units, 0755); },
     [](const Workspace &w) {
         return "Cannot create file \"" + w.unit + "\". Permission denied";
     },
     "as it was"},
    {"disk full halfway through the unit",
     [](const Workspace &w) {
         // Past RLIMIT_FSIZE a write fails with EFBIG as it fails with ENOSPC on a full disk,
         // once SIGXFSZ no longer ends the process.
         std::signal(SIGXFSZ, SIG_IGN);
         tightenLimit(RLIMIT_FSIZE, w.saved.size() / 2);
     },
     [](const Workspace &) {
         setrlimit(RLIMIT_FSIZE, &savedLimit);
         std::signal(SIGXFSZ, SIG_DFL);
     },
     [](const Workspace &) { return std::string("Stream write error"); }, "as it was", true},
    {"no file handle left",
     [](const Workspace &) { tightenLimit(RLIMIT_NOFILE, 3); },
     [](const Workspace &) { setrlimit(RLIMIT_NOFILE, &savedLimit); },
     [](const Workspace &) { return std::string("Too many open files"); }, "as it was", true},
    {"settings folder made read-only",
     [](const Workspace &w) { chmodOrThrow(w.settings, 0555); },
     [](const Workspace &w) { chmodOrThrow(w.settings, 0755); },
     [](const Workspace &w) { return "Unable to write to " + w.settingsFile; }, "saved"},
    {"settings file made read-only",
     [](const Workspace &w) {
         writeBytes(w.settingsFile, "[Init]\r\nCompany=Old Co\r\n");
         chmodOrThrow(w.settingsFile, 0444);
     },
     [](const Workspace &w) { chmodOrThrow(w.settingsFile, 0644); },
     [](const Workspace &w) { return "Unable to write to " + w.settingsFile; }, "saved"},
};

class FaultBetweenOpenAndSave : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultBetweenOpenAndSave, ReportsItAndNeverCutsTheUnit)
{
    const FaultCase &c = GetParam();
    Workspace work;

    // Everything runs as the saving user; the results come back as one line to compare.
    const std::string outcome = test::runUnprivileged([&] {
        EditingState state;
        state.unitPath = work.unit;
        readUnit(state);
        state.company = "New Co";
        // The sanitizer checks an error object's type the first time it meets the type, with a
        // pipe of its own: it meets it here, before the handles run out.
        textOf(std::make_exception_ptr(ioError(IoFailure::tooManyOpen)));

        c.strike(work);
        const std::exception_ptr error = saveError(state, work.settingsFile);
        if (c.limitsTheProcess)
            c.mend(work);
        const std::string afterFailure = describeUnit(work);
        const std::string stray = strayFiles(work);
        if (!c.limitsTheProcess)
            c.mend(work);

        const std::string failure = textOf(error);
        const std::string retryFailure = textOf(saveError(state, work.settingsFile));
        EditingState stored;
        loadCompany(stored, work.settingsFile);
        return failure + " | " + afterFailure + " | stray: " + stray
               + " | retry: " + (retryFailure.empty() ? "ok" : retryFailure) + ", "
               + describeUnit(work) + ", company " + stored.company;
    });

    EXPECT_EQ(outcome, c.failure(work) + " | " + c.unitAfterFailure
                           + " | stray:  | retry: ok, saved, company New Co");
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultBetweenOpenAndSave, testing::ValuesIn(faultCases),
                         [](const testing::TestParamInfo<FaultCase> &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// A unit of about three mebibytes: full_block.pas with a long body.
std::string largeUnit()
{
    std::string unit = readBytes(fixturePath("full_block.pas"));
    const std::string line =
        "    Items[I].Total := Items[I].Price * Items[I].Quantity * Factor;\r\n";
    while (unit.size() < 3 * 1024 * 1024)
        unit += line;
    return unit;
}

std::string journalOf(const std::string &unit)
{
    const fs::path path(unit);
    return (path.parent_path() / ("." + path.filename().string() + ".quillmark-journal")).string();
}

// The save's own files in a folder: temporary files and journals.
std::string savesFilesIn(const std::string &folder)
{
    std::string files;
    for (const auto &entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".quillmark-") || name.ends_with(".quillmark-journal"))
            files += name + " ";
    }
    return files;
}

enum class NewUnit { longer, shorter };

struct KillPoint {
    const char *name;
    void (*strike)(std::size_t unitSize);
    // The unit when the save was killed, for a save that makes it longer and one that makes it
    // shorter: "old", "new" or "part new, part old".
    const char *leftLonger;
    const char *leftShorter;
    // Whether the journal has its name yet: it is written whole under a temporary name first.
    bool journalNamed = true;
};

const KillPoint killPoints[] = {
    {"while the journal is written",
     [](std::size_t unitSize) {
         std::signal(SIGXFSZ, SIG_DFL);  // past the limit the process ends, as by a kill
         const rlimit limit{unitSize / 2, RLIM_INFINITY};
         setrlimit(RLIMIT_FSIZE, &limit);
     },
     "old", "old", false},
    {"before the journal is flushed",
     [](std::size_t) { quill::test::killAtSystemCall({SYS_fsync, SYS_fdatasync}); }, "old",
     "old", false},
    {"before the first byte in place",
     [](std::size_t) { quill::test::killAtPositionedWriteFrom(0); }, "old", "old"},
    {"after a mebibyte in place",
     [](std::size_t) { quill::test::killAtPositionedWriteFrom(1 << 20); }, "part new, part old",
     "part new, part old"},
    {"after two mebibytes in place",
     [](std::size_t) { quill::test::killAtPositionedWriteFrom(2 << 20); }, "part new, part old",
     "part new, part old"},
    {"before the unit is cut to its new size",
     [](std::size_t) { quill::test::killAtSystemCall({SYS_ftruncate}); }, "new",
     "part new, part old"},
    {"before the journal is removed",
     [](std::size_t) { quill::test::killAtSystemCall({SYS_unlinkat, SYS_unlink}); }, "new",
     "new"},
};

class SaveKilledInPlace : public testing::TestWithParam<std::tuple<KillPoint, NewUnit>> {};

// A unit with a second hard link is written in place. Killed at any point of that, the save
// may leave the unit part new and part old, but the next open finds it whole, old or new, puts
// the old bytes back where needed and says so, and leaves no file of the save behind.
TEST_P(SaveKilledInPlace, TheNextOpenFindsTheUnitWhole)
{
    const auto &[point, newUnit] = GetParam();
    TempDir dir;
    const std::string unit = dir.file("unit.pas");
    const std::string original = largeUnit();
    writeBytes(unit, original);
    fs::create_hard_link(unit, dir.file("second_name.pas"));

    EditingState state;
    state.unitPath = unit;
    readUnit(state);
    if (newUnit == NewUnit::longer)
        state.project = "A Project Name Long Enough To Show";
    else
        state.changeLog.clear();
    EditingState preview = state;
    const std::string saved = previewSave(preview).after;
    ASSERT_EQ(saved.size() > original.size(), newUnit == NewUnit::longer);

    const ChildEnd end = quill::test::runInChildProcess([&] {
        point.strike(original.size());
        saveUnitFile(state);
        return std::string("the save ended");
    });
    ASSERT_TRUE(end.killed) << end.text;
    const std::string left = readBytes(unit);
    const char *expected = newUnit == NewUnit::longer ? point.leftLonger : point.leftShorter;
    EXPECT_EQ(left == original ? "old" : left == saved ? "new" : "part new, part old",
              std::string(expected));
    EXPECT_EQ(fs::exists(journalOf(unit)), point.journalNamed);

    // An open only reads: it tells of the journal and leaves unit and journal as they are.
    const bool putBack = std::string(expected) == "part new, part old";
    EditingState opened;
    opened.unitPath = unit;
    readUnit(opened);
    const std::string report =
        !point.journalNamed ? ""
        : putBack ? unit + " was being saved when Quillmark stopped and holds part of the new"
                           " content: its old content in " + journalOf(unit)
                        + " was not put back here. The next save of the unit puts it back."
                  : unit + ": " + journalOf(unit) + " is left from a save that Quillmark"
                                                    " stopped, and the unit is whole; the next"
                                                    " save of the unit removes it.";
    std::vector<std::string> notices;
    for (const Message &notice : opened.notices)
        notices.push_back(englishText(notice));
    EXPECT_EQ(notices, report.empty() ? std::vector<std::string>{}
                                      : std::vector<std::string>{report});
    EXPECT_EQ(readBytes(unit), left);

    // The next save puts the old bytes back where needed and says so, and sweeps what the
    // stopped save left.
    EditingState next;
    next.unitPath = unit;
    const std::optional<Message> putBackNotice = putBackInterruptedSave(unit);
    EXPECT_EQ(putBackNotice ? std::optional<std::string>(englishText(*putBackNotice))
                            : std::nullopt,
              putBack ? std::optional<std::string>(unit + " was being saved when Quillmark"
                                                          " stopped: its old content was put"
                                                          " back from " + journalOf(unit) + ".")
                      : std::nullopt);
    readUnit(next);
    saveUnitFile(next);
    EXPECT_EQ(readBytes(unit), std::string(expected) == "new" ? saved : original);
    EXPECT_EQ(savesFilesIn(dir.path()), "");
    EXPECT_EQ(fs::hard_link_count(unit), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Points, SaveKilledInPlace,
    testing::Combine(testing::ValuesIn(killPoints),
                     testing::Values(NewUnit::longer, NewUnit::shorter)),
    [](const testing::TestParamInfo<std::tuple<KillPoint, NewUnit>> &info) {
        std::string name = std::get<0>(info.param).name;
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name + (std::get<1>(info.param) == NewUnit::longer ? "_longer" : "_shorter");
    });

// Killed before its rename, a save leaves its whole temporary file beside the unit; the next
// save in that folder removes it.
TEST(SaveKilledBeforeItsRename, TheNextSaveRemovesItsTemporaryFile)
{
    Workspace work;
    EditingState state;
    state.unitPath = work.unit;
    readUnit(state);
    state.company = "New Co";
    const ChildEnd end = quill::test::runInChildProcess([&] {
        quill::test::killAtSystemCall({SYS_rename, SYS_renameat, SYS_renameat2});
        saveUnitFile(state);
        return std::string("the save ended");
    });
    ASSERT_TRUE(end.killed) << end.text;
    EXPECT_EQ(readBytes(work.unit), work.original);
    const std::string left = strayFiles(work);
    EXPECT_TRUE(left.starts_with(".quillmark-")) << left;

    saveUnitFile(state);
    EXPECT_EQ(readBytes(work.unit), work.saved);
    EXPECT_EQ(strayFiles(work), "");
}

// Two saves of one unit, each with an entry of its own, started together again and again: each
// either wrote its entry or was refused, and an entry reported saved is in the unit.
TEST(SavesAtOnce, NeitherLosesTheOthersEntry)
{
    for (int round = 0; round < 20; ++round) {
        Workspace work;
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        struct Saver {
            std::string comment;
            int result[2];
            pid_t pid;
        } savers[] = {{"entry A of round " + std::to_string(round), {}, 0},
                      {"entry B of round " + std::to_string(round), {}, 0}};
        for (Saver &saver : savers) {
            ASSERT_EQ(pipe(saver.result), 0);
            saver.pid = fork();
            if (saver.pid == 0) {
                close(go[1]);
                EditingState state;
                state.unitPath = work.unit;
                state.comment = saver.comment;
                readUnit(state);
                addChangeLogEntry(state, ShortDateFormat{});
                char started;
                [[maybe_unused]] const ssize_t got = read(go[0], &started, 1);
                const std::string outcome = test::failureOf([&] { saveUnitFile(state); });
                const std::string text = outcome.empty() ? "saved" : outcome;
                [[maybe_unused]] const ssize_t put =
                    write(saver.result[1], text.data(), text.size());
                _exit(0);
            }
            close(saver.result[1]);
        }
        close(go[0]);
        close(go[1]);  // both saves start
        const std::string refused = "The Copyright/ID block of " + work.unit
                                    + " was changed by another program since it was opened."
                                      " Open it again.";
        // The other save's open of the unit, as it waits for the lock, breaks this one's lease
        // when it falls between the last check and the rename.
        const std::string refusedByLease = work.unit + " was changed by another program during"
                                                       " the save: nothing was written. Save it"
                                                       " again.";
        int saved = 0;
        for (Saver &saver : savers) {
            std::string outcome;
            char buffer[512];
            for (ssize_t got; (got = read(saver.result[0], buffer, sizeof buffer)) > 0;)
                outcome.append(buffer, std::size_t(got));
            close(saver.result[0]);
            waitpid(saver.pid, nullptr, 0);
            const bool inUnit = readBytes(work.unit).find(saver.comment) != std::string::npos;
            if (outcome == "saved") {
                ++saved;
                EXPECT_TRUE(inUnit) << saver.comment << " was reported saved and is lost";
            } else {
                EXPECT_TRUE(outcome == refused || outcome == refusedByLease)
                    << saver.comment << ": " << outcome;
                EXPECT_FALSE(inUnit) << saver.comment;
            }
        }
        EXPECT_GE(saved, 1) << "round " << round;
        EXPECT_EQ(strayFiles(work), "") << "round " << round;
    }
}

}  // namespace
