// The Windows platform file held to the promises the Linux one keeps: a save flushed and put in
// place whole, the file's attributes and access list kept, a unit another program holds left
// whole with a clear refusal, names of any script, the forms a path takes, the settings file
// where the user may write, symbolic links treated as on Linux (where links can be made).
#include "company_setting.h"
#include "editing_state.h"
#include "platform.h"
#include "quill_error.h"
#include "test_support.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace quill;
using quill::test::failureOf;
using quill::test::fixturePath;
using quill::test::readBytes;

namespace {

// Converts UTF-8 to UTF-16 in two calls: the first, given no buffer, returns the length needed and
// the second fills a string of that length. The text's size is passed instead of -1, so no closing
// null is counted into the result. Empty text gives length 0 and an empty string.
std::wstring widen(const std::string &text)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

// The reverse of widen, with the same measure-then-fill pair of calls. The last two arguments must
// be null for CP_UTF8, or the call fails.
std::string narrow(const std::wstring &wide)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string text(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), length, nullptr,
                        nullptr);
    return text;
}

// Files are read and written by their UTF-16 names with the \\?\ prefix, so that the test's own
// helpers reach every name and length the core is asked to.
std::wstring longForm(const std::string &path)
{
    std::wstring wide = widen(path);
    for (wchar_t &c : wide) {
        if (c == L'/')
            c = L'\\';
    }
    // A path that already has the prefix, as in the PrefixedLongForm case, goes through without a
    // second one.
    return wide.starts_with(L"\\\\?\\") ? wide : L"\\\\?\\" + wide;
}

