// The journal a save in place leaves when it is stopped, and what the next save of the unit
// does with it: puts the old bytes back over a unit left part new and part old, removes one
// whose save had not begun or had ended, and refuses, touching nothing, when another program
// changed the unit since or when the journal is not one this user's save left there. An open
// only reads: it tells of the journal and leaves unit and journal as they are.

#include "editing_state.h"
#include "journal_key.h"
#include "platform.h"
#include "quill_error.h"
#include "save_journal.h"
#include "test_support.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace quill;
using quill::test::failureOf;
using quill::test::fixturePath;
using quill::test::readBytes;
using quill::test::TempDir;
using quill::test::writeBytes;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t block = 4096;

// The journal key of these tests' user, in a configuration folder of their own.
const TempDir configHome;
const bool configHomeSet = ::setenv("XDG_CONFIG_HOME", configHome.path().c_str(), 1) == 0;

// Lines of about six blocks, after the body of full_block.pas.
std::string longerBody()
{
    std::string body;
    for (int line = 0; line < 400; ++line)
        body += "    Total := Total + Items[" + std::to_string(line) + "].Price;\r\n";
    return body;
}

std::string oldUnit()
{
    return readBytes(fixturePath("full_block.pas")) + longerBody();
}

// The same unit with an entry in its change log: every block after it is shifted.
std::string newUnit(const std::string &old, const std::string &comment = "saved in place")
{
    std::string unit = old;
    return unit.insert(unit.find("// 12/01/2024"), "// 01/03/2025 " + comment + "\r\n");
}

// unit.pas holding `oldBytes`, and beside it the journal that a save writing `newBytes` in
// place leaves once it has begun to write.
struct StoppedSave {
    StoppedSave(const std::string &oldBytes, const std::string &newBytes,
                const std::string &name = "unit.pas")
        : oldBytes(oldBytes), newBytes(newBytes), path(dir.file(name)),
          journal(dir.file("." + name + ".quillmark-journal"))
    {
        writeBytes(path, oldBytes);
        FileStatus status;
        if (!platform::statPath(path, status))
            throw std::runtime_error("cannot stat " + path);
        const platform::Folder folder(platform::openFolder(dir.path(), false));
        SaveJournal written(folder, path, name, status, oldBytes, {newBytes});
        written.beginWrite();
    }

    // The unit as the stopped save left it, written over its old bytes in place.
    void leaveUnit(const std::string &bytes) const
    {
        const platform::Folder folder(platform::openFolder(dir.path(), false));
        const platform::Descriptor file =
            platform::openAt(folder, fs::path(path).filename().string(), true);
        if (!file || !platform::writeAllAt(file, bytes, 0)
            || !platform::truncateTo(file, std::int64_t(bytes.size())))
            throw std::runtime_error("cannot write " + path);
    }

    std::string putBackNotice() const
    {
        return path + " was being saved when Quillmark stopped: its old content was put back"
                      " from " + journal + ".";
    }

    TempDir dir;
    std::string oldBytes;
    std::string newBytes;
    std::string path;
    std::string journal;
};

// Opens the unit: the failure's text, or the notice the open left ("" for none).
std::string openOutcome(const std::string &path)
{
    EditingState state;
    state.unitPath = path;
    try {
        readUnit(state);
    } catch (const QuillError &error) {
        return std::string("failed: ") + error.what();
    }
    return state.notices.empty() ? "" : englishText(state.notices.front());
}

// What a save does first with a stopped save's journal: the failure's text, or the notice.
std::string saveOutcome(const std::string &path)
{
    try {
        const std::optional<Message> putBack = putBackInterruptedSave(path);
        return putBack ? englishText(*putBack) : "";
    } catch (const QuillError &error) {
        return std::string("failed: ") + error.what();
    }
}

std::string waitingReport(const StoppedSave &save)
{
    return save.path + " was being saved when Quillmark stopped and holds part of the new"
                       " content: its old content in " + save.journal
           + " was not put back here. The next save of the unit puts it back.";
}

std::string notTrustedReport(const StoppedSave &save, const std::string &reason)
{
    return save.path + " has a journal beside it, " + save.journal + ", that is not put back: "
           + reason + ". It is left as it is; remove it once you have looked at it.";
}

