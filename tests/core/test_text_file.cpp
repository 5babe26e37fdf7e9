/*
 * Checks how units are read line by line, snapshotted and replaced on disk, and when a save may
 * reuse the snapshot taken at the open. Most tests run a table of cases over files written into a
 * fresh temporary folder and compare failure texts whole. Work that needs a faked system call or
 * fewer rights goes to a child process, which hands back its text. The flush test steers its
 * signal handler through globals that are set before the trap goes in. The snapshot tests at the
 * end let a file age, open it, take the lock and then ask for the save's snapshot, in that order.
 */
#include "editing_state.h"
#include "file_errors.h"
#include "platform.h"
#include "quill_error.h"
#include "save_transaction.h"
#include "system_call_faults.h"
#include "test_support.h"
#include "text_file.h"
#include "unit_lock.h"
#include "unit_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <ucontext.h>
#include <unistd.h>

using quill::FileSnapshot;
using quill::LineReader;
using quill::Links;
using quill::QuillError;
using quill::test::failureOf;
using quill::test::replacedByLink;
using quill::test::TempDir;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// Compared whole with what the read throws, so a new wording there has to be made here too.
const std::string notRegular =
    "This is not a regular file (a pipe, a device or a socket): it is not a Pascal text unit";
const std::string startsWithCtrlZ =
    "This file starts with a Ctrl-Z byte: it is not a Pascal text unit";
const std::string holdsNulBytes = "This file holds NUL bytes: it is not a Pascal text unit";

// The path stands in the text as the test gave it to the save, so a case must compare with that
// same spelling.
std::string changedMeanwhile(const std::string &path)
{
    return path + " was changed by another program during the save: nothing was written. "
                  "Save it again.";
}

// Collects the lines of bytes held in memory. Its twin below goes through a file, and ByteCases
// holds both to the same result.
Lines linesOf(std::string_view bytes)
{
    LineReader reader(bytes);
    Lines lines;
    for (std::string line; reader.next(line);)
        lines.push_back(line);
    return lines;
}

Lines readAllLines(const std::string &path)
{
    LineReader reader(path);
    Lines lines;
    for (std::string line; reader.next(line);)
        lines.push_back(line);
    return lines;
}

// The text of the failure reading `path` gives, or "" when it reads.
std::string readFailure(const std::string &path)
{
    // Reads every line and not just the first, so that a failure at the open and one further into
    // the input both show.
    try {
        readAllLines(path);
        return "";
    } catch (const QuillError &error) {
        return error.what();
    }
}

// A CR counts only before an LF; elsewhere it is dropped and its line goes on. A Ctrl-Z at a line
// start ends the input, but inside a line it drops only the rest of that line: "ab", Ctrl-Z, "cd",
// CR LF, "ef" gives "ab" and "ef".
TEST(LineReader, ByteCases)
{
    // Some literals are split right after \x1a because a hex escape takes in every hex digit that
    // follows: unsplit, the "c" of "cd" would become part of the escape.
    const struct {
        const char *name;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"lone LF", "a\nb\n", {"a", "b"}},
        {"lone CR is dropped", "a\rb\r\n", {"ab"}},
        {"lone CRs only: one line", "a\rb\rc\r", {"abc"}},
        {"last line without a break", "a\r\nb", {"a", "b"}},
        {"empty file", "", {}},
        {"one break", "\r\n", {""}},
        {"empty lines kept", "a\n\n\nb\n", {"a", "", "", "b"}},
        {"Ctrl-Z at a line start ends the input", "a\r\n\x1a\r\nb\r\n", {"a"}},
        {"Ctrl-Z at the very start", "\x1a" "a\r\n", {}},
        {"Ctrl-Z inside a line ends that line", "ab\x1a" "cd\r\nef\r\n", {"ab", "ef"}},
        {"Ctrl-Z inside the last line", "a\r\nb\x1a" "c", {"a", "b"}},
        {"NUL and high bytes pass through", std::string("a\0\xff\xe9\r\n", 6),
         {std::string("a\0\xff\xe9", 4)}},
        {"byte-order mark is not part of line one", "\xEF\xBB\xBFunit a;\r\n", {"unit a;"}},
        {"byte-order mark only", "\xEF\xBB\xBF", {}},
    };
    TempDir dir;
    for (const auto &c : cases) {
        const std::string path = dir.file("case.pas");
        quill::test::writeBytes(path, c.bytes);
        EXPECT_EQ(readAllLines(path), c.lines) << c.name << ", from the file";
        EXPECT_EQ(linesOf(c.bytes), c.lines) << c.name << ", from memory";
    }
}

