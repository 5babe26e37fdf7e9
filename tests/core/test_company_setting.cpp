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