std::string notTrustedRefusal(const StoppedSave &save, const std::string &reason)
{
    return "failed: " + save.path + " has a journal beside it, " + save.journal
           + ", that is not put back: " + reason
           + ". Nothing was written; look at it, remove it, then save again.";
}

TEST(SaveJournal, AUnitLeftPartNewIsToldOfByAnOpenAndPutBackByTheNextSave)
{
    const std::string old = oldUnit();
    // An entry of two blocks, so that the new unit ends blocks past the old end.
    const std::string longer = newUnit(old, std::string(2 * block, 'L'));
    std::string shorter = old;
    shorter.erase(shorter.find("// 12/01/2024"), 40);
    const auto firstBlocksNew = [](const std::string &made, const std::string &was,
                                   std::size_t blocks) {
        return made.substr(0, blocks * block) + was.substr(std::min(was.size(), blocks * block));
    };
    const struct {
        const char *name;
        const std::string &made;
        std::string left;
    } cases[] = {
        {"the first block written", longer, firstBlocksNew(longer, old, 1)},
        {"all but the last blocks written", longer, firstBlocksNew(longer, old, 4)},
        {"a shorter unit written whole, not yet cut", shorter,
         shorter + old.substr(shorter.size())},
        {"a longer unit written past the old end", longer,
         longer.substr(0, (old.size() / block + 1) * block)},
        {"room past the old end still zeros after a crash", longer,
         longer.substr(0, (old.size() / block + 1) * block)
             + std::string(longer.size() - (old.size() / block + 1) * block, '\0')},
        {"the old bytes halfway back from an earlier open", longer,
         firstBlocksNew(old, longer, 2)},
    };
    for (const auto &c : cases) {
        ASSERT_GT(c.made.size(), 3 * block) << c.name;
        const StoppedSave save(old, c.made);
        save.leaveUnit(c.left);
        ASSERT_NE(readBytes(save.path), old) << c.name;
        ASSERT_NE(readBytes(save.path), c.made) << c.name;

        const std::string journalBytes = readBytes(save.journal);
        const std::optional<InterruptedSave> found = findInterruptedSave(save.path);
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(found->kind, InterruptedSave::Kind::oldBytesWaiting) << c.name;
        EXPECT_EQ(found->text(), waitingReport(save)) << c.name;
        // Zeros left by a crash do not read as text; every other unit opens with the report.
        const std::string opened = openOutcome(save.path);
        EXPECT_TRUE(opened == waitingReport(save)
                    || opened == "failed: This file holds NUL bytes: it is not a Pascal text unit")
            << c.name << ": " << opened;
        EXPECT_EQ(readBytes(save.path), c.left) << c.name << ": an open wrote";
        EXPECT_EQ(readBytes(save.journal), journalBytes) << c.name;

        EXPECT_EQ(saveOutcome(save.path), save.putBackNotice()) << c.name;
        EXPECT_EQ(readBytes(save.path), old) << c.name;
        EXPECT_FALSE(fs::exists(save.journal)) << c.name;
        EXPECT_EQ(openOutcome(save.path), "") << c.name << ", opened again";
    }
}

// A journal is written whole under another name first, so one cut short or damaged under the
// journal's name is no save's of this user: it is never applied and never removed, only named.
TEST(SaveJournal, AJournalCutShortOrDamagedIsNamedNeverApplied)
{
    const std::string old = oldUnit();
    const std::string made = newUnit(old);
    const std::string left = made.substr(0, block) + old.substr(block);
    const StoppedSave probe(old, made);
    const std::string whole = readBytes(probe.journal);
    const std::size_t header = whole.size() - old.size();

    std::string damagedHeader = whole;
    damagedHeader[header - 40] ^= 1;
    std::string damagedKeyedChecksum = whole;
    damagedKeyedChecksum[header - 1] ^= 1;
    std::string damagedOldBytes = whole;
    damagedOldBytes[header + 100] ^= 1;
    const std::string notWhole = "it is not whole";
    const std::string notKeyed = "it was not written by this user on this machine";
    const struct {
        const char *name;
        std::string journal;
        const std::string &reason;
    } cases[] = {
        {"empty", "", notWhole},
        {"cut inside the magic", whole.substr(0, 10), notWhole},
        {"cut inside the header", whole.substr(0, header - 1), notWhole},
        {"the header alone", whole.substr(0, header), notWhole},
        {"cut one byte short", whole.substr(0, whole.size() - 1), notWhole},
        {"one byte too many", whole + "x", notWhole},
        {"a block checksum changed", damagedHeader, notKeyed},
        {"the keyed checksum changed", damagedKeyedChecksum, notKeyed},
        {"an old byte changed", damagedOldBytes, notWhole},
    };
    for (const auto &c : cases) {
        const StoppedSave save(old, made);
        save.leaveUnit(left);
        writeBytes(save.journal, c.journal);
        EXPECT_EQ(openOutcome(save.path), notTrustedReport(save, c.reason)) << c.name;
        EXPECT_EQ(saveOutcome(save.path), notTrustedRefusal(save, c.reason)) << c.name;
        EXPECT_EQ(readBytes(save.path), left) << c.name;
        EXPECT_EQ(readBytes(save.journal), c.journal) << c.name;
    }
}

