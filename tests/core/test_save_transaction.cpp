#include "adopt.h"
#include "changelog_entry.h"
#include "editing_state.h"
#include "quill_error.h"
#include "save_transaction.h"
#include "system_call_faults.h"
#include "test_support.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace quill {
namespace {

using test::failureOf;
using test::fixturePath;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// full_block.pas at `path`, opened, with an entry added: a save would change it.
EditingState openedWithAnEntry(const std::string &path)
{
    writeBytes(path, readBytes(fixturePath("full_block.pas")));
    EditingState state;
    openUnit(state, path);
    state.comment = "an entry";
    addChangeLogEntry(state, ShortDateFormat{});
    return state;
}

// What a folder holds, and the unit's identity and times: a write of any kind changes one.
struct FolderLook {
    std::set<std::string> names;
    std::string unitBytes;
    ino_t inode = 0;
    long long modifiedNs = 0;
    long long changedNs = 0;
    bool operator==(const FolderLook &) const = default;
};

FolderLook lookAt(const TempDir &dir, const std::string &unit)
{
    FolderLook look;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        look.names.insert(entry.path().filename().string());
    look.unitBytes = readBytes(unit);
    struct stat status {};
    EXPECT_EQ(::stat(unit.c_str(), &status), 0);
    look.inode = status.st_ino;
    look.modifiedNs = status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
    look.changedNs = status.st_ctim.tv_sec * 1000000000LL + status.st_ctim.tv_nsec;
    return look;
}

// The save of the editing state and the adopt of the open unit are two planners of one
// transaction: whatever another program did to the unit since it was opened, they refuse it
// with the same words and leave the unit as it is.
TEST(SaveTransaction, SaveAndAdoptOfTheOpenUnitRefuseAChangedFileAlike)
{
    const struct {
        const char *name;
        // Changes the unit at the path; returns the file whose bytes must stay as they were.
        std::function<std::string(const std::string &path)> change;
        // The refusal's text for the unit at the path.
        std::function<std::string(const std::string &path)> refusal;
    } cases[] = {
        {"its change log changed",
         [](const std::string &path) {
             std::string bytes = readBytes(path);
             bytes.insert(bytes.find("// 12/01/2024"), "// 12/02/2024 from another program\r\n");
             writeBytes(path, bytes);
             return path;
         },
         [](const std::string &path) {
             return "The Copyright/ID block of " + path
                    + " was changed by another program since it was opened. Open it again.";
         }},
        {"replaced by a symbolic link",
         [](const std::string &path) {
             const std::string elsewhere = path + ".elsewhere";
             std::filesystem::rename(path, elsewhere);
             std::filesystem::create_symlink(elsewhere, path);
             return elsewhere;
         },
         [](const std::string &path) { return test::replacedByLink(path); }},
    };
    using Command = std::function<void(EditingState &)>;
    const std::vector<std::pair<const char *, Command>> commands = {
        {"save", [](EditingState &state) { saveUnitFile(state); }},
        {"adopt", [](EditingState &state) { adoptOpenUnit(state); }},
    };
    for (const auto &c : cases) {
        for (const auto &[commandName, command] : commands) {
            TempDir dir;
            const std::string path = dir.file("Demo.pas");
            EditingState state = openedWithAnEntry(path);
            const std::string kept = c.change(path);
            const std::string changed = readBytes(kept);

            EXPECT_EQ(failureOf([&] { command(state); }), c.refusal(path))
                << c.name << ", " << commandName;
            EXPECT_EQ(readBytes(kept), changed) << c.name << ", " << commandName;
        }
    }
}

// The opens of "Demo.pas" by its path counted by countUnitOpens.
volatile std::sig_atomic_t unitOpens = 0;

// openat2, with which a save opens a settled path through no symbolic link, answered as a
// system without it answers: the save then opens by openat, and each open is counted here.
void countUnitOpens(int, siginfo_t *, void *context)
{
    auto &registers = static_cast<ucontext_t *>(context)->uc_mcontext.gregs;
    const char *path = reinterpret_cast<const char *>(registers[REG_RSI]);
    const std::size_t length = std::strlen(path);
    constexpr char name[] = "/Demo.pas";
    if (length >= sizeof name - 1 && std::strcmp(path + length - (sizeof name - 1), name) == 0)
        unitOpens = unitOpens + 1;
    registers[REG_RAX] = -ENOSYS;
}

// A save reads the unit through the open file its lock holds: the unit is opened once, for
// the lock, and read through it, so that the bytes read are those of the very file locked.
TEST(SaveTransaction, ReadsTheUnitThroughTheOpenFileOfItsLock)
{
    TempDir dir;
    const std::string path = dir.file("Demo.pas");
    const test::ChildEnd end = test::runInChildProcess([&] {
        EditingState state = openedWithAnEntry(path);
        // Without the open's own snapshot, which a save of an unchanged file takes instead.
        state.openedFile.reset();
        test::trapSystemCall(SYS_openat2, countUnitOpens);
        saveUnitFile(state);
        return std::to_string(unitOpens) + " open";
    });
    ASSERT_FALSE(end.killed);
    EXPECT_EQ(end.text, "1 open");
    EXPECT_NE(readBytes(path).find("an entry"), std::string::npos);
}

// A preview plans and checks as a save does and writes nothing at all: no byte, no temporary
// file, no new file in the unit's place.
TEST(SaveTransaction, APreviewWritesNothing)
{
    {
        TempDir dir;
        const std::string path = dir.file("Demo.pas");
        EditingState state = openedWithAnEntry(path);
        const FolderLook before = lookAt(dir, path);

        const SavePreview preview = previewSave(state);

        EXPECT_NE(preview.after, preview.before) << "a save would change the unit";
        EXPECT_EQ(preview.before, before.unitBytes);
        EXPECT_EQ(lookAt(dir, path), before);
    }
    {
        TempDir dir;
        const std::string path = dir.file("Unit.pas");
        writeBytes(path, readBytes(fixturePath("foreign_gpl_braces.pas")));
        const FolderLook before = lookAt(dir, path);

        AdoptFields fields;
        fields.company = "Acme";
        SavePreview preview;
        EXPECT_TRUE(adoptUnit(path, fields, &preview));

        EXPECT_EQ(preview.before, before.unitBytes);
        EXPECT_TRUE(preview.after.ends_with(preview.before)) << "the block goes in front";
        EXPECT_GT(preview.after.size(), preview.before.size());
        EXPECT_EQ(lookAt(dir, path), before);
    }
}

// A planner of its own: what the transaction asks of it, and what reaches the disk.
class RecordingPlanner final : public SavePlanner {
public:
    enum class Step { writes, keepsTheBytes, refuses };
    explicit RecordingPlanner(Step step) : step_(step) {}

