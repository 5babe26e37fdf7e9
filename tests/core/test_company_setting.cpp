/*
 * Checks where the program keeps its settings file and how the company name in it is read and
 * written, mostly against real files in temporary folders. The path tests compare strings from
 * tables; where the choice depends on the environment or on permissions, ScopedEnv and
 * runUnprivileged set the conditions first. The load and save tests go through a fresh
 * EditingState, with loaded and saveFailure reducing each call to one string to compare. Files,
 * links and modes have to be in place before the call under test, and the bytes on disk are often
 * compared afterwards.
 */
#include "company_setting.h"
#include "editing_state.h"
#include "quill_error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quill;
using quill::test::readBytes;
using quill::test::runUnprivileged;
using quill::test::TempDir;
using quill::test::writeBytes;
namespace fs = std::filesystem;

namespace {

// Only a dot in the last path component starts an extension, and only the last such dot counts:
// "/x/Quill.Mark.Exe" gives "/x/Quill.Mark.INI", while the dot in "/opt/my.tools/quillmark"
// belongs to a folder, so ".INI" is appended. A leading dot counts too, which turns "/x/.hidden"
// into "/x/.INI".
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
    // This ties the test to the name of its own binary: renaming the test program breaks it.
    EXPECT_EQ(fs::path(executable).filename(), "test_company_setting");
    // equivalent compares the files themselves, not the spelling of the paths, so it follows the
    // /proc link to the running program.
    EXPECT_TRUE(fs::equivalent(executable, "/proc/self/exe"));
    // Plain appending is the right expectation because the binary's name, checked above, has no
    // dot to replace.
    EXPECT_EQ(companySettingsPath(), executable + ".INI");
}

// Sets or unsets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The name is kept as a pointer, not copied, so it must outlive the object; the tests pass
    // string literals.
    ScopedEnv(const char *name, const std::optional<std::string> &value) : name_(name)
    {
        // The old value is copied into a string before set runs, since the text getenv points to
        // may change or vanish with the next setenv.
        if (const char *old = std::getenv(name))
            old_ = old;
        set(value);
    }
    // A variable that did not exist before is removed again, not left behind as an empty one.
    ~ScopedEnv() { set(old_); }
    // A copy would restore the old value a second time, possibly after another object had changed
    // the variable.
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    // An empty string and no value are different here: "" sets the variable to empty text, nullopt
    // removes it. The tests below need both.
    void set(const std::optional<std::string> &value)
    {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }

    const char *name_;
    // Stays without a value when the variable was not set at construction.
    std::optional<std::string> old_;
};

// Asks the user database directly and ignores HOME, so it gives an independent expectation for the
// cases where HOME cannot be used. Without an entry for the user it gives empty text.
std::string databaseHome()
{
    const passwd *user = ::getpwuid(::getuid());
    return user ? user->pw_dir : "";
}

// XDG_CONFIG_HOME wins when it holds an absolute path; empty or relative values are passed over
// like unset ones. HOME is judged the same way and gets "/.config" appended, and the user database
// comes last.
TEST(UserConfigFolder, FollowsXdgConfigHomeThenHome)
{
    const std::optional<std::string> unset;
    const struct {
        std::optional<std::string> xdgConfigHome;
        std::optional<std::string> home;
        std::string folder;  // "@db" stands for the user database's home folder
    } cases[] = {
        {"/x/conf", "/home/u", "/x/conf"},
        {"/x/conf", unset, "/x/conf"},
        {unset, "/home/u", "/home/u/.config"},
        {"", "/home/u", "/home/u/.config"},
        {"relative/conf", "/home/u", "/home/u/.config"},
        {unset, unset, "@db/.config"},
        {unset, "", "@db/.config"},
        {unset, "relative/home", "@db/.config"},
    };
    for (const auto &c : cases) {
        // Both objects end with the loop body, so each case starts again from the environment the
        // test program was given.
        const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
        const ScopedEnv home("HOME", c.home);
        std::string expected = c.folder;
        // Replaces just the three characters of the mark: with a database home of "/home/u",
        // "@db/.config" becomes "/home/u/.config".
        if (expected.starts_with("@db"))
            expected.replace(0, 3, databaseHome());
        // The message shows "(unset)" for a missing variable, so that a failing case can be told
        // from one with an empty value.
        EXPECT_EQ(userConfigFolder(), expected)
            << "XDG_CONFIG_HOME=" << c.xdgConfigHome.value_or("(unset)")
            << " HOME=" << c.home.value_or("(unset)");
    }
}