// Stopped before its first byte in place, or after its last one was flushed: the unit is whole,
// and only the journal goes.
TEST(SaveJournal, AUnitWholeOldOrWholeNewKeepsItsBytes)
{
    const std::string old = oldUnit();
    const std::string made = newUnit(old);
    for (const std::string *left : {&old, &made}) {
        const StoppedSave save(old, made);
        save.leaveUnit(*left);
        EXPECT_EQ(openOutcome(save.path),
                  save.path + ": " + save.journal
                      + " is left from a save that Quillmark stopped, and the unit is whole; the"
                        " next save of the unit removes it.");
        EXPECT_TRUE(fs::exists(save.journal));
        EXPECT_EQ(saveOutcome(save.path), "");
        EXPECT_EQ(readBytes(save.path), *left);
        EXPECT_FALSE(fs::exists(save.journal));
    }
}

// What another program wrote after the save stopped is never written over: the save refuses
// and leaves the unit and the journal, which holds the old content, as they are; an open tells.
TEST(SaveJournal, AUnitChangedSinceIsLeftToTheUser)
{
    const std::string old = oldUnit();
    const std::string made = newUnit(old);
    const std::string left = made.substr(0, 2 * block) + old.substr(2 * block);
    std::string editedBody = left;
    editedBody.replace(editedBody.size() - 20, 5, "Price");
    const struct {
        const char *name;
        std::string unit;
    } cases[] = {
        {"a line appended", left + "// appended by an editor\r\n"},
        {"a body line edited", editedBody},
        {"another unit of the old size",
         "unit Other;\r\n" + std::string(old.size() - 13, ' ')},
        {"emptied", ""},
    };
    for (const auto &c : cases) {
        const StoppedSave save(old, made);
        save.leaveUnit(c.unit);
        const std::string journalBytes = readBytes(save.journal);
        const std::string changedSince =
            save.path + " was being saved when Quillmark stopped and has been changed by another"
                        " program since: nothing was written. Its content from before that save"
                        " is in " + save.journal
            + "; take from it what you need, then remove it and open the unit again.";
        EXPECT_EQ(openOutcome(save.path), changedSince) << c.name;
        EXPECT_EQ(saveOutcome(save.path), "failed: " + changedSince) << c.name;
        EXPECT_EQ(readBytes(save.path), c.unit) << c.name;
        EXPECT_EQ(readBytes(save.journal), journalBytes) << c.name;

        try {
            putBackInterruptedSave(save.path);
            ADD_FAILURE() << c.name << ": saved";
        } catch (const Refusal &refusal) {
            EXPECT_EQ(refusal.kind, RefusalKind::interruptedSaveChangedSince) << c.name;
        }
        // Once the user has taken what they need and removed the journal, the unit opens.
        fs::remove(save.journal);
        EXPECT_EQ(openOutcome(save.path), "") << c.name;
    }
}

// A save through one hard link leaves the journal under that name; an open through another
// name of the same file finds it. A journal of another file in the folder is left alone.
TEST(SaveJournal, AnotherNameOfTheSameFileFindsItsJournal)
{
    const std::string old = oldUnit();
    const std::string made = newUnit(old);
    const StoppedSave save(old, made);
    save.leaveUnit(made.substr(0, block) + old.substr(block));
    const std::string second = save.dir.file("second_name.pas");
    fs::create_hard_link(save.path, second);

    const StoppedSave unrelated(old, made, "other.pas");
    const std::string strangersJournal = save.dir.file(".other.pas.quillmark-journal");
    fs::copy_file(unrelated.journal, strangersJournal);
    writeBytes(save.dir.file("other.pas"), "another unit, part written\r\n");

    EXPECT_EQ(openOutcome(second),
              second + " was being saved when Quillmark stopped and holds part of the new"
                       " content: its old content in " + save.journal
                  + " was not put back here. The next save of the unit puts it back.");
    EXPECT_EQ(saveOutcome(second), second + " was being saved when Quillmark stopped: its old"
                                            " content was put back from " + save.journal + ".");
    EXPECT_EQ(readBytes(save.path), old);
    EXPECT_FALSE(fs::exists(save.journal));
    EXPECT_EQ(readBytes(strangersJournal), readBytes(unrelated.journal));
}

// A save finds the journal as an open does: the unit it writes is made from the old bytes put
// back, and the status line says both.
TEST(SaveJournal, ASaveFindsItToo)
{
    const std::string old = oldUnit();
    const StoppedSave save(old, newUnit(old, "by another process"));
    // Opened before the other save was stopped, as a window holds a unit for a while.
    EditingState state;
    state.unitPath = save.path;
    fs::rename(save.journal, save.journal + ".aside");
    readUnit(state);
    fs::rename(save.journal + ".aside", save.journal);
    save.leaveUnit(newUnit(old, "by another process").substr(0, block) + old.substr(block));

    TempDir settings;
    saveUnit(state, settings.file("quillmark.INI"));
    ASSERT_EQ(state.notices.size(), 1u);
    EXPECT_EQ(englishText(state.notices.at(0)), save.putBackNotice());
    EXPECT_EQ(readBytes(save.path), readBytes(fixturePath("full_block_saved.pas")) + longerBody());
    EXPECT_FALSE(fs::exists(save.journal));
}

// A journal is put back only where this user's own save left it. Each case below holds a
// journal that a real stopped save wrote, then takes one of its grounds for trust away: the
// open names it, the save refuses and names it, and unit and journal keep every byte.
TEST(SaveJournal, AJournalThisUsersSaveDidNotLeaveIsNeverPutBack)
{
    const std::string old = oldUnit();
    const std::string made = newUnit(old);
    const std::string left = made.substr(0, block) + old.substr(block);
    const struct {
        const char *name;
        std::string reason;
        void (*change)(const StoppedSave &);
    } cases[] = {
        {"written on another machine (another key)", "it was not written by this user on this"
         " machine", [](const StoppedSave &save) {
             // The same save's journal, keyed by another user's or machine's key.
             TempDir elsewhere;
             ASSERT_EQ(::setenv("XDG_CONFIG_HOME", elsewhere.path().c_str(), 1), 0);
             fs::remove(save.journal);
             FileStatus status;
             ASSERT_TRUE(platform::statPath(save.path, status));
             const platform::Folder folder(platform::openFolder(save.dir.path(), false));
             SaveJournal written(folder, save.path, "unit.pas", status, save.oldBytes,
                                 {save.newBytes});
             written.beginWrite();
             ASSERT_EQ(::setenv("XDG_CONFIG_HOME", configHome.path().c_str(), 1), 0);
         }},
        {"copied beside a copy of the unit (a clone)", "it was written for another file",
         [](const StoppedSave &save) {
             // Made while the old file still stands, so that it cannot get its inode.
             writeBytes(save.path + ".copy", readBytes(save.path));
             fs::rename(save.path + ".copy", save.path);
         }},
        {"another user's", "it belongs to another user",
         [](const StoppedSave &save) {
             if (::geteuid() == 0)
                 ASSERT_EQ(::lchown(save.journal.c_str(), 65534, 65534), 0);
         }},
        {"a symbolic link to a journal", "it is not a regular file",
         [](const StoppedSave &save) {
             fs::rename(save.journal, save.dir.file("elsewhere"));
             fs::create_symlink(save.dir.file("elsewhere"), save.journal);
         }},
        {"in a folder others may write", "other users may put files into its folder",
         [](const StoppedSave &save) {
             fs::permissions(save.dir.path(), fs::perms::all);
         }},
    };
    for (const auto &c : cases) {
        if (std::string(c.reason) == "it belongs to another user" && ::geteuid() != 0)
            continue;  // only root can give a file away
        const StoppedSave save(old, made);
        save.leaveUnit(left);
        c.change(save);
        const std::string unitBytes = readBytes(save.path);
        const std::string journalBytes = readBytes(save.journal);
        EXPECT_EQ(openOutcome(save.path), notTrustedReport(save, c.reason)) << c.name;
        EXPECT_EQ(saveOutcome(save.path), notTrustedRefusal(save, c.reason)) << c.name;
        try {
            putBackInterruptedSave(save.path);
        } catch (const Refusal &refusal) {
            EXPECT_EQ(refusal.kind, RefusalKind::untrustedJournal) << c.name;
        }
        EXPECT_EQ(readBytes(save.path), unitBytes) << c.name;
        EXPECT_EQ(readBytes(save.journal), journalBytes) << c.name;
        fs::permissions(save.dir.path(), fs::perms::owner_all);
    }
}