// The position before each call of next(), the last one after the input ended.
TEST(LineReader, OffsetIsWhereTheNextLineStarts)
{
    // Offsets count raw bytes, dropped ones included. In "ab", Ctrl-Z, "cd", CR LF, "ef" the
    // second line starts at 2 + 1 + 2 + 2 = 7 and the input ends at 9. A byte-order mark moves the
    // first offset to 3.
    const struct {
        const char *name;
        std::string bytes;
        std::vector<std::size_t> offsets;
    } cases[] = {
        {"CR LF, LF and no break", "a\r\nbc\nd", {0, 3, 6, 7}},
        {"a byte-order mark comes before line one", "\xEF\xBB\xBF" "a\r\nb\r\n", {3, 6, 9}},
        {"a lone CR stays inside its line", "a\rb\r\nc\r\n", {0, 5, 8}},
        {"the rest of a line after a Ctrl-Z is skipped", "ab\x1a" "cd\r\nef", {0, 7, 9}},
        {"an end-of-file Ctrl-Z is where the input ends", "a\r\n\x1a rest", {0, 3}},
        {"empty", "", {0}},
    };
    for (const auto &c : cases) {
        LineReader reader{std::string_view(c.bytes)};
        std::vector<std::size_t> offsets{reader.offset()};
        for (std::string line; reader.next(line);)
            offsets.push_back(reader.offset());
        EXPECT_EQ(offsets, c.offsets) << c.name;
    }
}

// Files a text editor never writes: refused at the read, with the reason; the rest read.
TEST(RefuseNonTextFile, NulBytesAndALeadingCtrlZWithBytesBehindIt)
{
    const struct {
        const char *fixture;
        std::string failure;
    } cases[] = {
        {"ctrl_z_first_then_bytes.pas", startsWithCtrlZ},
        {"bom_ctrl_z_first_then_bytes.pas", startsWithCtrlZ},
        {"binary_with_nul_bytes.pas", holdsNulBytes},
        {"ctrl_z_alone.pas", ""},
        {"ctrl_z_ends_input.pas", ""},
        {"full_block.pas", ""},
        {"empty.pas", ""},
    };
    for (const auto &c : cases) {
        LineReader reader(quill::test::fixturePath(c.fixture));
        // The check judges what the reader has seen so far, so the whole input goes by first; a
        // NUL byte may stand far behind the first line.
        reader.skipToEnd();
        EXPECT_EQ(failureOf([&] { quill::refuseNonTextFile(reader); }), c.failure) << c.fixture;
    }
    // Asked before any line is read. A leading Ctrl-Z with nothing behind it still counts as text,
    // with or without a byte-order mark, and so does one that comes after a line.
    for (const std::string_view bytes : {"\xEF\xBB\xBF\x1a", "\x1a", "a\r\n\x1a" "b"}) {
        const LineReader reader(bytes);
        EXPECT_TRUE(reader.looksLikeText()) << bytes;
    }
}

TEST(LineReader, NoteOnlyALeadingByteOrderMark)
{
    TempDir dir;
    quill::test::writeBytes(dir.file("bom.pas"), "\xEF\xBB\xBFx\r\n");
    quill::test::writeBytes(dir.file("plain.pas"), "x\xEF\xBB\xBF\r\n");
    EXPECT_TRUE(LineReader(dir.file("bom.pas")).startedWithByteOrderMark());
    LineReader plain(dir.file("plain.pas"));
    EXPECT_FALSE(plain.startedWithByteOrderMark());
    std::string line;
    // The same three bytes later in a line are ordinary content and must come back untouched.
    ASSERT_TRUE(plain.next(line));
    EXPECT_EQ(line, "x\xEF\xBB\xBF");
}