// The folder below the configuration folder is "Quillmark" whatever the program is called; only
// the file name follows the executable, so quill.bin gives "Quillmark/quill.INI".
TEST(UserSettingsPathFor, TakesTheFileNameFromTheExecutable)
{
    const ScopedEnv xdg("XDG_CONFIG_HOME", "/x/conf");
    EXPECT_EQ(userSettingsPathFor("/usr/bin/Quillmark"), "/x/conf/Quillmark/Quillmark.INI");
    EXPECT_EQ(userSettingsPathFor("/opt/q/quill.bin"), "/x/conf/Quillmark/quill.INI");
    EXPECT_EQ(userSettingsPathFor("/opt/my.tools/qm"), "/x/conf/Quillmark/qm.INI");
}

// Whether the program's folder can be written decides the place, not whether a settings file
// already lies there: the last case has a stored file beside the program and still expects the
// user's configuration folder.
TEST(SettingsPathChosenFor, BesideTheProgramWhenUsableElseTheUsersConfiguration)
{
    enum class Folder { writable, unwritable };
    const struct {
        const char *name;
        Folder programFolder;
        bool settingsFileBeside;
        const char *expected;  // "beside" or the path below the temporary folder
    } cases[] = {
        {"a build run from its folder", Folder::writable, false, "beside"},
        {"a stored setting beside a build", Folder::writable, true, "beside"},
        {"an installed program", Folder::unwritable, false, "config/Quillmark/Quillmark.INI"},
        {"a stored setting beside an installed program", Folder::unwritable, true,
         "config/Quillmark/Quillmark.INI"},
    };
    for (const auto &c : cases) {
        TempDir dir;
        fs::create_directories(dir.file("bin"));
        fs::create_directories(dir.file("config"));
        const std::string program = dir.file("bin/Quillmark");
        const std::string beside = dir.file("bin/Quillmark.INI");
        // The files are made before the modes are set, because a folder with mode 0555 would
        // refuse them to a user other than root.
        writeBytes(program, "");
        if (c.settingsFileBeside)
            writeBytes(beside, "[Init]\nCompany=Stored\n");
        // Folders the unprivileged helper may write; the program's folder as the case says
        // (root's own 0755 folder is out of reach for it, and 0555 for anyone else).
        fs::permissions(dir.file("config"), fs::perms(0777));
        fs::permissions(dir.file("bin"),
                        fs::perms(c.programFolder == Folder::writable ? 0777 : 0555));
        const ScopedEnv xdg("XDG_CONFIG_HOME", dir.file("config"));

        // Root passes the permission checks, so run as root the 0555 folder would look writable;
        // the question is therefore put as an unprivileged user.
        const std::string chosen = runUnprivileged([&] { return settingsPathChosenFor(program); });
        const std::string expected =
            std::string(c.expected) == "beside" ? beside : dir.file(c.expected);
        EXPECT_EQ(chosen, expected) << c.name;
    }
}