    bool plan(const FileSnapshot &before) override
    {
        asked.push_back("plan");
        if (step_ == Step::refuses)
            throw Refusal(RefusalKind::codeChange, FailureFields{});
        planned_ = std::string(before.bytes());
        if (step_ == Step::writes)
            planned_ += "// appended\r\n";
        return step_ == Step::writes;
    }
    PlannedBytes bytes() override
    {
        asked.push_back("bytes");
        return {planned_, std::nullopt};
    }
    void preview(const FileSnapshot &before, SavePreview &preview) override
    {
        asked.push_back("preview");
        preview.before = before.bytes();
        preview.after = planned_;
    }
    void finish(SaveOutcome outcome, FileSnapshot &) override
    {
        asked.push_back(outcome == SaveOutcome::written     ? "finish: written"
                        : outcome == SaveOutcome::unchanged ? "finish: unchanged"
                        : outcome == SaveOutcome::previewed ? "finish: previewed"
                                                            : "finish: in a batch");
    }
    void abandon() override { asked.push_back("abandon"); }

    std::vector<std::string> asked;

private:
    Step step_;
    std::string planned_;
};

TEST(SaveTransaction, APlannerIsAskedForTheBytesOnlyForAWrite)
{
    using Step = RecordingPlanner::Step;
    using Lines = std::vector<std::string>;
    const std::string original = "unit A;\r\nend.\r\n";
    const struct {
        const char *name;
        Step step;
        bool preview;
        bool writesUnchanged;
        Lines asked;
        bool appended;
    } cases[] = {
        {"a change", Step::writes, false, false, {"plan", "bytes", "finish: written"}, true},
        {"no change", Step::keepsTheBytes, false, false, {"plan", "finish: unchanged"}, false},
        {"no change, written all the same", Step::keepsTheBytes, false, true,
         {"plan", "bytes", "finish: written"}, false},
        {"a preview", Step::writes, true, false, {"plan", "preview", "finish: previewed"}, false},
        {"a refusal", Step::refuses, false, false, {"plan", "abandon"}, false},
        {"a refused preview", Step::refuses, true, false, {"plan", "abandon"}, false},
    };
    for (const auto &c : cases) {
        TempDir dir;
        const std::string path = dir.file("A.pas");
        writeBytes(path, original);
        RecordingPlanner planner(c.step);
        SaveTarget target;
        target.path = path;
        target.writesUnchanged = c.writesUnchanged;
        SavePreview preview;
        const std::string failure = failureOf([&] {
            runSaveTransaction(target, planner,
                               c.preview ? SaveCommit::asPreview(preview) : SaveCommit::now());
        });

        EXPECT_EQ(failure.empty(), c.step != Step::refuses) << c.name << ": " << failure;
        EXPECT_EQ(planner.asked, c.asked) << c.name;
        EXPECT_EQ(readBytes(path), c.appended ? original + "// appended\r\n" : original) << c.name;
    }
}

}  // namespace
}  // namespace quill