// Whether the reader saw a NUL byte, reading line by line or skipping to the end: behind an
// end-of-file Ctrl-Z too, where a binary file (a PNG) holds its NULs.
TEST(LineReader, NoticesNulBytesAnywhereInTheInput)
{
    // Texts with a NUL are built with an explicit length, since a plain literal would end at the
    // first NUL. The count must follow any edit: "unit a;" and CR LF make 9, Ctrl-Z and three NULs
    // make 13.
    const struct {
        const char *name;
        std::string bytes;
        bool sawNul;
    } cases[] = {
        {"none", "unit a;\r\nend.\r\n", false},
        {"in a line", std::string("unit a;\r\ne\0nd.\r\n", 16), true},
        {"in the rest of a line after a Ctrl-Z", std::string("a\x1a\0b\r\nc\r\n", 9), true},
        {"after an end-of-file Ctrl-Z", std::string("unit a;\r\n\x1a\0\0\0", 13), true},
        {"only Ctrl-Z bytes after the end", "unit a;\r\n\x1a\x1a\x1a", false},
    };
    TempDir dir;
    for (const auto &c : cases) {
        const std::string path = dir.file("case.pas");
        quill::test::writeBytes(path, c.bytes);
        LineReader lineByLine(path);
        for (std::string line; lineByLine.next(line);) {
        }
        // The loop ends at the end mark, yet the NULs behind it must have been noticed: next() may
        // not give up on the input just because it has no more lines to give.
        EXPECT_EQ(lineByLine.sawNulByte(), c.sawNul) << c.name << ", line by line";
        LineReader skipping(path);
        skipping.skipToEnd();
        EXPECT_EQ(skipping.sawNulByte(), c.sawNul) << c.name << ", skipping";
    }
}

TEST(LineReader, LongLinesAcrossManyBuffers)
{
    TempDir dir;
    const std::string longLine(3'000'000, 'x');
    // The second line carries a lone CR, a Ctrl-Z and three million more bytes before its LF. The
    // CR is dropped and the rest after the Ctrl-Z skipped, so it equals the first line, and "end"
    // shows that the reader found its place again.
    quill::test::writeBytes(dir.file("long.pas"),
                            longLine + "\r\n" + longLine + "\r" + "\x1a" + longLine + "\nend");
    EXPECT_EQ(readAllLines(dir.file("long.pas")), (Lines{longLine, longLine, "end"}));
}

// Reads the first line, skips the rest and tells where the reader stopped. A skip that misses
// the end mark runs on to the end of the input; one that stops at a mark inside a line stops
// too early. Both show in the position.
std::string firstLineThenSkip(const std::string &bytes)
{
    // The braces matter: with round brackets this would declare a function that takes a parameter
    // called bytes.
    LineReader reader{std::string_view(bytes)};
    std::string first;
    reader.next(first);
    reader.skipToEnd();
    // After a skip there must be no line left; one that still comes is added to the result and
    // spoils the comparison.
    std::string after;
    if (reader.next(after))
        first += " and then " + after;
    return first + " | stopped at " + std::to_string(reader.offset());
}

TEST(LineReader, SkipToEndStopsAtTheEndMarkOnly)
{
    // Lines of 20 bytes, 15,000 of them, so that the skip has a long way to go between the marks
    // inside lines and the real one.
    const std::string manyLines = [] {
        std::string lines;
        while (lines.size() < 300'000)
            lines += "begin x := y; end;\r\n";
        return lines;
    }();
    // In the third case a Ctrl-Z follows a lone CR. That CR ends no line, so the mark still stands
    // inside one and must be passed.
    const struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"mark after a line", "unit a;\r\nbody\r\n\x1a after the mark"},
        {"mark right after the first line", "unit a;\r\n\x1a after the mark"},
        {"marks inside lines are passed", "unit a;\r\nbo\x1a" "dy\r\n" + manyLines
                                              + "x\r\x1a y\n\x1a after the mark"},
        {"a line longer than the old read buffer", "unit a;\r\n" + std::string(200'000, 'x')
                                                       + "\n\x1a after the mark"},
    };
    for (const auto &c : cases) {
        // The last match is the true end mark. In the first case it lies at 9 + 6 = 15, behind
        // "unit a;" and "body" with their breaks.
        const std::size_t mark = c.bytes.rfind("\x1a after the mark");
        EXPECT_EQ(firstLineThenSkip(c.bytes), "unit a; | stopped at " + std::to_string(mark))
            << c.name;
    }
}

TEST(LineReader, SizeHintIsTheSizeOfARegularFile)
{
    TempDir dir;
    quill::test::writeBytes(dir.file("unit.pas"), "unit a;\r\nend.\r\n");
    // Seven characters and four make 11, and two CR LF pairs add 4.
    EXPECT_EQ(LineReader(dir.file("unit.pas")).sizeHint(), 15u);
    quill::test::writeBytes(dir.file("empty.pas"), "");
    EXPECT_EQ(LineReader(dir.file("empty.pas")).sizeHint(), 0u);
}

