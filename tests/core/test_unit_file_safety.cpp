// What a unit file is and stays through "Open Unit" and "Save Unit": only a regular text file
// is taken, the save writes the file the open settled on and no link that appeared since, and
// the file keeps its hard links, owner, extended attributes and ACLs, and is never left cut.

#include "editing_state.h"
#include "platform.h"
#include "quill_error.h"
#include "system_call_faults.h"
#include "temp_file.h"
#include "test_support.h"
#include "unit_lock.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace quill;
using quill::test::ChildEnd;
using quill::test::fixturePath;
using quill::test::readBytes;
using quill::test::failureOf;
using quill::test::replacedByLink;
using quill::test::runInChild;
using quill::test::TempDir;
using quill::test::writeBytes;
namespace fs = std::filesystem;

namespace {

const std::string notRegular =
    "This is not a regular file (a pipe, a device or a socket): it is not a Pascal text unit";
const std::string startsWithCtrlZ =
    "This file starts with a Ctrl-Z byte: it is not a Pascal text unit";

ino_t inodeOf(const std::string &path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        throw std::runtime_error("cannot stat " + path);
    return status.st_ino;
}

// The save's own files left in a folder: temporary files and journals.
std::string strayFiles(const std::string &folder)
{
    std::string stray;
    for (const auto &entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".quillmark-") || name.ends_with(".quillmark-journal"))
            stray += name + " ";
    }
    return stray;
}

// A copy of full_block.pas at `folder`/unit.pas, opened.
struct OpenedUnit {
    explicit OpenedUnit(const std::string &folder) : path(folder + "/unit.pas")
    {
        writeBytes(path, original);
        state.unitPath = path;
        readUnit(state);
    }

    std::string path;
    std::string original = readBytes(fixturePath("full_block.pas"));
    // What a save writes after the company was changed to "New Co".
    std::string saved = readBytes(fixturePath("full_block_new_company.pas"));
    EditingState state;
};

// A unix socket bound at `path`; closed (the name stays) when it goes.
struct BoundSocket {
    explicit BoundSocket(const std::string &path) : fd(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot bind a socket at " + path);
    }
    ~BoundSocket() { close(fd); }
    int fd;
};

struct NonTextCase {
    const char *name;
    // Puts the thing at `path` (a unit file there is removed first); false when it cannot here.
    bool (*make)(const std::string &path, std::vector<std::unique_ptr<BoundSocket>> &sockets);
    std::string failure;
    // For a file: its bytes must stay as they were.
    const char *fixture;
};

const NonTextCase nonTextCases[] = {
    {"a named pipe",
     [](const std::string &path, auto &) { return mkfifo(path.c_str(), 0644) == 0; },
     notRegular, nullptr},
    {"a unix socket",
     [](const std::string &path, auto &sockets) {
         sockets.push_back(std::make_unique<BoundSocket>(path));
         return true;
     },
     notRegular, nullptr},
    {"a character device",
     [](const std::string &path, auto &) {
         return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;  // like /dev/zero
     },
     notRegular, nullptr},
    {"a file that starts with Ctrl-Z",
     [](const std::string &path, auto &) {
         writeBytes(path, readBytes(fixturePath("ctrl_z_first_then_bytes.pas")));
         return true;
     },
     startsWithCtrlZ, "ctrl_z_first_then_bytes.pas"},
    {"a file that starts with a byte-order mark and Ctrl-Z",
     [](const std::string &path, auto &) {
         writeBytes(path, readBytes(fixturePath("bom_ctrl_z_first_then_bytes.pas")));
         return true;
     },
     startsWithCtrlZ, "bom_ctrl_z_first_then_bytes.pas"},
};

