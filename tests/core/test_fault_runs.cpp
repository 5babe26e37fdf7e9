// Faults that strike between "Open Unit" and "Save Unit". The save reports each with the user's
// text, the unit on disk is never cut or lost, no temporary file is left behind, and once the
// fault is mended the next save writes the unit whole and once.

#include "company_setting.h"
#include "editing_state.h"
#include "quill_error.h"
#include "test_support.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <exception>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quill;
using quill::test::fixturePath;
using quill::test::readBytes;
using quill::test::TempDir;
using quill::test::writeBytes;
namespace fs = std::filesystem;

namespace {

constexpr const char *savedStatus = "Saving your Copyright/ID block comment";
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
        SaveUnit(state, settingsPath);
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
        state.UnitFileName = work.unit;
        state.statusText = "status before";
        ReadUnit(state);
        state.edtComp = "New Co";

        c.strike(work);
        const std::exception_ptr error = saveError(state, work.settingsFile);
        if (c.limitsTheProcess)
            c.mend(work);
        const std::string afterFailure = describeUnit(work);
        const std::string stray = strayFiles(work);
        const std::string status = state.statusText;
        if (!c.limitsTheProcess)
            c.mend(work);

        const std::string failure = textOf(error);
        const std::string retryFailure = textOf(saveError(state, work.settingsFile));
        EditingState stored;
        LoadCompany(stored, work.settingsFile);
        return failure + " | " + afterFailure + " | status: " + status + " | stray: " + stray
               + " | retry: " + (retryFailure.empty() ? "ok" : retryFailure) + ", "
               + describeUnit(work) + ", " + state.statusText + ", company " + stored.edtComp;
    });

    const bool unitWritten = std::string(c.unitAfterFailure) == "saved";
    EXPECT_EQ(outcome, c.failure(work) + " | " + c.unitAfterFailure + " | status: "
                           + (unitWritten ? savedStatus : "status before")
                           + " | stray:  | retry: ok, saved, " + savedStatus
                           + ", company New Co");
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultBetweenOpenAndSave, testing::ValuesIn(faultCases),
                         [](const testing::TestParamInfo<FaultCase> &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