// Root may write /usr/bin, yet a program installed there keeps its settings in the user's
// configuration folder, so that removing the package leaves no file in the system's folders.
TEST(SettingsPathChosenFor, NeverBesideAProgramInASystemFolder)
{
    const ScopedEnv xdg("XDG_CONFIG_HOME", "/x/conf");
    // The last path reaches /usr/bin by way of "..", so a system folder has to be recognised in
    // that spelling as well.
    for (const char *program : {"/usr/bin/Quillmark", "/usr/local/bin/Quillmark",
                                "/opt/quillmark/bin/Quillmark", "/usr/bin/../bin/Quillmark"}) {
        EXPECT_EQ(settingsPathChosenFor(program), "/x/conf/Quillmark/Quillmark.INI") << program;
    }
    // A folder that merely starts with the same letters is the user's own.
    TempDir dir;
    const std::string own = dir.file("usrbin");
    fs::create_directories(own);
    // XDG_CONFIG_HOME still points to /x/conf here, so a wrong refusal of the user's own folder
    // would show as a path below it.
    EXPECT_EQ(settingsPathChosenFor(own + "/Quillmark"), own + "/Quillmark.INI");
}

std::string loaded(const std::string &settingsPath)
{
    EditingState state;
    // The field starts with a known text, so an empty result proves that loadCompany cleared it
    // and did not merely leave it alone.
    state.company = "before";
    loadCompany(state, settingsPath);
    return state.company;
}

// One path is rewritten from step to step, from no file to a complete one. A Company key in
// another section does not count, and the carriage return of a CRLF line is not part of the value.
TEST(loadCompany, ReadsInitCompanyOrGivesEmptyText)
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