// Refused at "Open Unit", at once (the alarm turns a hang into a failure), changing nothing of
// the state; and refused by a save when it took the place of an opened unit.
TEST(UnitFileKinds, OnlyRegularTextFilesAreOpenedAndSaved)
{
    for (const NonTextCase &c : nonTextCases) {
        TempDir dir;
        std::vector<std::unique_ptr<BoundSocket>> sockets;
        const std::string path = dir.file("Foo.pas");
        if (!c.make(path, sockets)) {
            ADD_FAILURE() << c.name << ": cannot be made here (mknod needs root)";
            continue;
        }
        EditingState state;
        state.unitPath = path;
        state.head.append("// before");
        alarm(10);
        EXPECT_EQ(failureOf([&] { readUnit(state); }), c.failure) << c.name << ", at the open";
        alarm(0);
        EXPECT_EQ(state.head.lines(), std::vector<std::string>{"// before"}) << c.name;
        EXPECT_EQ(state.unitTarget, "") << c.name;

        OpenedUnit unit(dir.path());
        fs::remove(unit.path);
        ASSERT_TRUE(c.make(unit.path, sockets)) << c.name;
        alarm(10);
        EXPECT_EQ(failureOf([&] { saveUnitFile(unit.state); }), c.failure)
            << c.name << ", at the save";
        alarm(0);
        if (c.fixture) {
            EXPECT_EQ(readBytes(unit.path), readBytes(fixturePath(c.fixture))) << c.name;
        }
        EXPECT_EQ(strayFiles(dir.path()), "") << c.name;
    }
}

TEST(UnitFileKinds, DeviceNamedDirectlyIsRefusedAtOpenAndSave)
{
    EditingState state;
    state.unitPath = "/dev/zero";
    EXPECT_EQ(failureOf([&] { readUnit(state); }), notRegular);
    EXPECT_EQ(failureOf([&] { saveUnitFile(state); }), notRegular);
}

// A lone Ctrl-Z ends an empty file: it opens as an empty unit, as any empty file does. A save
// would drop the Ctrl-Z, a byte the tool did not write, and is refused.
TEST(UnitFileKinds, ALoneCtrlZIsAnEmptyUnit)
{
    TempDir dir;
    const std::string path = dir.file("unit.pas");
    writeBytes(path, readBytes(fixturePath("ctrl_z_alone.pas")));
    EditingState state;
    state.unitPath = path;
    readUnit(state);
    EXPECT_EQ(state.head.count(), 0u);
    EXPECT_EQ(state.changeLog.count(), 0u);
    EXPECT_EQ(state.unitTarget, path);
    state.changeLog.setText("// typed\r\n");
    EXPECT_EQ(failureOf([&] { saveUnitFile(state); }),
              "Line 1 of the Copyright/ID block holds a Ctrl-Z byte, where Free Pascal ends the"
              " unit: a save would drop it and what a read skips behind it, so nothing was"
              " written. Remove it first.");
    EXPECT_EQ(readBytes(path), "\x1A");
}

// The save writes the file the open found, never one a symbolic link put in its place since,
// be it the unit itself or a folder on its way.
TEST(UnitFileLinks, ALinkThatAppearedAfterTheOpenIsNeverFollowed)
{
    const struct {
        const char *name;
        bool swapFolder;
    } cases[] = {{"the unit became a link", false}, {"its folder became a link", true}};
    for (const auto &c : cases) {
        TempDir dir;
        fs::create_directory(dir.file("units"));
        fs::create_directory(dir.file("victim"));
        const std::string victim = dir.file("victim/unit.pas");
        const std::string victimBytes = "root's file, not a unit\n";
        writeBytes(victim, victimBytes);
        OpenedUnit unit(dir.file("units"));
        ASSERT_EQ(unit.state.unitTarget, unit.path);

        if (c.swapFolder) {
            fs::rename(dir.file("units"), dir.file("units.moved"));
            fs::create_symlink(dir.file("victim"), dir.file("units"));
        } else {
            fs::remove(unit.path);
            fs::create_symlink(victim, unit.path);
        }
        EXPECT_EQ(failureOf([&] { saveUnitFile(unit.state); }), replacedByLink(unit.path))
            << c.name;
        EXPECT_EQ(readBytes(victim), victimBytes) << c.name;
        EXPECT_TRUE(fs::is_symlink(c.swapFolder ? dir.file("units") : unit.path)) << c.name;
        EXPECT_EQ(strayFiles(dir.file("victim")), "") << c.name;
    }
}

TEST(UnitFileLinks, AUnitOpenedThroughALinkSettlesOnItsTarget)
{
    TempDir dir;
    fs::create_directory(dir.file("real"));
    OpenedUnit unit(dir.file("real"));
    fs::create_symlink(dir.file("real"), dir.file("linked"));
    EditingState state;
    state.unitPath = dir.file("linked/unit.pas");
    readUnit(state);
    EXPECT_EQ(state.unitTarget, unit.path);

    // The link now leads elsewhere; the save still writes the file the open found.
    fs::create_directory(dir.file("other"));
    writeBytes(dir.file("other/unit.pas"), "other\n");
    fs::remove(dir.file("linked"));
    fs::create_symlink(dir.file("other"), dir.file("linked"));
    state.company = "New Co";
    saveUnitFile(state);
    EXPECT_EQ(readBytes(unit.path), unit.saved);
    EXPECT_EQ(readBytes(dir.file("other/unit.pas")), "other\n");
}

TEST(UnitFileMetadata, HardLinksStayOneFile)
{
    TempDir dir;
    OpenedUnit unit(dir.path());
    const std::string second = dir.file("second_name.pas");
    fs::create_hard_link(unit.path, second);
    const ino_t inode = inodeOf(unit.path);
    unit.state.project = "Renamed Project";

    saveUnitFile(unit.state);
    EXPECT_EQ(inodeOf(unit.path), inode);
    EXPECT_EQ(inodeOf(second), inode);
    EXPECT_EQ(fs::hard_link_count(unit.path), 2u);
    EXPECT_NE(readBytes(second).find("// Renamed Project\r\n"), std::string::npos);
    EXPECT_EQ(readBytes(second), readBytes(unit.path));
    EXPECT_EQ(strayFiles(dir.path()), "");
}

// A root-owned, world-writable unit in a world-writable folder, saved by another user: the
// unit stays root's (a new file would have been the saving user's).
TEST(UnitFileMetadata, OwnerTheSavingUserCannotGiveBackIsKept)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a unit owned by another user needs root to set up";
    TempDir dir;
    const std::string folder = dir.file("shared");
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms(0777));
    const std::string path = folder + "/unit.pas";
    writeBytes(path, readBytes(fixturePath("full_block.pas")));
    fs::permissions(path, fs::perms(0666));
    const ino_t inode = inodeOf(path);

    // The saving user's own configuration folder, for the key of the journal a save in place
    // writes.
    const std::string config = dir.file("config");
    fs::create_directory(config);
    ASSERT_EQ(chown(config.c_str(), 65534, 65534), 0);
    const std::string outcome = test::runUnprivileged([&] {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        EditingState state;
        state.unitPath = path;
        readUnit(state);
        state.project = "Saved By Nobody";
        return failureOf([&] { saveUnitFile(state); });
    });
    EXPECT_EQ(outcome, "");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_gid, 0u);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(after.st_ino, inode);
    EXPECT_NE(readBytes(path).find("// Saved By Nobody\r\n"), std::string::npos);
    EXPECT_EQ(strayFiles(folder), "");
}

std::string attribute(const std::string &path, const char *name)
{
    std::string value(256, '\0');
    const ssize_t size = getxattr(path.c_str(), name, value.data(), value.size());
    return size < 0 ? "(none)" : value.substr(0, std::size_t(size));
}

