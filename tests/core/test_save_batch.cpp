#include "adopt.h"
#include "editing_state.h"
#include "quill_error.h"
#include "save_batch.h"
#include "system_call_faults.h"
#include "test_support.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

using namespace quill;
using quill::test::fixturePath;
using quill::test::readBytes;
using quill::test::TempDir;
using quill::test::writeBytes;
namespace fs = std::filesystem;

namespace {

// Units of one folder, each a copy of one fixture, with the bytes a save that renames the
// project writes to each, found by saving a copy of it alone.
struct Units {
    TempDir dir;
    std::vector<std::string> paths;
    std::string original;
    std::string saved;

    explicit Units(int count)
    {
        original = readBytes(fixturePath("full_block.pas"));
        for (int index = 0; index < count; ++index) {
            paths.push_back(dir.file("unit" + std::to_string(index) + ".pas"));
            writeBytes(paths.back(), original);
        }
        const TempDir alone;
        const std::string path = alone.file("unit.pas");
        writeBytes(path, original);
        EditingState state = opened(path);
        saveUnitFileIfChanged(state);
        saved = readBytes(path);
        EXPECT_NE(saved, original);
    }

    static EditingState opened(const std::string &path)
    {
        EditingState state;
        state.unitPath = path;
        readUnit(state);
        state.project = "Batched project";
        return state;
    }

    // The names in the folder that are no unit of these: temporary files of saves.
    std::vector<std::string> strayFiles() const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir.path())) {
            if (std::find(paths.begin(), paths.end(), entry.path().string()) == paths.end())
                names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

// Saves every unit into `batch`, each tagged with its index.
void saveAll(const Units &units, SaveBatch &batch)
{
    for (std::size_t index = 0; index < units.paths.size(); ++index) {
        batch.setTag(index);
        EditingState state = Units::opened(units.paths[index]);
        EXPECT_TRUE(saveUnitFileIfChanged(state, &batch));
    }
}

std::string failureText(const SaveBatch::Failure &failure)
{
    try {
        std::rethrow_exception(failure.error);
    } catch (const std::exception &error) {
        return error.what();
    }
}

}  // namespace

// Until the commit every unit holds its old bytes, its new ones waiting beside it; after it,
// every unit holds exactly what a save of its own writes, and nothing else is left.
TEST(SaveBatch, UnitsTakeTheirNewBytesAtTheCommit)
{
    Units units(3);
    SaveBatch batch;
    saveAll(units, batch);
    EXPECT_FALSE(batch.empty());
    for (const std::string &path : units.paths)
        EXPECT_EQ(readBytes(path), units.original) << path;
    EXPECT_EQ(units.strayFiles().size(), 3u);

    batch.commit();
    EXPECT_TRUE(batch.empty());
    EXPECT_TRUE(batch.takeFailures().empty());
    for (const std::string &path : units.paths)
        EXPECT_EQ(readBytes(path), units.saved) << path;
    EXPECT_TRUE(units.strayFiles().empty());
}

// A batch commits by itself once it holds as many saves as it may.
TEST(SaveBatch, CommitsByItselfWhenFull)
{
    Units units(2);
    SaveBatch batch(2);
    saveAll(units, batch);
    EXPECT_TRUE(batch.empty());
    for (const std::string &path : units.paths)
        EXPECT_EQ(readBytes(path), units.saved) << path;
}

// A unit another program wrote to after its save went into the batch keeps that program's
// bytes, and its failure carries its tag; the other units are saved.
TEST(SaveBatch, UnitChangedBeforeTheCommitKeepsTheOtherProgramsBytes)
{
    Units units(3);
    SaveBatch batch;
    saveAll(units, batch);
    const std::string otherProgram = units.original + "// added by another program\r\n";
    writeBytes(units.paths[1], otherProgram);

    batch.commit();
    const std::vector<SaveBatch::Failure> failures = batch.takeFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].tag, 1u);
    EXPECT_EQ(failureText(failures[0]),
              units.paths[1]
                  + " was changed by another program during the save: nothing was written."
                    " Save it again.");
    EXPECT_EQ(readBytes(units.paths[0]), units.saved);
    EXPECT_EQ(readBytes(units.paths[1]), otherProgram);
    EXPECT_EQ(readBytes(units.paths[2]), units.saved);
    EXPECT_TRUE(units.strayFiles().empty());
}

// A second save of a unit whose first save waits in the batch commits the first instead of
// waiting for its own lock; it then finds the block changed since it was read, as a second
// window would, and is refused.
TEST(SaveBatch, SecondSaveOfAUnitCommitsTheFirst)
{
    Units units(1);
    EditingState first = Units::opened(units.paths[0]);
    EditingState second = Units::opened(units.paths[0]);
    second.project = "Another project";
    SaveBatch batch;
    saveUnitFileIfChanged(first, &batch);
    ASSERT_FALSE(batch.empty());

    const std::string refusal =
        test::failureOf([&] { saveUnitFileIfChanged(second, &batch); });
    EXPECT_EQ(refusal, "The Copyright/ID block of " + units.paths[0]
                           + " was changed by another program since it was opened."
                             " Open it again.");
    EXPECT_EQ(readBytes(units.paths[0]), units.saved);
    EXPECT_TRUE(batch.empty());
}

// Adopt hands its write to a batch as a save does: the unit takes the adopted block at the
// commit, the same bytes an adopt of its own writes.
TEST(SaveBatch, AdoptWaitsForTheCommitAndWritesWhatItWouldAlone)
{
    const TempDir dir;
    const std::string original = readBytes(fixturePath("foreign_gpl_braces.pas"));
    const std::string batched = dir.file("batched.pas");
    const std::string alone = dir.file("alone.pas");
    writeBytes(batched, original);
    writeBytes(alone, original);
    ASSERT_TRUE(adoptUnit(alone, {}));

    SaveBatch batch;
    ASSERT_TRUE(adoptUnit(batched, {}, nullptr, nullptr, &batch));
    EXPECT_EQ(readBytes(batched), original);
    batch.commit();
    EXPECT_TRUE(batch.takeFailures().empty());
    EXPECT_NE(readBytes(alone), original);
    EXPECT_EQ(readBytes(batched), readBytes(alone));
}

// Saves never committed are not made: the units stay as they were, the new files go.
TEST(SaveBatch, DroppedUncommittedLeavesEveryUnitAsItWas)
{
    Units units(2);
    {
        SaveBatch batch;
        saveAll(units, batch);
    }
    for (const std::string &path : units.paths)
        EXPECT_EQ(readBytes(path), units.original) << path;
    EXPECT_TRUE(units.strayFiles().empty());
}

// A unit with a second hard link is written in place behind its journal, at once: nothing of it
// waits in the batch.
TEST(SaveBatch, HardLinkedUnitIsSavedAtOnce)
{
    Units units(1);
    fs::create_hard_link(units.paths[0], units.dir.file("other-name.pas"));
    SaveBatch batch;
    saveAll(units, batch);
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(readBytes(units.paths[0]), units.saved);
    EXPECT_EQ(readBytes(units.dir.file("other-name.pas")), units.saved);
}

namespace {

void failWithInputOutputError(int, siginfo_t *, void *context)
{
    static_cast<ucontext_t *>(context)->uc_mcontext.gregs[REG_RAX] = -EIO;
}

}  // namespace

// When the disk reports a failed write at the flush, no unit takes its new bytes: each save
// fails with the write error and its unit stays as it was.
TEST(SaveBatch, FailedFlushLeavesEveryUnitAsItWas)
{
    Units units(2);
    const test::ChildEnd end = test::runInChildProcess([&] {
        SaveBatch batch;
        saveAll(units, batch);
        test::trapSystemCall(SYS_syncfs, failWithInputOutputError);
        test::trapSystemCall(SYS_fsync, failWithInputOutputError);
        batch.commit();
        std::string texts;
        for (const SaveBatch::Failure &failure : batch.takeFailures())
            texts += std::to_string(failure.tag) + ": " + failureText(failure) + "\n";
        return texts;
    });
    ASSERT_FALSE(end.killed);
    EXPECT_EQ(end.text, "0: Stream write error\n1: Stream write error\n");
    for (const std::string &path : units.paths)
        EXPECT_EQ(readBytes(path), units.original) << path;
    EXPECT_TRUE(units.strayFiles().empty());
}

// Where the whole file system cannot be flushed at once, each new file is flushed by itself
// and the saves go through.
TEST(SaveBatch, FlushesFileByFileWhereTheFileSystemCannotBeFlushedAtOnce)
{
    Units units(2);
    const test::ChildEnd end = test::runInChildProcess([&] {
        SaveBatch batch;
        saveAll(units, batch);
        test::trapSystemCall(SYS_syncfs, failWithInputOutputError);
        batch.commit();
        return std::to_string(batch.takeFailures().size()) + " failures";
    });
    ASSERT_FALSE(end.killed);
    EXPECT_EQ(end.text, "0 failures");
    for (const std::string &path : units.paths)
        EXPECT_EQ(readBytes(path), units.saved) << path;
}

namespace {

int renamesMade = 0;

// Lets the first rename through (made as renameat2, which is not trapped) and kills the
// process at the second.
void killAtTheSecondRename(int, siginfo_t *, void *context)
{
    auto &registers = static_cast<ucontext_t *>(context)->uc_mcontext.gregs;
    if (renamesMade++ > 0)
        raise(SIGKILL);
    registers[REG_RAX] = syscall(SYS_renameat2, int(registers[REG_RDI]),
                                 reinterpret_cast<const char *>(registers[REG_RSI]),
                                 int(registers[REG_RDX]),
                                 reinterpret_cast<const char *>(registers[REG_R10]), 0);
}

// A descriptor number no save uses: the swap the handler lets through is made by it.
constexpr int sparedFolder = 987;

// Where the saves hold a lease, the new files are swapped with the units: lets the first swap
// through and kills the process at the second.
void killAtTheSecondSwap(int, siginfo_t *, void *context)
{
    auto &registers = static_cast<ucontext_t *>(context)->uc_mcontext.gregs;
    if (renamesMade++ > 0)
        raise(SIGKILL);
    dup2(int(registers[REG_RDI]), sparedFolder);
    registers[REG_RAX] = syscall(SYS_renameat2, sparedFolder,
                                 reinterpret_cast<const char *>(registers[REG_RSI]),
                                 sparedFolder, reinterpret_cast<const char *>(registers[REG_R10]),
                                 unsigned(registers[REG_R8]));
    close(sparedFolder);
}

}  // namespace

// A run killed at any point of its commit leaves each unit old or new, never cut, and the new
// files not yet renamed beside them; the next save in the folder removes those.
TEST(SaveBatch, KilledDuringTheCommitLeavesEachUnitOldOrNew)
{
    struct KillPoint {
        std::string name;
        std::function<void()> arm;
        std::size_t unitsSaved;
    };
    const std::vector<KillPoint> killPoints = {
        {"at the flush", [] { test::killAtSystemCall({SYS_syncfs}); }, 0},
        {"at the first rename",
         [] { test::killAtSystemCall({SYS_rename, SYS_renameat, SYS_renameat2}); }, 0},
        {"at the second rename",
         [] {
             // The units stand in the system's temporary folder, where the first test's did.
             if (test::leasesHeldIn(TempDir().path()))
                 test::trapSystemCallUnlessFirstArgumentIs(SYS_renameat2, sparedFolder,
                                                           killAtTheSecondSwap);
             else
                 test::trapSystemCall(SYS_renameat, killAtTheSecondRename);
         },
         1},
    };
    for (const KillPoint &point : killPoints) {
        Units units(3);
        const test::ChildEnd end = test::runInChildProcess([&] {
            SaveBatch batch;
            saveAll(units, batch);
            point.arm();
            batch.commit();
            return std::string("the commit ended");
        });
        ASSERT_TRUE(end.killed) << point.name << ": " << end.text;
        std::size_t saved = 0;
        for (const std::string &path : units.paths) {
            const std::string bytes = readBytes(path);
            EXPECT_TRUE(bytes == units.original || bytes == units.saved)
                << point.name << ": " << path;
            saved += bytes == units.saved ? 1 : 0;
        }
        EXPECT_EQ(saved, point.unitsSaved) << point.name;
        EXPECT_EQ(units.strayFiles().size(), 3 - saved) << point.name;

        // The next save of a unit there removes what the killed run left.
        EditingState state = Units::opened(units.paths[2]);
        saveUnitFileIfChanged(state);
        EXPECT_EQ(readBytes(units.paths[2]), units.saved) << point.name;
        EXPECT_TRUE(units.strayFiles().empty()) << point.name;
    }
}