TEST(LineReader, FailuresCarryTheInputOutputTexts)
{
    TempDir dir;
    quill::test::writeBytes(dir.file("file.pas"), "unit a;\r\n");
    std::filesystem::create_directory(dir.file("folder.pas"));

    EXPECT_EQ(readFailure(dir.file("missing.pas")), "File not found");
    EXPECT_EQ(readFailure(""), "File not found");
    // Here a regular file stands where the path needs a folder, which is told apart from a name
    // that is missing.
    EXPECT_EQ(readFailure(dir.file("file.pas/inner.pas")), "Invalid filename");
    EXPECT_EQ(readFailure(dir.file("folder.pas")), "I/O error 21");
}

TEST(LineReader, UnreadableFileIsAccessDenied)
{
    TempDir dir;
    const std::string path = dir.file("locked.pas");
    quill::test::writeBytes(path, "unit a;\r\n");
    // Without permission bits even the owner may not read the file, so an ordinary user meets the
    // refusal directly and only root needs the unprivileged child.
    chmod(path.c_str(), 0);
    EXPECT_EQ(quill::test::runUnprivileged([&] { return readFailure(path); }),
              "File access denied");
}

TEST(LineReader, TooManyOpenFiles)
{
    TempDir dir;
    quill::test::writeBytes(dir.file("file.pas"), "unit a;\r\n");
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit tight = saved;
    // Only the soft limit goes down. A process may raise it again up to its hard limit, so putting
    // it back needs no special rights.
    tight.rlim_cur = 3;  // standard input, output and error fill it
    setrlimit(RLIMIT_NOFILE, &tight);
    const std::string failure = readFailure(dir.file("file.pas"));
    // Restored before the expectation, as the limit holds for the whole process and later tests
    // open files too.
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(failure, "Too many open files");
}

// A unix socket bound at `path`; closed (the name stays) when the test ends.
struct BoundSocket {
    explicit BoundSocket(const std::string &path) : fd(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        // Starts zeroed and takes one byte less than it has room for, because copy() adds no
        // terminating zero of its own.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot bind a socket at " + path);
    }
    ~BoundSocket() { close(fd); }
    int fd;
};

// Whatever stands at the path, the open returns at once: a pipe with no writer blocked a plain
// open for ever, /dev/zero filled memory. The alarm turns a hang into a failure.
TEST(FileSnapshot, RefusesWhatIsNotARegularFileAtOnce)
{
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("Foo.pas").c_str(), 0644), 0);
    // A relative target is looked up from the link's own folder, so the link holds wherever the
    // temporary folder lies.
    fs::create_symlink("Foo.pas", dir.file("link_to_pipe.pas"));
    const BoundSocket socket(dir.file("socket.pas"));
    fs::create_directory(dir.file("folder.pas"));
    quill::test::writeBytes(dir.file("unit.pas"), "unit a;\r\n");
    fs::create_symlink("unit.pas", dir.file("link.pas"));

    const struct {
        std::string path;
        Links links;
        std::string failure;
    } cases[] = {
        {dir.file("Foo.pas"), Links::follow, notRegular},
        {dir.file("Foo.pas"), Links::refuse, notRegular},
        {dir.file("link_to_pipe.pas"), Links::follow, notRegular},
        {"/dev/null", Links::follow, notRegular},
        {"/dev/zero", Links::follow, notRegular},
        {dir.file("socket.pas"), Links::follow, notRegular},
        {dir.file("folder.pas"), Links::follow, "I/O error 21"},
        {dir.file("folder.pas"), Links::refuse, "I/O error 21"},
        {dir.file("link.pas"), Links::refuse, replacedByLink(dir.file("link.pas"))},
        {dir.file("link.pas"), Links::follow, ""},
        {dir.file("unit.pas"), Links::refuse, ""},
    };
    for (const auto &c : cases) {
        // Each case gets its own ten seconds: unhandled, the signal ends the test program, and
        // alarm(0) below calls it off once the open has returned.
        alarm(10);
        EXPECT_EQ(failureOf([&] { FileSnapshot snapshot(c.path, c.links); }), c.failure)
            << c.path;
        alarm(0);
    }
    // The line reader must refuse the pipe in the same words as the snapshot.
    EXPECT_EQ(readFailure(dir.file("Foo.pas")), notRegular);
}

// A folder on the way to a settled path that became a symbolic link counts as a link too.
TEST(FileSnapshot, SettledPathRefusesALinkedFolderOnTheWay)
{
    TempDir dir;
    fs::create_directory(dir.file("units"));
    fs::create_directory(dir.file("elsewhere"));
    quill::test::writeBytes(dir.file("elsewhere/unit.pas"), "unit other;\r\n");
    fs::create_symlink("elsewhere", dir.file("linked"));
    const std::string path = dir.file("linked/unit.pas");
    // The last name on this path is a regular file, so a check of that name alone would let it
    // through. The default mode below follows the link and reads it.
    EXPECT_EQ(failureOf([&] { FileSnapshot snapshot(path, Links::refuse); }),
              replacedByLink(path));
    EXPECT_EQ(FileSnapshot(path).bytes(), "unit other;\r\n");
}

TEST(FileSnapshot, KeepsTheBytesTheStatusAndTheResolvedPath)
{
    TempDir dir;
    fs::create_directory(dir.file("real"));
    // NUL, Ctrl-Z and a high byte mean nothing to a snapshot: it keeps all 12 + 100,000 bytes,
    // where the line reader would stop at or drop some.
    const std::string bytes = std::string("unit a;\r\n\0\x1a\xff", 12) + std::string(100'000, 'x');
    quill::test::writeBytes(dir.file("real/unit.pas"), bytes);
    fs::create_symlink("real", dir.file("folder_link"));
    // Two links lie on the way: this one names folder_link/unit.pas, and folder_link names real.
    // The resolved path must have neither left in it.
    fs::create_symlink("folder_link/unit.pas", dir.file("unit_link.pas"));

    const FileSnapshot snapshot(dir.file("unit_link.pas"));
    EXPECT_EQ(snapshot.bytes(), bytes);
    EXPECT_EQ(snapshot.status().size, off_t(bytes.size()));
    struct stat real {};
    ASSERT_EQ(stat(dir.file("real/unit.pas").c_str(), &real), 0);
    // The identity is that of the file the links lead to, not of a link.
    EXPECT_EQ(snapshot.status().identity.inode, real.st_ino);
    EXPECT_EQ(snapshot.resolvedPath(), fs::canonical(dir.file("real/unit.pas")).string());
    // A detour through ".." must settle on the same path, so that one file has one resolved name.
    EXPECT_EQ(FileSnapshot(dir.file("real/../real/unit.pas")).resolvedPath(),
              snapshot.resolvedPath());
}

// With the snapshot the bytes were made from, a file that is no longer the one read is left to
// whoever changed it.
TEST(ReplaceFileContents, RefusesAFileThatIsNoLongerTheOneRead)
{
    const std::string otherProgram = "unit b; // another program's text\r\n";
    const struct {
        const char *name;
        // A plain function pointer is enough because the lambdas capture nothing: path and text
        // come in as arguments.
        void (*change)(const std::string &path, const std::string &bytes);
        bool failsAsLink;
    } cases[] = {
        {"written to", [](const std::string &p, const std::string &b) {
             quill::test::writeBytes(p, b);
         }, false},
        {"replaced by a renamed file", [](const std::string &p, const std::string &b) {
             quill::test::writeBytes(p + ".new", b);
             // The name now leads to another inode, while the file that was read is gone from the
             // folder.
             fs::rename(p + ".new", p);
         }, false},
        {"replaced by a symbolic link", [](const std::string &p, const std::string &b) {
             // The decoy holds the other program's text, so the read through the link further down
             // shows whether the save wrote through it.
             quill::test::writeBytes(p + ".decoy", b);
             fs::remove(p);
             fs::create_symlink(p + ".decoy", p);
         }, true},
    };
    for (const auto &c : cases) {
        TempDir dir;
        const std::string path = dir.file("unit.pas");
        quill::test::writeBytes(path, "unit a;\r\n");
        const FileSnapshot before(path, Links::refuse);
        c.change(path, otherProgram);
        EXPECT_EQ(failureOf([&] { quill::replaceFileContents(path, "new\r\n", &before); }),
                  c.failsAsLink ? replacedByLink(path) : changedMeanwhile(path))
            << c.name;
        EXPECT_EQ(quill::test::readBytes(path), otherProgram) << c.name;
        // A temporary file left behind by the refused save would raise this count. One entry is
        // the unit itself; the link case has two, the link and its decoy.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
                  c.failsAsLink ? 2 : 1)
            << c.name;
    }

    TempDir dir;
    const std::string path = dir.file("unit.pas");
    quill::test::writeBytes(path, "unit a;\r\n");
    const FileSnapshot before(path, Links::refuse);
    fs::remove(path);
    // A unit that has vanished counts as changed as well, and the save must not bring it back.
    EXPECT_EQ(failureOf([&] { quill::replaceFileContents(path, "new\r\n", &before); }),
              changedMeanwhile(path));
    EXPECT_FALSE(fs::exists(path));
}

