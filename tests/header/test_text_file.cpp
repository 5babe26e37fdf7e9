/*
 * Checks how LineReader cuts a file's bytes into lines, and which text a failed read carries. Each
 * LineReader test writes exact bytes into its own TempDir and drains a reader through
 * readAllLines; readFailure wraps that helper and turns a thrown QuillError into its text. The
 * last test skips files and gives errno values straight to ioErrorText. Two tests change a file's
 * mode or a limit of the whole process, so the order of their steps matters.
 */
#include "quill_error.h"
#include "test_support.h"
#include "text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

using quill::LineReader;
using quill::QuillError;
using quill::test::TempDir;
using Lines = std::vector<std::string>;

namespace {

Lines readAllLines(const std::string &path)
{
    LineReader reader(path);
    Lines lines;
    // The loop stops at the first false, so a last line without a break must still come back with
    // true: "a\r\nb" gives "a" and then "b".
    for (std::string line; reader.next(line);)
        lines.push_back(line);
    return lines;
}

// The text of the failure reading `path` gives, or "" when it reads.
std::string readFailure(const std::string &path)
{
    // Only QuillError is turned into text; an exception of another type passes through and fails
    // the calling test.
    try {
        readAllLines(path);
        return "";
    } catch (const QuillError &error) {
        return error.what();
    }
}

TEST(LineReader, ByteCases)
{
    // Strings with a NUL need an explicit length: 6 counts a, NUL, FF, E9, CR and LF, and 4 leaves
    // off the break. Literals are split after \x1a where the next letter is a hex digit, which the
    // escape would otherwise swallow.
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
    // Asked before any call of next, so the answer must not depend on a line having been read.
    EXPECT_TRUE(LineReader(dir.file("bom.pas")).startedWithByteOrderMark());
    LineReader plain(dir.file("plain.pas"));
    EXPECT_FALSE(plain.startedWithByteOrderMark());
    std::string line;
    ASSERT_TRUE(plain.next(line));
    EXPECT_EQ(line, "x\xEF\xBB\xBF");
}

TEST(LineReader, LongLinesAcrossManyBuffers)
{
    TempDir dir;
    const std::string longLine(3'000'000, 'x');
    // The second line ends at Ctrl-Z, its lone CR dropped; the three million bytes after it are
    // skipped up to the LF, and "end" follows without a break.
    quill::test::writeBytes(dir.file("long.pas"),
                            longLine + "\r\n" + longLine + "\r" + "\x1a" + longLine + "\nend");
    EXPECT_EQ(readAllLines(dir.file("long.pas")), (Lines{longLine, longLine, "end"}));
}

TEST(LineReader, FailuresCarryTheInputOutputTexts)
{
    TempDir dir;
    quill::test::writeBytes(dir.file("file.pas"), "unit a;\r\n");
    std::filesystem::create_directory(dir.file("folder.pas"));

    EXPECT_EQ(readFailure(dir.file("missing.pas")), "File not found");
    EXPECT_EQ(readFailure(""), "File not found");
    // A regular file used as a folder gives ENOTDIR, unlike a missing name.
    EXPECT_EQ(readFailure(dir.file("file.pas/inner.pas")), "Invalid filename");
    // 21 is EISDIR on Linux, which has no wording of its own and so shows its number.
    EXPECT_EQ(readFailure(dir.file("folder.pas")), "I/O error 21");
}

TEST(LineReader, UnreadableFileIsAccessDenied)
{
    TempDir dir;
    const std::string path = dir.file("locked.pas");
    quill::test::writeBytes(path, "unit a;\r\n");
    chmod(path.c_str(), 0);
    // Root ignores permission bits, so the read has to run without privileges for mode 0 to refuse
    // it.
    EXPECT_EQ(quill::test::runUnprivileged([&] { return readFailure(path); }),
              "File access denied");
}

TEST(LineReader, TooManyOpenFiles)
{
    TempDir dir;
    quill::test::writeBytes(dir.file("file.pas"), "unit a;\r\n");
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    // Only the soft limit drops; the hard limit stays, so the old value can be set again without
    // privileges. The file is written beforehand because that needs a free descriptor.
    rlimit tight = saved;
    tight.rlim_cur = 3;  // standard input, output and error fill it
    setrlimit(RLIMIT_NOFILE, &tight);
    // The text is kept and the limit restored before the check, so that reporting a failure can
    // open files again.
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
