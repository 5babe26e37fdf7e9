// The journal a save in place leaves when it is stopped, and what the next open or save of the
// unit does with it: puts the old bytes back over a unit left part new and part old, removes a
// journal cut short or one whose save had not begun or had ended, and refuses, touching
// nothing, when another program changed the unit since.

#include "editing_state.h"
#include "platform.h"
#include "quill_error.h"
#include "save_journal.h"
#include "test_support.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace quill;
using quill::test::fixturePath;
using quill::test::readBytes;
using quill::test::TempDir;
using quill::test::writeBytes;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t block = 4096;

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
        struct stat status {};
        if (stat(path.c_str(), &status) != 0)
            throw std::runtime_error("cannot stat " + path);
        const platform::Descriptor folder(platform::openFolder(dir.path(), false));
        SaveJournal written(folder.get(), path, name, status, oldBytes, {newBytes});
        written.beginWrite();
    }

    // The unit as the stopped save left it, written over its old bytes in place.
    void leaveUnit(const std::string &bytes) const
    {
        const platform::Descriptor folder(platform::openFolder(dir.path(), false));
        const platform::Descriptor file(
            platform::openAt(folder.get(), fs::path(path).filename().string(), true));
        if (!file || !platform::writeAllAt(file.get(), bytes, 0)
            || !platform::truncateTo(file.get(), std::int64_t(bytes.size())))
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
    return state.notices.empty() ? "" : state.notices.front();
}

TEST(SaveJournal, AUnitLeftPartNewIsPutBackByTheNextOpen)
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

        EXPECT_EQ(openOutcome(save.path), save.putBackNotice()) << c.name;
        EXPECT_EQ(readBytes(save.path), old) << c.name;
        EXPECT_FALSE(fs::exists(save.journal)) << c.name;
        EXPECT_EQ(openOutcome(save.path), "") << c.name << ", opened again";
    }
}

// A journal cut short was being written when the save stopped, before the unit was touched;
// one that does not check out is never applied either. Both are removed, the unit as it is.
TEST(SaveJournal, AJournalCutShortOrDamagedIsRemovedNeverApplied)
{
    const std::string old = oldUnit();
    const std::string made = newUnit(old);
    const std::string left = made.substr(0, block) + old.substr(block);
    const StoppedSave probe(old, made);
    const std::string whole = readBytes(probe.journal);
    const std::size_t header = whole.size() - old.size();

    std::string damagedHeader = whole;
    damagedHeader[40] ^= 1;
    std::string damagedOldBytes = whole;
    damagedOldBytes[header + 100] ^= 1;
    const struct {
        const char *name;
        std::string journal;
    } cases[] = {
        {"empty", ""},
        {"cut inside the magic", whole.substr(0, 10)},
        {"cut inside the header", whole.substr(0, header - 1)},
        {"the header alone", whole.substr(0, header)},
        {"cut one byte short", whole.substr(0, whole.size() - 1)},
        {"one byte too many", whole + "x"},
        {"a header byte changed", damagedHeader},
        {"an old byte changed", damagedOldBytes},
    };
    for (const auto &c : cases) {
        const StoppedSave save(old, made);
        save.leaveUnit(left);
        writeBytes(save.journal, c.journal);
        EXPECT_EQ(openOutcome(save.path), "") << c.name;
        EXPECT_EQ(readBytes(save.path), left) << c.name;
        EXPECT_FALSE(fs::exists(save.journal)) << c.name;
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
        EXPECT_EQ(openOutcome(save.path), "");
        EXPECT_EQ(readBytes(save.path), *left);
        EXPECT_FALSE(fs::exists(save.journal));
    }
}

// What another program wrote after the save stopped is never written over: the open refuses
// and leaves the unit and the journal, which holds the old content, as they are.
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
        {"another unit of the old size", std::string(old.size(), 'x')},
        {"emptied", ""},
    };
    for (const auto &c : cases) {
        const StoppedSave save(old, made);
        save.leaveUnit(c.unit);
        const std::string journalBytes = readBytes(save.journal);
        EXPECT_EQ(openOutcome(save.path),
                  "failed: " + save.path
                      + " was being saved when Quillmark stopped and has been changed by another"
                        " program since: nothing was written. Its content from before that save"
                        " is in " + save.journal
                      + "; take from it what you need, then remove it and open the unit again.")
            << c.name;
        EXPECT_EQ(readBytes(save.path), c.unit) << c.name;
        EXPECT_EQ(readBytes(save.journal), journalBytes) << c.name;

        EditingState state;
        state.unitPath = save.path;
        try {
            readUnit(state);
            ADD_FAILURE() << c.name << ": opened";
        } catch (const Refusal &refusal) {
            EXPECT_EQ(refusal.kind, RefusalKind::interruptedSaveChangedSince) << c.name;
        }
        // Once the user has taken what they need and removed the journal, the unit opens.
        fs::remove(save.journal);
        EXPECT_EQ(openOutcome(save.path).find("was being saved"), std::string::npos) << c.name;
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

    EXPECT_EQ(openOutcome(second), second + " was being saved when Quillmark stopped: its old"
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
    EXPECT_EQ(state.notices.at(0), save.putBackNotice());
    EXPECT_EQ(readBytes(save.path), readBytes(fixturePath("full_block_saved.pas")) + longerBody());
    EXPECT_FALSE(fs::exists(save.journal));
}

}  // namespace