// In a sticky folder that everyone may write (as /tmp), only a file's owner may rename or
// remove it: this user's own journal there is put back.
TEST(SaveJournal, AJournalOfThisUserInAStickyFolderIsPutBack)
{
    const std::string old = oldUnit();
    const StoppedSave save(old, newUnit(old));
    save.leaveUnit(newUnit(old).substr(0, block) + old.substr(block));
    fs::permissions(save.dir.path(), fs::perms::all | fs::perms::sticky_bit);
    EXPECT_EQ(saveOutcome(save.path), save.putBackNotice());
    EXPECT_EQ(readBytes(save.path), old);
    fs::permissions(save.dir.path(), fs::perms::owner_all);
}

// The rule for the unit's owner: a journal is this user's to put back only over a unit of their
// own (root may over any). Run as another user than the unit's.
TEST(SaveJournal, AJournalOverAnotherUsersUnitIsNeverPutBack)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a save as another user";
    const std::string old = oldUnit();
    const StoppedSave save(old, newUnit(old));
    const std::string left = newUnit(old).substr(0, block) + old.substr(block);
    save.leaveUnit(left);
    // The journal and the key are the other user's, as that user's own save would leave them;
    // the unit stays root's, writable by that user.
    TempDir othersConfig;
    for (const std::string &path : {save.dir.path(), save.journal, othersConfig.path()})
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0) << path;
    ASSERT_EQ(::chmod(save.path.c_str(), 0666), 0);
    const std::string outcome = quill::test::runUnprivileged([&] {
        ::setenv("XDG_CONFIG_HOME", othersConfig.path().c_str(), 1);
        return saveOutcome(save.path);
    });
    EXPECT_EQ(outcome, notTrustedRefusal(save, "the unit belongs to another user"));
    EXPECT_EQ(readBytes(save.path), left);
    EXPECT_TRUE(fs::exists(save.journal));
}

// The key is the user's alone: one that others may read is no key, and no journal is written
// with it; a save in place then fails before it touches the unit.
TEST(SaveJournal, AKeyOthersMayReadIsRefused)
{
    const std::string old = oldUnit();
    const StoppedSave save(old, newUnit(old));
    const std::string key = journalKeyPath();
    ASSERT_EQ(::chmod(key.c_str(), 0644), 0);
    fs::remove(save.journal);
    TempDir dir;
    const std::string unit = dir.file("unit.pas");
    writeBytes(unit, old);
    FileStatus status;
    ASSERT_TRUE(platform::statPath(unit, status));
    const platform::Folder folder(platform::openFolder(dir.path(), false));
    EXPECT_EQ(failureOf([&] {
                  SaveJournal journal(folder, unit, "unit.pas", status, old, {old});
              }),
              "Cannot create file \"" + key + "\". " + systemErrorText(EACCES));
    EXPECT_FALSE(fs::exists(dir.file(".unit.pas.quillmark-journal")));
    ASSERT_EQ(::chmod(key.c_str(), 0600), 0);
    EXPECT_TRUE(platform::statPath(key, status));
    EXPECT_EQ(status.size, 32);
}

}  // namespace