// An access ACL in the kernel's xattr form: owner rw, user 65534 r, group r, mask r, others r.
std::string accessAcl()
{
    std::string acl;
    const auto put = [&acl](std::uint32_t value, int bytes) {
        for (int index = 0; index < bytes; ++index)
            acl += char((value >> (8 * index)) & 0xff);
    };
    put(2, 4);  // version
    const struct {
        std::uint16_t tag, perm;
        std::uint32_t id;
    } entries[] = {{0x01, 6, ~0u}, {0x02, 4, 65534}, {0x04, 4, ~0u}, {0x10, 4, ~0u},
                   {0x20, 4, ~0u}};
    for (const auto &entry : entries) {
        put(entry.tag, 2);
        put(entry.perm, 2);
        put(entry.id, 4);
    }
    return acl;
}

// Extended attributes and ACLs come along with a save: copied to the new file on the usual
// path, kept on the file itself when the save writes in place.
TEST(UnitFileMetadata, ExtendedAttributesAndAclsAreKept)
{
    const struct {
        const char *name;
        const char *attributeName;
        std::string value;
        bool hardLinked;
    } cases[] = {
        {"user attribute", "user.quillmark.note", "reviewed", false},
        {"user attribute, written in place", "user.quillmark.note", "reviewed", true},
        {"access ACL", "system.posix_acl_access", accessAcl(), false},
    };
    for (const auto &c : cases) {
        TempDir dir;
        OpenedUnit unit(dir.path());
        if (c.hardLinked)
            fs::create_hard_link(unit.path, dir.file("second_name.pas"));
        if (setxattr(unit.path.c_str(), c.attributeName, c.value.data(), c.value.size(), 0)
            != 0) {
            const int error = errno;
            if (error == ENOTSUP)
                GTEST_SKIP() << "this file system refuses " << c.attributeName;
            FAIL() << c.name << ": setxattr failed, " << std::strerror(error);
        }
        const auto modeBefore = fs::status(unit.path).permissions();
        unit.state.project = "With Attributes";

        saveUnitFile(unit.state);
        EXPECT_EQ(attribute(unit.path, c.attributeName), c.value) << c.name;
        EXPECT_EQ(fs::status(unit.path).permissions(), modeBefore) << c.name;
        EXPECT_NE(readBytes(unit.path).find("// With Attributes\r\n"), std::string::npos);
        EXPECT_EQ(strayFiles(dir.path()), "") << c.name;
    }
}

// An attribute only root may set (security.*) cannot go to a new file made by another user,
// so that user's save writes the unit in place and the attribute stays.
TEST(UnitFileMetadata, AttributeTheSavingUserCannotSetIsKept)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "setting a security attribute needs root";
    TempDir dir;
    const std::string folder = dir.file("units");
    fs::create_directory(folder);
    const std::string path = folder + "/unit.pas";
    writeBytes(path, readBytes(fixturePath("full_block.pas")));
    for (const auto &owned : {folder, path})
        ASSERT_EQ(chown(owned.c_str(), 65534, 65534), 0);
    const std::string label = "quillmark-test";
    if (setxattr(path.c_str(), "security.quillmark", label.data(), label.size(), 0) != 0)
        GTEST_SKIP() << "this system refuses security attributes: " << std::strerror(errno);
    const ino_t inode = inodeOf(path);

    // The saving user's own configuration folder, for the key of the journal a save in place
    // writes.
    const std::string config = dir.file("config");
    fs::create_directory(config);
    ASSERT_EQ(chown(config.c_str(), 65534, 65534), 0);
    const std::string outcome = test::runUnprivileged([&] {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        EditingState state;
        state.unitPath = path;
        readUnit(state);
        state.project = "Labelled";
        return failureOf([&] { saveUnitFile(state); });
    });
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(attribute(path, "security.quillmark"), label);
    EXPECT_EQ(inodeOf(path), inode);
    EXPECT_NE(readBytes(path).find("// Labelled\r\n"), std::string::npos);
    EXPECT_EQ(strayFiles(folder), "");
}