// Creates the file or empties an existing one. It returns void because the ASSERT macros need
// that; a failed one ends this helper, while the calling test runs on.
void writeFile(const std::string &path, const std::string &bytes)
{
    const HANDLE file = CreateFileW(longForm(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    // Closed before the count is checked, so a failed check leaves no handle open that would block
    // later opens.
    CloseHandle(file);
    ASSERT_EQ(written, bytes.size());
}

// A file that cannot be opened gives a marker text instead of a failure here, so the caller's
// comparison fails and shows it. Writing is not shared, so the open is also refused while some
// handle with write access to the file remains.
std::string readFile(const std::string &path)
{
    const HANDLE file = CreateFileW(longForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<cannot read>";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    // At the end of a file ReadFile succeeds with a count of 0, so the count ends the loop in the
    // normal case and the result ends it on an error.
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

// The index tells one file from another on the same volume, whatever its name. Equal values before
// and after a save mean the same file was written; different ones mean another file now has the
// name.
std::uint64_t fileIndexOf(const std::string &path)
{
    // Asks for attributes alone and shares everything, so the look does not get in the way of
    // other handles. Backup semantics would let it open a folder too.
    const HANDLE file = CreateFileW(longForm(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info {};
    GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32. High 1
    // and low 2 give 4294967298.
    return (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// The order of a directory iterator is unspecified, so the names are sorted to compare with a
// fixed list. They go through narrow to stay UTF-8, where path::string() would use the ANSI code
// page. Subfolders are listed too.
std::vector<std::string> namesIn(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(longForm(folder)))
        names.push_back(narrow(entry.path().filename().wstring()));
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of its own in the user's temporary folder, in Windows' own form (C:\...).
class WindowsTempDir {
public:
    WindowsTempDir()
    {
        const std::string made = dir_.path();
        path_ = made;
        for (char &c : path_) {
            if (c == '/')
                c = '\\';
        }
    }
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "\\" + name; }

private:
    // Kept as a member so that the TempDir lives as long as the path that names its folder.
    quill::test::TempDir dir_;
    std::string path_;
};

// A unit copied from tests/data to `path` and read as an open reads it, with a note typed.
EditingState openedCopy(const std::string &path, const std::string &fixture)
{
    writeFile(path, readBytes(fixturePath(fixture)));
    EditingState state;
    state.unitPath = path;
    // A value the read has to replace: the path-form tests expect "Acme Ltd" afterwards, so a
    // company left untouched would show.
    state.company = "company before";
    readUnit(state);
    return state;
}

// The fixture with the exact bytes a save of full_block.pas must produce. The tests compare whole
// files with it, so a change in what a save writes means a change in this fixture.
const std::string savedUnit = "full_block_saved.pas";

TEST(WindowsSave, WritesTheUnitWholeInPlaceAndLeavesNoOtherFile)
{
    WindowsTempDir dir;
    const std::string unit = dir.file("unit.pas");
    EditingState state = openedCopy(unit, "full_block.pas");
    // Taken after the copy is written and before the save, so that the comparison below covers the
    // save alone.
    const std::uint64_t before = fileIndexOf(unit);

    saveUnit(state, dir.file("quillmark.INI"));

    EXPECT_EQ(readFile(unit), readBytes(fixturePath(savedUnit)));
    // The unit's own file, written behind the journal, which is gone once the save is done.
    EXPECT_EQ(fileIndexOf(unit), before);
    // The full listing shows both that the save created the settings file and that nothing else
    // stayed behind.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"quillmark.INI", "unit.pas"}));
}

// Here saveCompany works on a settings file that was never read into the state, and the index has
// to change, the opposite of what the unit test above expects.
TEST(WindowsSave, ReplacesAFileWithoutASnapshotByAFlushedNewOne)
{
    WindowsTempDir dir;
    const std::string settings = dir.file("quillmark.INI");
    writeFile(settings, "[Init]\r\nCompany=Old\r\n");
    // A newly created file is not hidden by default, so finding this bit afterwards shows that it
    // was carried over from the old file.
    ASSERT_TRUE(SetFileAttributesW(longForm(settings).c_str(), FILE_ATTRIBUTE_HIDDEN));
    const std::uint64_t before = fileIndexOf(settings);
    EditingState state;
    state.company = "New";

    saveCompany(state, settings);

    EXPECT_EQ(readFile(settings), "[Init]\r\nCompany=New\r\n");
    // A new file renamed over the old one (MoveFileExW, write-through), with its attributes.
    EXPECT_NE(fileIndexOf(settings), before);
    EXPECT_TRUE(GetFileAttributesW(longForm(settings).c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"quillmark.INI"});
}

std::wstring accessListOf(const std::string &path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(longForm(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return L"<none>";
    LPWSTR text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr);
    std::wstring result = text ? text : L"<none>";
    // The system allocated both the text and the descriptor, and LocalFree is the matching
    // release. It accepts the null that a failed conversion leaves in text.
    LocalFree(text);
    LocalFree(descriptor);
    return result;
}

// Turns SDDL text into a descriptor, takes the access list out of it and sets that list on the
// file by name.
void setAccessList(const std::string &path, const wchar_t *sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL list = nullptr;
    // The list points into the descriptor's memory, so the descriptor may be freed only after the
    // list has been set.
    GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted);
    // The protected flag stops the folder's inheritable entries from being added to the list. The
    // call wants a non-const name, hence data(); the temporary string lives until the call
    // returns.
    const DWORD set = SetNamedSecurityInfoW(
        longForm(path).data(), SE_FILE_OBJECT,
        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, list,
        nullptr);
    LocalFree(descriptor);
    ASSERT_EQ(set, DWORD(ERROR_SUCCESS));
}

TEST(WindowsSave, KeepsTheFilesAttributesAndAccessList)
{
    WindowsTempDir dir;
    const std::string unit = dir.file("unit.pas");
    EditingState state = openedCopy(unit, "full_block.pas");
    ASSERT_TRUE(SetFileAttributesW(longForm(unit).c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    // Everyone may read, this user may do anything: not what the folder would hand down.
    setAccessList(unit, L"D:P(A;;FR;;;WD)(A;;FA;;;OW)");
    // Read back from the file instead of compared with the text above, because the system may
    // write the same list in another form.
    const std::wstring accessBefore = accessListOf(unit);
    ASSERT_NE(accessBefore, L"<none>");
    // The list must differ from what a new file in the folder gets, or it shows nothing; Wine
    // keeps no access list of its own (it shows one made of the Unix permission bits).
    writeFile(dir.file("fresh.pas"), "x");
    // The fresh file shows what the folder gives by default. If that equals the unit's list, a
    // matching list after the save would prove nothing, and the test ends as skipped.
    const bool listKept = accessListOf(dir.file("fresh.pas")) != accessBefore;
    DeleteFileW(longForm(dir.file("fresh.pas")).c_str());
    // The first read came before the attributes and the list were changed, so the unit is read
    // again and the save follows a read of the file as it now stands.
    state = EditingState{};
    state.unitPath = unit;
    readUnit(state);

    saveUnit(state, dir.file("quillmark.INI"));

    EXPECT_EQ(readFile(unit), readBytes(fixturePath(savedUnit)));
    const DWORD attributes = GetFileAttributesW(longForm(unit).c_str());
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << attributes;
    EXPECT_EQ(narrow(accessListOf(unit)), narrow(accessBefore));
    // Skipped only at the end, so the checks of bytes and attributes above have already run and
    // still count if they fail.
    if (!listKept)
        GTEST_SKIP() << "this file system keeps no access list: only the attributes are shown";
}

// Another program that holds the unit open with no sharing, as long as the object lives.
class HeldByAnotherProgram {
public:
    // Starts the helper with pipes as its standard input and output, then waits for its "held".
    // When the constructor returns, either the file is held or held() is false, so tests need no
    // delay but must check held().
    explicit HeldByAnotherProgram(const std::string &path)
    {
        // TRUE makes the pipe handles inheritable, without which the child could not use them as
        // its standard handles.
        SECURITY_ATTRIBUTES inherited {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE outRead = nullptr;
        HANDLE outWrite = nullptr;
        HANDLE inRead = nullptr;
        CreatePipe(&outRead, &outWrite, &inherited, 0);
        CreatePipe(&inRead, &input_, &inherited, 0);
        // This side's ends are taken back out of inheritance. If the child had a copy of input_,
        // closing it in the destructor would not end the child's input, and the wait there would
        // never finish.
        SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = inRead;
        startup.hStdOutput = outWrite;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        // The quotes keep a path with spaces as one argument. The string is not const because
        // CreateProcessW may write into the command line it is given.
        std::wstring command = L"\"" + helperPath() + L"\" \"" + widen(path) + L"\"";
        const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                                            nullptr, nullptr, &startup, &process_);
        // The child has its own copies of these ends. With outWrite still open here, the read
        // below would wait for ever if the helper exited without a word.
        CloseHandle(inRead);
        CloseHandle(outWrite);
        char said[5] {};
        DWORD got = 0;
        // A helper that cannot open the file exits silently; the pipe then breaks, ReadFile fails
        // and held_ stays false. Just four bytes are read, so the line ending after the word does
        // not matter.
        held_ = started && ReadFile(outRead, said, 4, &got, nullptr) && got == 4
                && std::string(said, 4) == "held";
        CloseHandle(outRead);
    }
    // Closing the pipe ends the helper's input, on which it closes the file and exits. Waiting for
    // that exit means the file is free once the destructor returns, and the test that saves again
    // afterwards relies on it.
    ~HeldByAnotherProgram()
    {
        CloseHandle(input_);
        // The handle is still null if the process never started, and then there is nothing to wait
        // for.
        if (process_.hProcess) {
            WaitForSingleObject(process_.hProcess, INFINITE);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
    }
    // The object owns its handles, and a copy would close them a second time.
    HeldByAnotherProgram(const HeldByAnotherProgram &) = delete;
    HeldByAnotherProgram &operator=(const HeldByAnotherProgram &) = delete;

    bool held() const { return held_; }

private:
    // Looks in the folder of the running test program, so the current folder plays no part.
    static std::wstring helperPath()
    {
        wchar_t self[MAX_PATH] {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        return (std::filesystem::path(self).parent_path() / QUILLMARK_HOLD_FILE).wstring();
    }

    HANDLE input_ = nullptr;
    PROCESS_INFORMATION process_ {};
    bool held_ = false;
};

TEST(WindowsUnitHeldElsewhere, OpenIsRefusedWithTheReason)
{
    WindowsTempDir dir;
    const std::string unit = dir.file("unit.pas");
    writeFile(unit, readBytes(fixturePath("full_block.pas")));
    // The unit has to be written first: the helper opens only an existing file, and once it has
    // it, writeFile would be refused.
    const HeldByAnotherProgram holder(unit);
    ASSERT_TRUE(holder.held());

    EditingState state;
    state.unitPath = unit;
    EXPECT_EQ(failureOf([&] { readUnit(state); }), "File in use by another program");
}

TEST(WindowsUnitHeldElsewhere, SaveIsRefusedAndTheUnitLeftWholeThenGoesThroughOnceFree)
{
    WindowsTempDir dir;
    const std::string unit = dir.file("unit.pas");
    EditingState state = openedCopy(unit, "full_block.pas");
    {
        // The inner block sets how long the unit is held: at its closing brace the helper has
        // exited and the file can be opened again.
        const HeldByAnotherProgram holder(unit);
        ASSERT_TRUE(holder.held());

        EXPECT_EQ(failureOf([&] { saveUnit(state, dir.file("quillmark.INI")); }),
                  "File in use by another program");
    }
    // Read after the block because readFile could not open the unit while it was held. The listing
    // that follows shows that the refused save left no settings file either.
    EXPECT_EQ(readFile(unit), readBytes(fixturePath("full_block.pas")));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"unit.pas"});

    // The same state is saved again without a new read, so a refused save must leave it fit for
    // another try.
    saveUnit(state, dir.file("quillmark.INI"));
    EXPECT_EQ(readFile(unit), readBytes(fixturePath(savedUnit)));
}

// The same save through each form a path takes on Windows.
struct PathCase {
    // Becomes part of the test's name, where GoogleTest accepts no spaces or punctuation such as
    // hyphens.
    const char *name;
    // The unit's path from the folder's, in Windows' own form (C:\...\folder).
    std::string (*pathOf)(const std::string &folder);
};

std::string withSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The lambdas capture nothing, so they convert to the plain function pointers of PathCase. Each
// takes the folder in backslash form and returns the unit's path in the form under test.
const PathCase pathCases[] = {
    {"DriveLetterAndBackslashes", [](const std::string &f) { return f + "\\unit.pas"; }},
    {"ForwardSlashes", [](const std::string &f) { return withSlashes(f) + "/unit.pas"; }},
    {"PrefixedLongForm", [](const std::string &f) { return "\\\\?\\" + f + "\\unit.pas"; }},
    {"NonAsciiName",
     [](const std::string &f) {
         // The name is given as UTF-8 bytes, so it does not depend on the encoding of the source
         // file. A hex escape runs on through any hex digit, so the character after one must not
         // be 0-9 or a-f.
         return f + "\\\xC3\x9Cnit\xC3\xA9_\xE6\x97\xA5\xE6\x9C\xAC.pas";
     }},
    {"LongerThanMaxPath",
     [](const std::string &f) {
         std::string path = f;
         // Six folders of 50 characters, each with a separator, add 6 * 51 = 306 characters, past
         // the 260 of MAX_PATH before the file name is added. Each folder is made before the one
         // inside it, by its prefixed name, since a plain one would meet the limit.
         for (int depth = 0; depth < 6; ++depth) {
             path += "\\" + std::string(50, char('a' + depth));
             CreateDirectoryW(longForm(path).c_str(), nullptr);
         }
         return path + "\\unit.pas";
     }},
};

class WindowsPathForms : public testing::TestWithParam<PathCase> {};

TEST_P(WindowsPathForms, OpenAndSaveReachTheUnit)
{
    WindowsTempDir dir;
    // Called once, after the folder exists, because the long case creates its subfolders as it
    // builds the path.
    const std::string unit = GetParam().pathOf(dir.path());
    EditingState state = openedCopy(unit, "full_block.pas");
    EXPECT_EQ(state.company, "Acme Ltd");

    saveUnit(state, dir.file("quillmark.INI"));

    EXPECT_EQ(readFile(unit), readBytes(fixturePath(savedUnit)));
}

INSTANTIATE_TEST_SUITE_P(Forms, WindowsPathForms, testing::ValuesIn(pathCases),
                         [](const testing::TestParamInfo<PathCase> &info) {
                             // Gives names such as
                             // Forms/WindowsPathForms.OpenAndSaveReachTheUnit/ForwardSlashes,
                             // instead of a bare number at the end.
                             return std::string(info.param.name);
                         });

// A path and the two parts folderAndName must split it into.
struct SplitCase {
    const char *path;
    const char *folder;
    const char *name;
};

class FolderAndName : public testing::TestWithParam<SplitCase> {};

TEST_P(FolderAndName, SplitsAtEitherSeparatorAndKeepsARootWhole)
{
    const auto [folder, name] = platform::folderAndName(GetParam().path);
    EXPECT_EQ(folder, GetParam().folder);
    EXPECT_EQ(name, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FolderAndName,
    testing::Values(SplitCase{"unit.pas", ".", "unit.pas"},
                    SplitCase{"src\\unit.pas", "src", "unit.pas"},
                    SplitCase{"src/sub\\unit.pas", "src/sub", "unit.pas"},
                    SplitCase{"C:\\unit.pas", "C:\\", "unit.pas"},
                    SplitCase{"C:/unit.pas", "C:/", "unit.pas"},
                    // in drive C's current folder, not its root
                    SplitCase{"C:unit.pas", "C:.", "unit.pas"},
                    SplitCase{"\\\\server\\share\\unit.pas", "\\\\server\\share", "unit.pas"},
                    SplitCase{"\\\\?\\C:\\src\\unit.pas", "\\\\?\\C:\\src", "unit.pas"},
                    // UTF-8 names stay whole (std::filesystem would read them as ANSI)
                    SplitCase{"C:\\\xC3\x9C\\\xE6\x97\xA5.pas", "C:\\\xC3\x9C",
                              "\xE6\x97\xA5.pas"}));

// The program file itself is never created; the folder alone decides. The settings take the
// program's name with .INI in place of .exe.
TEST(WindowsSettings, BesideTheProgramWhereItsFolderMayBeWritten)
{
    WindowsTempDir dir;
    EXPECT_EQ(settingsPathChosenFor(dir.file("quillmark-cli.exe")),
              dir.file("quillmark-cli.INI"));
}

TEST(WindowsSettings, InAppDataWhereTheProgramsFolderMayNotBeWritten)
{
    WindowsTempDir dir;
    const std::string appData = dir.file("AppData");
    ASSERT_TRUE(CreateDirectoryW(longForm(appData).c_str(), nullptr));
    // The C runtime keeps its own copy of the environment, which this call does not change. With
    // the next line the new value is found whichever of the two is asked.
    ASSERT_TRUE(SetEnvironmentVariableW(L"APPDATA", widen(appData).c_str()));
    _wputenv_s(L"APPDATA", widen(appData).c_str());
    // A folder that is a file: nothing may be created in it, whoever runs the test.
    writeFile(dir.file("Programs"), "not a folder");
    const std::string program = dir.file("Programs") + "\\quillmark-cli.exe";

    const std::string chosen = settingsPathChosenFor(program);
    // The test makes only the AppData folder, so the Quillmark folder inside it has to be created
    // by the code under test for the save below to succeed.
    EXPECT_EQ(chosen, appData + "\\Quillmark\\quillmark-cli.INI");

    EditingState state;
    state.company = "Acme \xC3\x89tudes";
    saveCompany(state, chosen);
    // A fresh state, so the company can only have come from the file.
    EditingState loaded;
    loadCompany(loaded, chosen);
    EXPECT_EQ(loaded.company, "Acme \xC3\x89tudes");
    // Searches for the plain ASCII start alone, which leaves open how the rest of the name is
    // stored.
    EXPECT_TRUE(readFile(appData + "\\Quillmark\\quillmark-cli.INI").find("Company=Acme")
                != std::string::npos);
}

// Creates a symbolic link; false where the system made none (Wine 8 answers success and
// makes nothing; Windows needs developer mode or an administrator).
bool madeLink(const std::string &link, const wchar_t *target, DWORD flags)
{
    // GetFileAttributesW reports on the link itself and does not follow it, so the second test
    // shows that an entry was really made.
    return CreateSymbolicLinkW(longForm(link).c_str(), target,
                               flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
           && GetFileAttributesW(longForm(link).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(WindowsLinks, AUnitReplacedByASymbolicLinkIsNotWrittenThrough)
{
    WindowsTempDir dir;
    const std::string unit = dir.file("unit.pas");
    const std::string other = dir.file("other.pas");
    // Read while the unit is still a plain file; the link takes its name only afterwards, between
    // the open and the save.
    EditingState state = openedCopy(unit, "full_block.pas");
    writeFile(other, "other bytes");
    ASSERT_TRUE(DeleteFileW(longForm(unit).c_str()));
    // A relative target is resolved from the link's own folder, so this leads to the other.pas
    // beside it.
    if (!madeLink(unit, L"other.pas", 0))
        GTEST_SKIP() << "this system made no symbolic link";

    EXPECT_EQ(failureOf([&] { saveUnit(state, dir.file("quillmark.INI")); }),
              quill::test::replacedByLink(unit));
    EXPECT_EQ(readFile(other), "other bytes");
}

TEST(WindowsLinks, AUnitReachedThroughAFolderLinkIsSavedWhereTheLinkLeads)
{
    WindowsTempDir dir;
    const std::string real = dir.file("real");
    ASSERT_TRUE(CreateDirectoryW(longForm(real).c_str(), nullptr));
    writeFile(real + "\\unit.pas", readBytes(fixturePath("full_block.pas")));
    const std::string linked = dir.file("linked");
    // A link to a folder needs the directory flag, or it could not be used as part of a path.
    if (!madeLink(linked, longForm(real).c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
        GTEST_SKIP() << "this system made no symbolic link";

    EditingState state;
    state.unitPath = linked + "\\unit.pas";
    readUnit(state);
    saveUnit(state, dir.file("quillmark.INI"));

    // The file the link leads to gets the bytes; the link stays a link.
    EXPECT_EQ(readFile(real + "\\unit.pas"), readBytes(fixturePath(savedUnit)));
    // The attributes are those of the link itself, so this bit would be missing if the save had
    // put an ordinary folder in its place.
    EXPECT_TRUE(GetFileAttributesW(longForm(linked).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace
