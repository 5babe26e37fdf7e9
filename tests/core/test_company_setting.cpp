#include "company_setting.h"
#include "editing_state.h"
#include "quill_error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quill;
using quill::test::readBytes;
using quill::test::TempDir;
using quill::test::writeBytes;
namespace fs = std::filesystem;

namespace {

TEST(SettingsPathFor, ReplacesTheExtensionOrAppends)
{
    const struct {
        std::string executable;
        std::string settings;
    } cases[] = {
        {"C:\\Tools\\quillmark.exe", "C:\\Tools\\quillmark.INI"},
        {"/usr/local/bin/quillmark", "/usr/local/bin/quillmark.INI"},
        {"/opt/my.tools/quillmark", "/opt/my.tools/quillmark.INI"},
        {"/x/quillmark.bin", "/x/quillmark.INI"},
        {"/x/Quill.Mark.Exe", "/x/Quill.Mark.INI"},
        {"C:\\my.tools\\quillmark", "C:\\my.tools\\quillmark.INI"},
        {"C:quillmark", "C:quillmark.INI"},
        {"D:.x\\Q", "D:.x\\Q.INI"},
        {"/x/.hidden", "/x/.INI"},
        {"/x/trailing.", "/x/trailing.INI"},
        {"quillmark", "quillmark.INI"},
        {"", ".INI"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(settingsPathFor(c.executable), c.settings) << c.executable;
}

TEST(CompanySettingsPath, SitsBesideTheRunningExecutable)
{
    const std::string executable = runningExecutablePath();
    EXPECT_TRUE(fs::path(executable).is_absolute()) << executable;
    EXPECT_EQ(fs::path(executable).filename(), "test_company_setting");
    EXPECT_TRUE(fs::equivalent(executable, "/proc/self/exe"));
    EXPECT_EQ(companySettingsPath(), executable + ".INI");
}

std::string loaded(const std::string &settingsPath)
{
    EditingState state;
    state.edtComp = "before";
    LoadCompany(state, settingsPath);
    return state.edtComp;
}

TEST(LoadCompany, ReadsInitCompanyOrGivesEmptyText)
{
    TempDir dir;
    const std::string path = dir.file("quillmark.INI");
    EXPECT_EQ(loaded(path), "") << "no file";
    writeBytes(path, "[Other]\nCompany=No\n");
    EXPECT_EQ(loaded(path), "") << "no section";
    writeBytes(path, "[Init]\nWidth=3\n");
    EXPECT_EQ(loaded(path), "") << "no key";
    writeBytes(path, "[Init]\r\nCompany=Acme Ltd\r\n");
    EXPECT_EQ(loaded(path), "Acme Ltd");
}

TEST(LoadCompany, CutsTheValueAfter2047Characters)
{
    TempDir dir;
    const std::string path = dir.file("quillmark.INI");
    const std::string longest(2047, 'a');
    writeBytes(path, "[Init]\nCompany=" + longest + "\n");
    EXPECT_EQ(loaded(path), longest);
    writeBytes(path, "[Init]\nCompany=" + longest + "bcd\n");
    EXPECT_EQ(loaded(path), longest);
}

// What is stored reaches line 5 of every unit saved afterwards: a NUL must end it, and the cut
// must not leave half a UTF-8 character behind.
TEST(LoadCompany, StopsAtANulAndNeverSplitsAUtf8Character)
{
    const std::string a2045(2045, 'a');
    const std::string a2046(2046, 'a');
    const struct {
        const char *name;
        std::string stored;
        std::string loaded;
    } cases[] = {
        {"NUL ends the value", std::string("Acme\0Evil", 9), "Acme"},
        {"NUL first", std::string("\0Acme", 5), ""},
        {"a two-byte character over the cut", a2046 + "\xC3\xA9", a2046},
        {"a three-byte character over the cut", a2045 + "\xE2\x82\xAC", a2045},
        {"a three-byte character just inside", a2045 + "\xC3\xA9" + "b", a2045 + "\xC3\xA9"},
        {"a four-byte character over the cut", a2046 + "\xF0\x9F\x98\x80", a2046},
        // Windows-1252 bytes are characters of their own: the cut stays at 2047 bytes.
        {"not UTF-8", a2046 + "\xE9\xE9\xE9", a2046 + "\xE9"},
    };
    for (const auto &c : cases) {
        TempDir dir;
        const std::string path = dir.file("quillmark.INI");
        writeBytes(path, "[Init]\nCompany=" + c.stored + "\n");
        EXPECT_EQ(loaded(path), c.loaded) << c.name;
    }
}

TEST(SaveCompany, FirstWriteCreatesFileSectionAndKey)
{
    TempDir dir;
    const std::string path = dir.file("quillmark.INI");
    EditingState state;
    state.edtComp = "Acme Ltd";
    SaveCompany(state, path);
    EXPECT_EQ(readBytes(path), "[Init]\nCompany=Acme Ltd\n");
    EXPECT_EQ(loaded(path), "Acme Ltd");
}

TEST(SaveCompany, EmptiedCompanyIsStoredAsAnEmptyValue)
{
    TempDir dir;
    const std::string path = dir.file("quillmark.INI");
    writeBytes(path, "[Init]\r\nCompany=Acme Ltd\r\n");
    EditingState state;
    SaveCompany(state, path);
    EXPECT_EQ(readBytes(path), "[Init]\r\nCompany=\r\n");
    EXPECT_EQ(loaded(path), "");
}

TEST(SaveCompany, KeepsTheRestOfTheFile)
{
    TempDir dir;
    const std::string path = dir.file("quillmark.INI");
    writeBytes(path, readBytes(quill::test::fixturePath("settings_mixed.ini")));
    EditingState state;
    state.edtComp = "Acme Ltd";
    SaveCompany(state, path);
    EXPECT_EQ(readBytes(path), readBytes(quill::test::fixturePath("settings_mixed_saved.ini")));
}

TEST(SaveCompany, RefusalNamesTheSettingsFile)
{
    TempDir dir;
    const std::string path = dir.file("no/such/folder/quillmark.INI");
    EditingState state;
    state.edtComp = "Acme";
    try {
        SaveCompany(state, path);
        FAIL() << "a settings file was written into a missing folder";
    } catch (const QuillError &error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
    }
}

}  // namespace