// Makes one system call fail with `error` for the rest of the calling process.
void failSystemCall(long number, int error)
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(number), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (std::uint32_t(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
        || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        throw std::runtime_error("cannot install the system call filter");
}

// Writing in place: a failure after the unit's first bytes were overwritten puts the old bytes
// back; a file system that cannot claim the room first is still written.
TEST(UnitFileInPlace, AFailedWriteInPlacePutsTheOldBytesBack)
{
    const struct {
        const char *name;
        long systemCall;
        int error;
        const char *failure;
        bool written;
    } cases[] = {
        {"cutting to the new size fails", SYS_ftruncate, EIO, "Stream write error", false},
        {"flushing fails", SYS_fsync, EIO, "Stream write error", false},
        {"no fallocate on this file system", SYS_fallocate, EOPNOTSUPP, "", true},
    };
    for (const auto &c : cases) {
        TempDir dir;
        OpenedUnit unit(dir.path());
        fs::create_hard_link(unit.path, dir.file("second_name.pas"));
        // A shorter unit: the old bytes behind the new ones would show if they stayed.
        unit.state.changeLog.clear();
        EditingState expected = unit.state;
        const std::string preview = previewSave(expected).after;
        ASSERT_LT(preview.size(), unit.original.size());

        const std::string outcome = runInChild([&] {
            failSystemCall(c.systemCall, c.error);
            return failureOf([&] { saveUnitFile(unit.state); });
        });
        EXPECT_EQ(outcome, c.failure) << c.name;
        EXPECT_EQ(readBytes(unit.path), c.written ? preview : unit.original) << c.name;
        EXPECT_EQ(inodeOf(unit.path), inodeOf(dir.file("second_name.pas"))) << c.name;
        EXPECT_EQ(strayFiles(dir.path()), "") << c.name;
    }
}

// A file size limit below the new unit's size: "Stream write error", the unit whole, no file
// of the save left, on the usual path and on the path in place.
TEST(UnitFileLimits, FileSizeLimitLeavesTheUnitWhole)
{
    for (const bool hardLinked : {false, true}) {
        TempDir dir;
        OpenedUnit unit(dir.path());
        if (hardLinked)
            fs::create_hard_link(unit.path, dir.file("second_name.pas"));
        unit.state.project = std::string(400, 'P');  // the new unit is larger than the limit

        const std::string outcome = runInChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);  // as the program does
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = unit.original.size() + 100;
            setrlimit(RLIMIT_FSIZE, &limit);
            return failureOf([&] { saveUnitFile(unit.state); });
        });
        EXPECT_EQ(outcome, "Stream write error") << "hard-linked: " << hardLinked;
        EXPECT_EQ(readBytes(unit.path), unit.original) << "hard-linked: " << hardLinked;
        EXPECT_EQ(strayFiles(dir.path()), "") << "hard-linked: " << hardLinked;
    }
}

// A child process that holds a unit's lock as a save does: it takes it and says so; then it
// does `whileHeld` and ends, or without it, holds the lock until release().
class LockHolder {
public:
    explicit LockHolder(const std::string &path, std::function<void()> whileHeld = nullptr)
    {
        int locked[2];
        if (pipe(locked) != 0 || pipe(done_) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            close(locked[0]);
            close(done_[1]);
            const UnitLock lock(path, Links::follow, UnitLock::Purpose::save);
            [[maybe_unused]] const ssize_t put = write(locked[1], "L", 1);
            if (whileHeld) {
                whileHeld();
                _exit(0);
            }
            char ignored;
            [[maybe_unused]] const ssize_t got = read(done_[0], &ignored, 1);
            _exit(0);
        }
        close(locked[1]);
        close(done_[0]);
        char said = 0;
        if (read(locked[0], &said, 1) != 1)
            throw std::runtime_error("the lock holder ended early");
        close(locked[0]);
    }
    ~LockHolder() { release(); }

