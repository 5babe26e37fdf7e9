#include "quill_error.h"
#include "test_support.h"
#include "text_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using quill::LineReader;
using quill::QuillError;
using quill::test::TempDir;
using Lines = std::vector<std::string>;

namespace {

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
    try {
        readAllLines(path);
        return "";
    } catch (const QuillError &error) {
        return error.what();
    }
}

TEST(LineReader, ByteCases)
{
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
        EXPECT_EQ(readAllLines(path), c.lines) << c.name;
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
    ASSERT_TRUE(plain.next(line));
    EXPECT_EQ(line, "x\xEF\xBB\xBF");
}

// Whether the reader saw a NUL byte, reading line by line or skipping to the end.
TEST(LineReader, NoticesNulBytesUpToTheEndOfTheInput)
{
    const struct {
        const char *name;
        std::string bytes;
        bool sawNul;
    } cases[] = {
        {"none", "unit a;\r\nend.\r\n", false},
        {"in a line", std::string("unit a;\r\ne\0nd.\r\n", 16), true},
        {"in the rest of a line after a Ctrl-Z", std::string("a\x1a\0b\r\nc\r\n", 9), true},
        {"after an end-of-file Ctrl-Z", std::string("unit a;\r\n\x1a\0\0\0", 13), false},
    };
    TempDir dir;
    for (const auto &c : cases) {
        const std::string path = dir.file("case.pas");
        quill::test::writeBytes(path, c.bytes);
        LineReader lineByLine(path);
        for (std::string line; lineByLine.next(line);) {
        }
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
    quill::test::writeBytes(dir.file("long.pas"),
                            longLine + "\r\n" + longLine + "\r" + "\x1a" + longLine + "\nend");
    EXPECT_EQ(readAllLines(dir.file("long.pas")), (Lines{longLine, longLine, "end"}));
}

// Feeds `bytes` through a named pipe whose writer stays open until the reader is done, reads the
// first line and skips the rest. A skip that misses the end mark waits for more input forever;
// one that stops at a mark inside a line leaves the writer stuck on a full pipe. Either way the
// alarm ends the test as a failure instead of letting it hang.
std::string firstLineThenSkip(const std::string &bytes)
{
    TempDir dir;
    const std::string path = dir.file("unit.pipe");
    if (mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
    std::promise<void> readerDone;
    std::thread writer([&, done = readerDone.get_future()] {
        const int fd = ::open(path.c_str(), O_WRONLY);
        for (std::string_view rest = bytes; fd >= 0 && !rest.empty();) {
            const ssize_t written = ::write(fd, rest.data(), rest.size());
            if (written <= 0)
                break;
            rest.remove_prefix(std::size_t(written));
        }
        done.wait();
        ::close(fd);
    });

    alarm(20);
    std::string first;
    {
        LineReader reader(path);
        reader.next(first);
        reader.skipToEnd();
        std::string after;
        if (reader.next(after))
            first += " and then " + after;
    }
    readerDone.set_value();
    writer.join();
    alarm(0);
    return first;
}

TEST(LineReader, SkipToEndStopsAtTheEndMarkOnly)
{
    const std::string manyLines = [] {
        std::string lines;
        while (lines.size() < 300'000)
            lines += "begin x := y; end;\r\n";
        return lines;
    }();
    const struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"mark after a line", "unit a;\r\nbody\r\n\x1a after the mark"},
        {"mark right after the first line", "unit a;\r\n\x1a after the mark"},
        {"marks inside lines are passed", "unit a;\r\nbo\x1a" "dy\r\n" + manyLines
                                              + "x\r\x1a y\n\x1a after the mark"},
        {"a line longer than the buffer", "unit a;\r\n" + std::string(200'000, 'x')
                                              + "\n\x1a after the mark"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(firstLineThenSkip(c.bytes), "unit a;") << c.name;
}

TEST(LineReader, SizeHintIsTheSizeOfARegularFile)
{
    TempDir dir;
    quill::test::writeBytes(dir.file("unit.pas"), "unit a;\r\nend.\r\n");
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
    EXPECT_EQ(readFailure(dir.file("file.pas/inner.pas")), "Invalid filename");
    EXPECT_EQ(readFailure(dir.file("folder.pas")), "I/O error 21");
}

TEST(LineReader, UnreadableFileIsAccessDenied)
{
    TempDir dir;
    const std::string path = dir.file("locked.pas");
    quill::test::writeBytes(path, "unit a;\r\n");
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
    tight.rlim_cur = 3;  // standard input, output and error fill it
    setrlimit(RLIMIT_NOFILE, &tight);
    const std::string failure = readFailure(dir.file("file.pas"));
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(failure, "Too many open files");
}

TEST(IoErrorText, MapsErrnoToTheUsersTexts)
{
    EXPECT_EQ(quill::ioErrorText(ENOENT), "File not found");
    EXPECT_EQ(quill::ioErrorText(ENOTDIR), "Invalid filename");
    EXPECT_EQ(quill::ioErrorText(EMFILE), "Too many open files");
    EXPECT_EQ(quill::ioErrorText(ENFILE), "Too many open files");
    EXPECT_EQ(quill::ioErrorText(EACCES), "File access denied");
    EXPECT_EQ(quill::ioErrorText(EPERM), "File access denied");
    EXPECT_EQ(quill::ioErrorText(EIO), "I/O error 5");
    EXPECT_EQ(quill::ioErrorText(EBUSY), "I/O error 16");
}

}  // namespace