// The unit another program changes while the save flushes its new bytes: in the child that
// runs the save, the first flush is where that program acts.
const char *changedUnit = nullptr;
// Chooses between the two changes: true for one byte overwritten with the times put back, false
// for a line appended.
bool changeKeepsTime = false;
// Limits the change to the first flush, so that a further one in the same save is only answered.
// The handler sets it in the child, which leaves it false for the next case.
bool changedOnce = false;

// Stands in for the flush: it first acts as the other program, then answers the call. The saving
// code is stopped at that call meanwhile, so the change falls after the new bytes were written and
// before the unit is replaced.
void otherProgramActsDuringTheFlush(int, siginfo_t *, void *context)
{
    if (!changedOnce) {
        changedOnce = true;
        // Taken before the write, which moves the modification time that has to be put back.
        struct stat before {};
        stat(changedUnit, &before);
        // The append flag is left out for the one-byte change: on Linux, pwrite on a descriptor
        // opened for appending adds at the end whatever offset it is given.
        const int fd = open(changedUnit, O_WRONLY | (changeKeepsTime ? 0 : O_APPEND));
        if (changeKeepsTime) {
            // One byte of the same size, and the modification time set back: only the bytes
            // tell the change.
            [[maybe_unused]] const ssize_t written = pwrite(fd, "U", 1, 0);
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            futimens(fd, times);
        } else {
            const char line[] = "// appended by another program\r\n";
            // One less than the array, to leave out its terminating zero.
            [[maybe_unused]] const ssize_t written = write(fd, line, sizeof line - 1);
        }
        close(fd);
    }
#if defined(__x86_64__)
    // The saved registers are loaded again when the handler returns, and RAX holds a system call's
    // result. The saving code therefore sees 0 although no flush took place.
    static_cast<ucontext_t *>(context)->uc_mcontext.gregs[REG_RAX] = 0;  // the flush succeeded
#else
    (void)context;
#endif
}

// The check that the file is still the one read is made right before it is replaced, after the
// new bytes were written and flushed, which can take long enough for another program to act.
TEST(ReplaceFileContents, AChangeWhileTheNewBytesAreFlushedIsNeverWrittenOver)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the flush is answered through x86-64 registers";
#endif
    const struct {
        const char *name;
        bool keepsTime;
        bool hardLinked;
        std::string after;
    } cases[] = {
        {"a line appended", false, false, "unit a;\r\n// appended by another program\r\n"},
        {"a byte changed, its time set back", true, false, "Unit a;\r\n"},
        {"a line appended, written in place", false, true,
         "unit a;\r\n// appended by another program\r\n"},
        {"a byte changed, its time set back, written in place", true, true, "Unit a;\r\n"},
    };
    for (const auto &c : cases) {
        TempDir dir;
        const std::string path = dir.file("unit.pas");
        quill::test::writeBytes(path, "unit a;\r\n");
        // With a second name the unit is written in place, since a rename would leave that name on
        // the old file. The last check must then happen before the first byte is overwritten.
        if (c.hardLinked)
            fs::create_hard_link(path, dir.file("second_name.pas"));
        const std::string outcome = quill::test::runInChildProcess([&] {
            const FileSnapshot before(path, Links::refuse);
            changedUnit = path.c_str();
            changeKeepsTime = c.keepsTime;
            // Goes in after the snapshot and both globals, so the handler knows its unit and its
            // change before it can run. It is set in the child and so does not reach the other
            // tests.
            quill::test::trapSystemCall(SYS_fsync, otherProgramActsDuringTheFlush);
            return failureOf([&] { quill::replaceFileContents(path, "new\r\n", &before); });
        }).text;
        EXPECT_EQ(outcome, changedMeanwhile(path)) << c.name;
        EXPECT_EQ(quill::test::readBytes(path), c.after) << c.name;
        // Two names of the hard-linked unit or the single one; anything more is a temporary file
        // the refused save left.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
                  c.hardLinked ? 2 : 1)
            << c.name;
    }
}

// The system's failure, as the seam sorts it, in the user's words: the core sorts by the kind
// alone, and shows the number only where no kind of its own fits.
TEST(IoErrorText, SortsTheSystemsFailuresByKind)
{
    // Pairs such as EMFILE and ENFILE share one text because they fall into one kind. EIO and
    // EBUSY fall into none and show their numbers, 5 and 16 on Linux.
    const struct {
        int systemError;
        const char *text;
    } cases[] = {
        {ENOENT, "File not found"},      {ENOTDIR, "Invalid filename"},
        {EMFILE, "Too many open files"}, {ENFILE, "Too many open files"},
        {EACCES, "File access denied"},  {EPERM, "File access denied"},
        {EIO, "I/O error 5"},            {EBUSY, "I/O error 16"},
    };
    for (const auto &c : cases) {
        // Set right before lastError() picks it up, as any library call between the two could
        // overwrite it.
        errno = c.systemError;
        const quill::platform::SystemError error = quill::platform::lastError();
        try {
            quill::throwIoFailure(error);
        } catch (const quill::QuillError &failure) {
            EXPECT_STREQ(failure.what(), c.text) << c.systemError;
        }
    }
}

}  // namespace