    void release()
    {
        if (pid_ <= 0)
            return;
        close(done_[1]);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    int done_[2] {};
    pid_t pid_ = 0;
};

std::string busyText(const std::string &path, const std::string &seconds, bool save)
{
    return path + " is locked by another save (Quillmark's or another program's) that has not"
                  " ended in " + seconds + ": "
           + (save ? "nothing was written. Save it again once that save is done."
                   : "it was not opened. Open it again once that save is done.");
}

// A second save of a unit waits until the first has written it, and then finds the block the
// first one wrote: it is refused instead of writing over the first one's entry.
TEST(UnitLockTurns, ASecondSaveWaitsForTheFirstAndSeesItsWrite)
{
    TempDir dir;
    OpenedUnit unit(dir.path());
    std::string firstSaved = unit.original;
    firstSaved.insert(firstSaved.find("// 12/01/2024"), "// 01/03/2025 first save\r\n");
    LockHolder first(unit.path, [&] {
        // Long enough that the second save is surely waiting when this one writes.
        usleep(300'000);
        writeBytes(unit.path, firstSaved);
    });
    EXPECT_EQ(failureOf([&] { saveUnitFile(unit.state); }),
              "The Copyright/ID block of " + unit.path
                  + " was changed by another program since it was opened. Open it again.");
    EXPECT_EQ(readBytes(unit.path), firstSaved);
}

// A lock that another save holds for longer than the wait is refused with the kind the front
// ends know, for a save and for an open; a lock whose holder was killed is free at once.
TEST(UnitLockTurns, ALockHeldTooLongIsRefusedNotWaitedForEver)
{
    TempDir dir;
    OpenedUnit unit(dir.path());
    const struct {
        UnitLock::Purpose purpose;
        std::chrono::milliseconds wait;
        std::string seconds;
    } cases[] = {
        {UnitLock::Purpose::save, std::chrono::milliseconds(100), "0.1 seconds"},
        {UnitLock::Purpose::open, std::chrono::milliseconds(1000), "1 second"},
        {UnitLock::Purpose::save, std::chrono::milliseconds(0), "0 seconds"},
    };
    LockHolder holder(unit.path);
    for (const auto &c : cases) {
        const bool save = c.purpose == UnitLock::Purpose::save;
        try {
            const UnitLock lock(unit.path, Links::follow, c.purpose, c.wait);
            ADD_FAILURE() << "the lock was had while another save held it";
        } catch (const Refusal &refusal) {
            EXPECT_EQ(refusal.kind, RefusalKind::unitBusy);
            EXPECT_EQ(refusal.what(), busyText(unit.path, c.seconds, save));
        }
    }
    holder.release();

    const ChildEnd killed = quill::test::runInChildProcess([&] {
        const UnitLock lock(unit.path, Links::follow, UnitLock::Purpose::save);
        raise(SIGKILL);
        return std::string("not killed");
    });
    ASSERT_TRUE(killed.killed);
    EXPECT_EQ(failureOf([&] {
                  UnitLock(unit.path, Links::follow, UnitLock::Purpose::save,
                           std::chrono::milliseconds(0));
              }),
              "");
    EXPECT_EQ(readBytes(unit.path), unit.original);
}

// The save that held the lock renamed a new file over the unit: the one that waited holds the
// lock of that new file, not of the old one nobody reaches any more.
TEST(UnitLockTurns, AWaitingSaveLocksTheFileRenamedIntoPlace)
{
    TempDir dir;
    OpenedUnit unit(dir.path());
    LockHolder first(unit.path, [&] {
        usleep(300'000);
        writeBytes(unit.path + ".new", unit.saved);
        fs::rename(unit.path + ".new", unit.path);
    });
    const UnitLock lock(unit.path, Links::follow, UnitLock::Purpose::save);
    FileStatus now;
    ASSERT_TRUE(platform::statPath(unit.path, now));
    EXPECT_TRUE(lock.isOn(now));
    EXPECT_EQ(readBytes(unit.path), unit.saved);
}

// Temporary files a stopped save left are removed by the next save in their folder; files that
// only look like them, and those of saves still going, stay.
TEST(UnitFileTempFiles, ASaveRemovesOnlyTheStaleTempFilesOfThisProgram)
{
    TempDir dir;
    OpenedUnit unit(dir.path());
    // A process that has ended: its id names no process for the moment.
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string endedId = std::to_string(ended);
    const std::string ownId = std::to_string(getpid());
    const auto place = [&dir](const std::string &name, std::time_t age) {
        writeBytes(dir.file(name), "a whole new unit\r\n");
        const timeval times[2] = {{time(nullptr) - age, 0}, {time(nullptr) - age, 0}};
        utimes(dir.file(name).c_str(), times);
    };
    place(".quillmark-" + endedId + "-aB3dE9", 0);
    place(".quillmark-" + ownId + "-aB3dE9", 3600);
    place(".quillmark-" + endedId + "-Locked", 3600);
    place(".quillmark-Old123", 3600);
    place(".quillmark-New123", 60);
    place(".quillmark-" + endedId + "-short", 3600);
    place(".quillmark-notes.txt", 3600);
    place("quillmark-" + endedId + "-aB3dE9", 3600);
    fs::create_directory(dir.file(".quillmark-" + endedId + "-Folder"));
    place("target.txt", 0);
    fs::create_symlink("target.txt", dir.file(".quillmark-" + endedId + "-Linked"));
    // A save still writing this one holds its lock.
    const platform::Descriptor held =
        platform::openRegularFile(dir.file(".quillmark-" + endedId + "-Locked"), false, platform::Access::readWriteWherePermitted)
            .file;
    ASSERT_EQ(platform::tryLock(held, true), platform::LockResult::taken);

    unit.state.company = "New Co";
    saveUnitFile(unit.state);
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{
        ".quillmark-" + ownId + "-aB3dE9",   ".quillmark-" + endedId + "-Folder",
        ".quillmark-" + endedId + "-Linked", ".quillmark-" + endedId + "-Locked",
        ".quillmark-" + endedId + "-short",  ".quillmark-New123",
        ".quillmark-notes.txt",              "quillmark-" + endedId + "-aB3dE9",
        "target.txt",                        "unit.pas"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(readBytes(unit.path), unit.saved);
    EXPECT_EQ(readBytes(dir.file("target.txt")), "a whole new unit\r\n");
}

// A save that swapped its new file with the unit holds the old one under its temporary name
// with a lease until it has seen that nobody opened it. A sweep by another save in the folder
// must not be that open: the save would give up as if another program had written the unit.
TEST(UnitFileTempFiles, ASweepLeavesTheFilesOfSavesStillGoingUnopened)
{
    TempDir dir;
    const std::string name = ".quillmark-" + std::to_string(getpid()) + "-aB3dE9";
    writeBytes(dir.file(name), "the unit as it was\r\n");
    const platform::Descriptor swapped =
        platform::openRegularFile(dir.file(name), false, platform::Access::readWriteWherePermitted).file;
    ASSERT_TRUE(swapped);
    if (platform::takeWriteLease(swapped) != platform::LeaseResult::taken)
        GTEST_SKIP() << "this file system grants no leases";
    const platform::Folder folder(platform::openFolder(dir.path(), true));
    ASSERT_TRUE(folder);

    EXPECT_EQ(sweepStaleTempFiles(folder), 0);
    EXPECT_TRUE(platform::leaseUnbroken(swapped));
    platform::releaseLease(swapped);
    EXPECT_EQ(readBytes(dir.file(name)), "the unit as it was\r\n");
}

}  // namespace