// Covers both sides of the limit: 2047 characters come back whole, and 2050 lose exactly the last
// three.
TEST(loadCompany, CutsTheValueAfter2047Characters)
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
TEST(loadCompany, StopsAtANulAndNeverSplitsAUtf8Character)
{
    // The two lengths place a character across the limit of 2047: 2046 bytes plus a two-byte
    // character make 2048, so the whole character goes and 2046 bytes remain. The same happens
    // with 2045 bytes and a three-byte character.
    const std::string a2045(2045, 'a');
    const std::string a2046(2046, 'a');
    const struct {
        const char *name;
        // The values with a NUL are built with an explicit length, since a string made from a
        // plain literal would end at the NUL and never put it into the file.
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

// A file made from nothing gets LF line ends; the next test shows that an existing CRLF file keeps
// its own.
TEST(saveCompany, FirstWriteCreatesFileSectionAndKey)
{
    TempDir dir;
    const std::string path = dir.file("quillmark.INI");
    EditingState state;
    state.company = "Acme Ltd";
    saveCompany(state, path);
    EXPECT_EQ(readBytes(path), "[Init]\nCompany=Acme Ltd\n");
    EXPECT_EQ(loaded(path), "Acme Ltd");
}

TEST(saveCompany, EmptiedCompanyIsStoredAsAnEmptyValue)
{
    TempDir dir;
    const std::string path = dir.file("quillmark.INI");
    writeBytes(path, "[Init]\r\nCompany=Acme Ltd\r\n");
    EditingState state;
    // The state is untouched, so its company is empty. The save must keep the key with an empty
    // value, not drop the line or leave the old name.
    saveCompany(state, path);
    EXPECT_EQ(readBytes(path), "[Init]\r\nCompany=\r\n");
    EXPECT_EQ(loaded(path), "");
}

TEST(saveCompany, KeepsTheRestOfTheFile)
{
    TempDir dir;
    const std::string path = dir.file("quillmark.INI");
    // The fixture is copied into the temporary folder, so the save changes the copy and the
    // fixture stays fit for the next run.
    writeBytes(path, readBytes(quill::test::fixturePath("settings_mixed.ini")));
    EditingState state;
    state.company = "Acme Ltd";
    saveCompany(state, path);
    EXPECT_EQ(readBytes(path), readBytes(quill::test::fixturePath("settings_mixed_saved.ini")));
}

// Two levels of folders are missing, and both must be created with mode 0700.
TEST(saveCompany, CreatesMissingFoldersForTheUserAlone)
{
    TempDir dir;
    const std::string path = dir.file("config/Quillmark/Quillmark.INI");
    EditingState state;
    state.company = "Acme Ltd";
    // The mask is set to a known value because it limits the modes of new folders. Under 022 a
    // folder asked for with 0777 would come out as 0755, so 0700 shows that the save narrows the
    // mode itself. The mask belongs to the whole process and is put back after the save.
    const mode_t oldMask = ::umask(022);
    saveCompany(state, path);
    ::umask(oldMask);
    EXPECT_EQ(readBytes(path), "[Init]\nCompany=Acme Ltd\n");
    for (const char *folder : {"config", "config/Quillmark"}) {
        struct stat info {};
        ASSERT_EQ(::stat(dir.file(folder).c_str(), &info), 0) << folder;
        // 07777 takes in the set-id and sticky bits too, so an extra one of those would also fail
        // the comparison.
        EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
    }
}

// The message has to give the full path of the settings file even when the obstacle is a folder
// above it.
TEST(saveCompany, RefusalNamesTheSettingsFile)
{
    const struct {
        const char *name;
        const char *settings;  // below the temporary folder
    } cases[] = {
        {"a file where a folder should be", "plain-file/Quillmark/quillmark.INI"},
        {"a folder the user may not write", "locked/quillmark.INI"},
        {"a folder below one the user may not write", "locked/Quillmark/quillmark.INI"},
    };
    for (const auto &c : cases) {
        TempDir dir;
        // A regular file in the middle of the path makes it impossible to create folders below it,
        // whatever the permissions.
        writeBytes(dir.file("plain-file"), "");
        fs::create_directories(dir.file("locked"));
        fs::permissions(dir.file("locked"), fs::perms(0555));
        const std::string path = dir.file(c.settings);
        // The error is turned into text inside the call, where it is thrown, and that text is what
        // comes back. "written" marks a save that wrongly succeeded.
        const std::string message = runUnprivileged([&] {
            EditingState state;
            state.company = "Acme";
            try {
                saveCompany(state, path);
            } catch (const QuillError &error) {
                return std::string(error.what());
            }
            return std::string("written");
        });
        EXPECT_EQ(message, "Unable to write to " + path) << c.name;
        EXPECT_FALSE(fs::exists(path)) << c.name;
    }
}

// Gives the error text of a save, or empty text when it succeeded. Only QuillError is caught;
// another exception fails the test that called it.
std::string saveFailure(const std::string &settingsPath, const std::string &company)
{
    EditingState state;
    state.company = company;
    try {
        saveCompany(state, settingsPath);
    } catch (const QuillError &error) {
        return error.what();
    }
    return "";
}

// A named pipe would hold the read, and with it the window's start, until something writes.
TEST(CompanySetting, APipeInPlaceOfTheFileIsNeitherWaitedForNorWritten)
{
    TempDir dir;
    const std::string path = dir.file("Quillmark.INI");
    // Nothing ever opens the other end of this pipe, so a plain blocking open in the load or the
    // save would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(loaded(path), "");
    EXPECT_EQ(saveFailure(path, "Acme"), "Unable to write to " + path);
    struct stat status {};
    // lstat looks at the path itself: the refused save must leave the pipe there and not put a
    // regular file in its place.
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// A link to the settings file is followed where only this user (or root) could have put it:
// a user who may write the folder could otherwise point root's program at any file of root's.
TEST(CompanySetting, ALinkIsFollowedOnlyWhereNoOtherUserCouldHavePlacedIt)
{
    constexpr uid_t nobody = 65534;
    enum class Layout {
        fileLink,    // bin/Quillmark.INI -> ../target/real.INI
        folderLink,  // bin/cfg -> ../target, the file bin/cfg/real.INI
        chain,       // bin/Quillmark.INI -> ../hop/next.INI -> ../target/real.INI
    };
    // A link counts when its folder belongs to this user and others cannot write it. In a sticky
    // folder, where others may add files but not replace this user's, the link's own owner
    // decides: with mode 01777 an own link is followed and another user's is not.
    const struct {
        const char *name;
        Layout layout;
        mode_t mode;  // of bin, or of hop in a chain
        bool otherOwnsFolder;
        bool otherOwnsLink;
        bool followed;
    } cases[] = {
        {"own folder", Layout::fileLink, 0755, false, false, true},
        {"own folder, its group may write", Layout::fileLink, 0775, false, false, false},
        {"own folder, everybody may write", Layout::fileLink, 0777, false, false, false},
        {"sticky folder, own link", Layout::fileLink, 01777, false, false, true},
        {"sticky folder, another user's link", Layout::fileLink, 01777, false, true, false},
        {"another user's folder", Layout::fileLink, 0755, true, false, false},
        {"a linked folder in an own folder", Layout::folderLink, 0755, false, false, true},
        {"a linked folder where everybody may write", Layout::folderLink, 0777, false, false,
         false},
        {"a chain through an own folder", Layout::chain, 0755, false, false, true},
        {"a chain through a folder everybody may write", Layout::chain, 0777, false, false,
         false},
    };
    for (const auto &c : cases) {
        if ((c.otherOwnsFolder || c.otherOwnsLink) && ::geteuid() != 0)
            continue;  // only root can give a folder or a link to another user
        TempDir dir;
        fs::create_directories(dir.file("target"));
        fs::create_directories(dir.file("bin"));
        fs::create_directories(dir.file("hop"));
        const std::string target = dir.file("target/real.INI");
        writeBytes(target, "[Init]\nCompany=Target\n");
        // settings is the path given to load and save, folder the one whose mode and owner the
        // case changes, and link the link inside that folder. For a fileLink, settings and link
        // are the same path.
        std::string settings = dir.file("bin/Quillmark.INI");
        std::string folder = dir.file("bin");
        std::string link = settings;
        if (c.layout == Layout::fileLink) {
            fs::create_symlink("../target/real.INI", settings);
        } else if (c.layout == Layout::folderLink) {
            link = dir.file("bin/cfg");
            fs::create_symlink("../target", link);
            settings = dir.file("bin/cfg/real.INI");
        } else {
            // The first link lies in bin, which keeps its ordinary mode; the case changes hop,
            // which holds the second. Each link on the way has to be judged, not just the first.
            fs::create_symlink("../hop/next.INI", settings);
            link = dir.file("hop/next.INI");
            fs::create_symlink("../target/real.INI", link);
            folder = dir.file("hop");
        }
        // The mode is set by chmod after the folder is made, because the process's mask would
        // strip the group and world write bits from a mode given at creation.
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0) << c.name;
        if (c.otherOwnsFolder) {
            ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0) << c.name;
        }
        if (c.otherOwnsLink) {
            // lchown changes the owner of the link itself; chown would follow it and give away the
            // target.
            ASSERT_EQ(::lchown(link.c_str(), nobody, nobody), 0) << c.name;
        }

        // The load comes before the save, which would replace "Target" with "Acme" in the cases
        // where the link is followed.
        EXPECT_EQ(loaded(settings), c.followed ? "Target" : "") << c.name;
        const std::string failure = saveFailure(settings, "Acme");
        EXPECT_EQ(failure, c.followed ? "" : "Unable to write to " + settings) << c.name;
        // A followed link means the target itself is rewritten, a refused one that its bytes stay
        // as they were. In both cases the link must survive, so a save may not put a new file in
        // its place.
        EXPECT_EQ(readBytes(target),
                  c.followed ? "[Init]\nCompany=Acme\n" : "[Init]\nCompany=Target\n")
            << c.name;
        EXPECT_TRUE(fs::is_symlink(link)) << c.name;
        ::chmod(folder.c_str(), 0755);
    }
}

}  // namespace