namespace {

// A test below uses this text with one letter changed, "Kapt" for "Kept", and relies on the equal
// size. Change both together.
const std::string keptUnit = "//\r\n//\r\n// Kept\r\n//\r\n// Copyright (c) 2024 Acme\r\nunit K;\r\n";

// A unit whose times lie well before the open, as a unit a user saves was not written a moment
// ago: the open's snapshot may then serve the save.
std::string settledUnit(const TempDir &dir, const std::string &bytes)
{
    const std::string path = dir.file("kept.pas");
    quill::test::writeBytes(path, bytes);
    // The change time cannot be set back: let it age past the lag of file times.
    usleep(120'000);
    return path;
}

// When a snapshot's read started: a snapshot read anew started later than the open's.
quill::FileTime readStartOf(const FileSnapshot &snapshot)
{
    return snapshot.readStarted();
}

// Brings a unit to the point where a save asks for its snapshot. The read comes first because it
// fills in unitTarget, which the lock needs, and openedFile, which the save may take over.
struct OpenAndLock {
    quill::EditingState state;
    std::unique_ptr<quill::UnitLock> lock;
    // Owns nothing. It remembers the address of the open's snapshot, to compare with after the
    // state has given that snapshot away.
    const FileSnapshot *kept = nullptr;

    explicit OpenAndLock(const std::string &path)
    {
        state.unitPath = path;
        quill::readUnit(state);
        kept = state.openedFile.get();
        lock = std::make_unique<quill::UnitLock>(state.unitTarget, Links::refuse,
                                                 quill::UnitLock::Purpose::save);
    }
    std::unique_ptr<FileSnapshot> snapshot()
    {
        // Passes the address of the state's owning pointer, so that a snapshot that still serves
        // can be moved out of it instead of copied.
        return quill::snapshotForSave(state.unitTarget, Links::refuse, *lock, &state.openedFile);
    }
};

}  // namespace

TEST(SnapshotForSave, TheOpensSnapshotServesASaveOfTheUnchangedFile)
{
    const TempDir dir;
    OpenAndLock open(settledUnit(dir, keptUnit));
    ASSERT_NE(open.kept, nullptr);
    // Zero nanoseconds in both times point to a file system that keeps whole seconds. The 0.12
    // seconds settledUnit waits are too short there to rule out an unseen write.
    if (open.kept->status().modified.nanoseconds == 0
        && open.kept->status().changed.nanoseconds == 0)
        GTEST_SKIP() << "file times in whole seconds here: a file is racily clean for two";
    const std::unique_ptr<FileSnapshot> snapshot = open.snapshot();
    // The same address, not just the same bytes: the save got the very object the open made, and
    // the state no longer holds it.
    EXPECT_EQ(snapshot.get(), open.kept);
    EXPECT_EQ(snapshot->bytes(), keptUnit);
    EXPECT_EQ(open.state.openedFile.get(), nullptr);
    // Taken once: a second save reads the file.
    EXPECT_GT(readStartOf(*open.snapshot()), readStartOf(*snapshot));
}

TEST(SnapshotForSave, AFileChangedOrRacilyNewIsReadAgain)
{
    const std::string sameSize =
        "//\r\n//\r\n// Kapt\r\n//\r\n// Copyright (c) 2024 Acme\r\nunit K;\r\n";
    // Needs std::function, unlike the table of the replace test, because two of the changes
    // capture the other text.
    const struct {
        const char *name;
        std::function<void(const std::string &path)> change;
        std::string expected;
    } cases[] = {
        {"the same bytes written again: new times",
         [](const std::string &path) { quill::test::writeBytes(path, keptUnit); }, keptUnit},
        {"other bytes of the same size, the old modification time put back",
         [&](const std::string &path) {
             // Read before the write and put back after it. Size, inode and modification time then
             // match the open's again, and the change time, which no program can set back, is left
             // to tell.
             const auto time = fs::last_write_time(path);
             quill::test::writeBytes(path, sameSize);
             fs::last_write_time(path, time);
         },
         sameSize},
        {"another file renamed into its place",
         [&](const std::string &path) {
             // Size alone would not show this change either, but the renamed file brings its own
             // inode.
             quill::test::writeBytes(path + ".new", sameSize);
             fs::rename(path + ".new", path);
         },
         sameSize},
    };
    for (const auto &c : cases) {
        const TempDir dir;
        const std::string path = settledUnit(dir, keptUnit);
        quill::EditingState state;
        state.unitPath = path;
        quill::readUnit(state);
        ASSERT_NE(state.openedFile.get(), nullptr) << c.name;
        // Copied out now, since the call below may take the snapshot from the state.
        const auto openRead = readStartOf(*state.openedFile.get());
        c.change(path);
        // Taken after the change, so the other program acts between the open and the lock.
        const quill::UnitLock lock(state.unitTarget, Links::refuse,
                                   quill::UnitLock::Purpose::save);
        const std::unique_ptr<FileSnapshot> snapshot =
            quill::snapshotForSave(state.unitTarget, Links::refuse, lock, &state.openedFile);
        // A later start proves a new read even in the first case, where the bytes are the same and
        // could not show it.
        EXPECT_GT(readStartOf(*snapshot), openRead) << c.name;
        EXPECT_EQ(snapshot->bytes(), c.expected) << c.name;
    }
}

TEST(SnapshotForSave, AUnitStampedNoEarlierThanItsReadIsReadAgain)
{
    const TempDir dir;
    const std::string path = settledUnit(dir, keptUnit);
    // Stamped after the read starts: a write right after the read could carry the same time.
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(1));
    // Setting the stamp moved the change time to now. This wait lets it age, while the
    // modification time still lies some 0.88 seconds ahead, so that it alone speaks against the
    // snapshot.
    usleep(120'000);
    OpenAndLock open(path);
    // The check that follows compares the snapshot with its own status. Nothing differs, and still
    // the answer must be no: equal times prove nothing when they are as late as the read.
    ASSERT_NE(open.kept, nullptr);
    // Stamped no earlier than shortly before the read: a write after it could look the same.
    EXPECT_FALSE(quill::isProvablyUnchanged(*open.kept, open.kept->status()));
    // Noted before the save asks for its snapshot, as the kept pointer may lead nowhere
    // afterwards.
    const auto openRead = readStartOf(*open.kept);
    EXPECT_GT(readStartOf(*open.snapshot()), openRead);
}

TEST(SnapshotForSave, ACopyOfTheStateKeepsNoSnapshot)
{
    const TempDir dir;
    OpenAndLock open(settledUnit(dir, keptUnit));
    // The copy starts without a snapshot, so a save from it would read the file, while the
    // original keeps its own at the same address.
    const quill::EditingState copy = open.state;
    EXPECT_EQ(copy.openedFile.get(), nullptr);
    EXPECT_EQ(open.state.openedFile.get(), open.kept);
}

TEST(IsProvablyUnchanged, EveryPartOfTheStatusCounts)
{
    const TempDir dir;
    const std::string path = settledUnit(dir, keptUnit);
    const FileSnapshot snapshot(path);
    const quill::FileStatus then = snapshot.status();
    if (then.modified.nanoseconds == 0 && then.changed.nanoseconds == 0)
        GTEST_SKIP() << "file times in whole seconds here: a file is racily clean for two";
    // Has to hold first: if the untouched status failed already, the refusals below would prove
    // nothing.
    ASSERT_TRUE(quill::isProvablyUnchanged(snapshot, then));
    // Each case alters one part and leaves the others equal. Flipping the lowest bit moves the
    // nanoseconds by one without leaving their range: 0 becomes 1 and 999,999,999 becomes
    // 999,999,998, where adding one would overflow into the next second.
    const struct {
        const char *name;
        std::function<void(quill::FileStatus &)> change;
    } cases[] = {
        {"device", [](quill::FileStatus &s) { ++s.identity.device; }},
        {"inode", [](quill::FileStatus &s) { ++s.identity.inode; }},
        {"size", [](quill::FileStatus &s) { ++s.size; }},
        {"modification time, a nanosecond",
         [](quill::FileStatus &s) { s.modified.nanoseconds ^= 1; }},
        {"change time, a nanosecond", [](quill::FileStatus &s) { s.changed.nanoseconds ^= 1; }},
    };
    for (const auto &c : cases) {
        // A fresh copy for each case, so that no earlier change hides whether this one counts.
        quill::FileStatus now = then;
        c.change(now);
        EXPECT_FALSE(quill::isProvablyUnchanged(snapshot, now)) << c.name;
    }
}
