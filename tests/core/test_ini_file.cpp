/*
 * Pins down how readIniValue and writeIniValue treat INI text, byte for byte. Tables of whole file
 * contents cover the parsing and editing rules, and a round trip joins the two by reading back
 * what was written. The later tests turn to the file itself: storing the value it already has must
 * not touch it, a real change keeps its mode bits, and a refused write names the path and spares
 * the old bytes. Each test works in a TempDir of its own, so none relies on another's files.
 */
#include "ini_file.h"
#include "quill_error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

using namespace quill;
using quill::test::readBytes;
using quill::test::TempDir;
using quill::test::writeBytes;
namespace fs = std::filesystem;

namespace {

// Turns the outcome of a write into text that can be compared: empty when it went through,
// otherwise the message of the QuillError. An exception of another type is not caught here and
// fails the test.
std::string writeFailure(const std::string &path, std::string_view value)
{
    try {
        writeIniValue(path, "Init", "Company", value);
        return "";
    } catch (const QuillError &error) {
        return error.what();
    }
}

TEST(ReadIniValue, Rules)
{
    const struct {
        const char *name;
        std::string content;
        std::string value;
    } cases[] = {
        {"plain", "[Init]\nCompany=Acme Ltd\n", "Acme Ltd"},
        {"CR LF lines", "[Init]\r\nCompany=Acme Ltd\r\n", "Acme Ltd"},
        {"no final break", "[Init]\nCompany=Acme Ltd", "Acme Ltd"},
        {"names in any ASCII case", "[iNIT]\ncOMPANY=Acme\n", "Acme"},
        {"blanks around names and value", "  [ Init ]  \n\t Company \t=  Acme Ltd \t\n",
         "Acme Ltd"},
        {"double quotes go", "[Init]\nCompany=\"  Acme  \"\n", "  Acme  "},
        {"single quotes go", "[Init]\nCompany= 'Acme' \n", "Acme"},
        {"unmatched quotes stay", "[Init]\nCompany=\"Acme'\n", "\"Acme'"},
        {"a lone quote stays", "[Init]\nCompany=\"\n", "\""},
        {"inner quotes stay", "[Init]\nCompany=Acme \"Labs\" Ltd\n", "Acme \"Labs\" Ltd"},
        {"only the first \"=\" divides", "[Init]\nCompany=a=b\n", "a=b"},
        {"empty value", "[Init]\nCompany=\n", ""},
        {"first key of that name", "[Init]\nCompany=one\nCompany=two\n", "one"},
        {"key of another section", "[Other]\nCompany=no\n[Init]\nX=1\n", ""},
        {"key before any section", "Company=no\n[Init]\n", ""},
        {"section further down", "[A]\nx=1\n\n[Init]\nCompany=found\n[B]\nCompany=no\n",
         "found"},
        {"only the first section of the name", "[Init]\nX=1\n[Init]\nCompany=second\n", ""},
        {"comment lines are no keys", "[Init]\n;Company=no\n# Company=no\n", ""},
        {"byte-order mark before the first section", "\xEF\xBB\xBF[Init]\nCompany=Bom\n",
         "Bom"},
        {"no section", "Just text\n", ""},
        {"empty file", "", ""},
        {"bytes kept as they are", "[Init]\nCompany=Caf\xE9 \xC3\xA9\n", "Caf\xE9 \xC3\xA9"},
    };
    TempDir dir;
    for (const auto &c : cases) {
        // Every row overwrites the same path, so a value remembered by path from an earlier row
        // would fail the next row that expects another one.
        const std::string path = dir.file("case.ini");
        writeBytes(path, c.content);
        // The fallback is empty as well, so the rows expecting "" do not tell a missing key from
        // an empty value.
        EXPECT_EQ(readIniValue(path, "Init", "Company", ""), c.value) << c.name;
    }
}

TEST(ReadIniValue, FallbackWhenTheFileCannotBeRead)
{
    TempDir dir;
    // A folder at the path exists but cannot be read as a file, so existence alone must not keep
    // the fallback from being used.
    fs::create_directory(dir.file("folder.ini"));
    EXPECT_EQ(readIniValue(dir.file("missing.ini"), "Init", "Company", "fallback"), "fallback");
    EXPECT_EQ(readIniValue(dir.file("folder.ini"), "Init", "Company", "fallback"), "fallback");
    // Without a fourth argument an unreadable file gives the empty string, and a missing parent
    // folder is no error for a reader.
    EXPECT_EQ(readIniValue(dir.file("missing/x.ini"), "Init", "Company"), "");
}

TEST(WriteIniValue, Rules)
{
    // An empty `before` stands for no file at all. A new line takes the line end the file already
    // uses, and an unfinished last line is closed first: "[Init]\r\nX=1" gains CR LF, then
    // "Company=Acme" and CR LF.
    const struct {
        const char *name;
        std::string before;
        std::string value;
        std::string after;
    } cases[] = {
        {"new file uses LF", "", "Acme Ltd", "[Init]\nCompany=Acme Ltd\n"},
        {"value replaced, spelling and spacing kept", "[init]\r\n company = Old  \r\n",
         "New", "[init]\r\n company = New\r\n"},
        {"emptied value keeps the key", "[Init]\nCompany=Old\n", "", "[Init]\nCompany=\n"},
        {"key added after the section's last key",
         "[Init]\r\nWidth=3\r\n; about Other\r\n\r\n[Other]\r\nx=1\r\n", "Acme",
         "[Init]\r\nWidth=3\r\nCompany=Acme\r\n; about Other\r\n\r\n[Other]\r\nx=1\r\n"},
        {"key added under a bare header", "[Init]\n[Other]\n", "Acme",
         "[Init]\nCompany=Acme\n[Other]\n"},
        {"key added to a last section without a final break", "[Init]\r\nX=1", "Acme",
         "[Init]\r\nX=1\r\nCompany=Acme\r\n"},
        {"section appended with the file's line end", "; settings\r\n[Other]\r\nx=1\r\n",
         "Acme", "; settings\r\n[Other]\r\nx=1\r\n[Init]\r\nCompany=Acme\r\n"},
        {"section appended after a last line without a break", "[Other]\nx=1", "Acme",
         "[Other]\nx=1\n[Init]\nCompany=Acme\n"},
        {"only the first key of the name changes", "[Init]\nCompany=one\nCompany=two\n", "3",
         "[Init]\nCompany=3\nCompany=two\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[Init]\nCompany=a\n", "b",
         "\xEF\xBB\xBF[Init]\nCompany=b\n"},
        {"blanks at the ends are quoted", "", " Acme ", "[Init]\nCompany=\" Acme \"\n"},
        {"a quoted value is quoted again", "", "'Acme'", "[Init]\nCompany=\"'Acme'\"\n"},
        {"a value is one line", "", "Acme\r\nX=1", "[Init]\nCompany=Acme\n"},
    };
    TempDir dir;
    for (const auto &c : cases) {
        const std::string path = dir.file("case.ini");
        // Clears what the previous row left, since a row with an empty `before` writes nothing
        // here and must start without a file.
        fs::remove(path);
        if (!c.before.empty())
            writeBytes(path, c.before);
        writeIniValue(path, "Init", "Company", c.value);
        EXPECT_EQ(readBytes(path), c.after) << c.name;
    }
}

TEST(WriteIniValue, ValuesReadBackAsWritten)
{
    TempDir dir;
    const std::string path = dir.file("round.ini");
    // All values go through one file, each replacing the last. Those with blanks or quotes at
    // their ends survive only because the writer adds a pair of double quotes and the reader takes
    // off just one pair: 'single' is stored as "'single'" and comes back with its own quotes.
    for (const std::string value :
         {"Acme Ltd", "", " padded ", "\"quoted\"", "'single'", "\"", "a=b", "; not a comment",
          "\tTab", "Caf\xE9"}) {
        writeIniValue(path, "Init", "Company", value);
        EXPECT_EQ(readIniValue(path, "Init", "Company"), value);
    }
}

TEST(WriteIniValue, OtherSectionsKeysAndCommentsSurviveByteForByte)
{
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    // The test edits a copy, so the fixture stays as it is for later runs.
    writeBytes(path, readBytes(quill::test::fixturePath("settings_mixed.ini")));
    writeIniValue(path, "Init", "Company", "Acme Ltd");
    EXPECT_EQ(readBytes(path), readBytes(quill::test::fixturePath("settings_mixed_saved.ini")));
}

// The window stores the company after every save of a unit: a value already there is not
// written again, in whatever spelling and spacing the file holds it.
TEST(WriteIniValue, AValueAlreadyStoredLeavesTheFileUntouched)
{
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    const std::string stored = "; team\r\n[init]\r\ncompany =  Acme Ltd\r\n";
    writeBytes(path, stored);
    // A time far in the past makes a rewrite visible, as any write during the test would stamp the
    // file with the current time.
    const timespec old{1'000'000'000, 0};
    const timespec times[2] = {old, old};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    writeIniValue(path, "Init", "Company", "Acme Ltd");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // A new file renamed over the old one would change the inode, and a write in place would
    // change the time, so the two checks together cover both ways of writing.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, old.tv_sec);
    EXPECT_EQ(readBytes(path), stored);

    // A different value does get written, which shows that the check above did not pass merely
    // because writing had no effect. The lower-case key and both blanks after "=" stay.
    writeIniValue(path, "Init", "Company", "Acme GmbH");
    EXPECT_EQ(readBytes(path), "; team\r\n[init]\r\ncompany =  Acme GmbH\r\n");
}

TEST(WriteIniValue, KeepsPermissionsAndLeavesNoTemporaryFile)
{
    TempDir dir;
    const std::string path = dir.file("settings.ini");
    writeBytes(path, "[Init]\nCompany=a\n");
    // A new file would not get mode 0604 under the usual umask, so finding it afterwards means the
    // old mode was carried over.
    fs::permissions(path, fs::perms(0604));
    writeIniValue(path, "Init", "Company", "b");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0604));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(WriteIniValue, RefusalNamesTheFile)
{
    TempDir dir;
    const std::string missingFolder = dir.file("missing/settings.INI");
    EXPECT_EQ(writeFailure(missingFolder, "x"), "Unable to write to " + missingFolder);

    const std::string folder = dir.file("shared");
    fs::create_directory(folder);
    // Anyone may create and rename files in this folder, so the refusals below must come from the
    // mode of the file itself. A replacement by rename would need no write permission on the old
    // file.
    fs::permissions(folder, fs::perms(0777));
    const std::string readOnly = folder + "/read_only.INI";
    writeBytes(readOnly, "[Init]\nCompany=old\n");
    fs::permissions(readOnly, fs::perms(0444));
    // Permission bits do not hold root back, so the write runs unprivileged even when the tests
    // are run as root.
    EXPECT_EQ(test::runUnprivileged([&] { return writeFailure(readOnly, "new"); }),
              "Unable to write to " + readOnly);
    EXPECT_EQ(readBytes(readOnly), "[Init]\nCompany=old\n");

    // This file may be written but not read. Treating it as empty would lose the [Other] section,
    // so the write has to be refused.
    const std::string unreadable = folder + "/unreadable.INI";
    writeBytes(unreadable, "[Other]\nkeep=me\n");
    fs::permissions(unreadable, fs::perms(0222));
    EXPECT_EQ(test::runUnprivileged([&] { return writeFailure(unreadable, "new"); }),
              "Unable to write to " + unreadable);
    // Gives read permission back, without which the check below could not read the file as an
    // ordinary user.
    fs::permissions(unreadable, fs::perms(0644));
    EXPECT_EQ(readBytes(unreadable), "[Other]\nkeep=me\n");

    // Mode 0555 lets the folder be entered and listed but no entry be created, so saving a new
    // file there must fail with the same message.
    const std::string closedFolder = dir.file("closed");
    fs::create_directory(closedFolder);
    fs::permissions(closedFolder, fs::perms(0555));
    const std::string inClosed = closedFolder + "/settings.INI";
    const std::string failure =
        test::runUnprivileged([&] { return writeFailure(inClosed, "new"); });
    fs::permissions(closedFolder, fs::perms(0755));
    EXPECT_EQ(failure, "Unable to write to " + inClosed);
    EXPECT_FALSE(fs::exists(inClosed));
}

}  // namespace
