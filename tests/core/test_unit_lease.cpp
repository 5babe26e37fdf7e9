// The moment between a save's last check of the unit and its rename: on Linux the save holds a
// write lease on the unit through it, so that another program's open of the unit then makes the
// save write nothing. An appending loop races many saves; no save reported done may lose a line
// the loop appended.

#include "editing_state.h"
#include "platform.h"
#include "quill_error.h"
#include "test_support.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace quill;
using quill::test::fixturePath;
using quill::test::readBytes;
using quill::test::TempDir;
using quill::test::writeBytes;

namespace {

std::string appendedLine(long number)
{
    return "// appended line " + std::to_string(number) + "\r\n";
}

// Appends numbered lines to `path`, each by an open, a write and a close as a shell's `>>`
// does, until `stop` is readable; then writes how many it appended into `done`.
[[noreturn]] void appendUntilStopped(const std::string &path, int stop, int done)
{
    long appended = 0;
    for (;;) {
        char signal = 0;
        if (::read(stop, &signal, 1) == 1)
            break;
        const int file = ::open(path.c_str(), O_WRONLY | O_APPEND);
        if (file < 0)
            continue;  // between a save's rename and the next one: the path is always there
        const std::string line = appendedLine(appended);
        if (::write(file, line.data(), line.size()) == ssize_t(line.size()))
            ++appended;
        ::close(file);
        // A pause as a shell loop takes between its appends, so that the unit stays small.
        ::usleep(2000);
    }
    [[maybe_unused]] const ssize_t told = ::write(done, &appended, sizeof appended);
    ::_exit(0);
}

TEST(UnitLease, NoSaveReportedDoneLosesAnAppendedLine)
{
    TempDir dir;
    if (!quill::test::leasesHeldIn(dir.path()))
        GTEST_SKIP() << "this file system or user gets no lease in " << dir.path();
    const std::string unit = dir.file("unit.pas");
    writeBytes(unit, readBytes(fixturePath("full_block.pas")));

    int stop[2] = {-1, -1};
    int done[2] = {-1, -1};
    ASSERT_EQ(::pipe2(stop, O_NONBLOCK | O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(done, O_CLOEXEC), 0);
    const pid_t appender = ::fork();
    ASSERT_GE(appender, 0);
    if (appender == 0)
        appendUntilStopped(unit, stop[0], done[1]);

    // At least 300 rounds, and on until five saves went through: on a loaded machine (the
    // sanitizer build beside other tests) the appender wins most races.
    constexpr int rounds = 300;
    constexpr int mostRounds = 20 * rounds;
    int saved = 0;
    int refused = 0;
    std::string otherFailures;
    for (int round = 0; round < mostRounds && (round < rounds || saved < 5); ++round) {
        EditingState state;
        state.unitPath = unit;
        try {
            readUnit(state);
            state.company = "Round " + std::to_string(round);
            saveUnitFile(state);
            ++saved;
        } catch (const QuillError &error) {
            const std::string text = error.what();
            if (text == unit + " was changed by another program during the save: nothing was"
                               " written. Save it again.")
                ++refused;
            else
                otherFailures += text + "\n";
        }
    }
    ASSERT_EQ(::write(stop[1], "x", 1), 1);
    long appended = 0;
    ASSERT_EQ(::read(done[0], &appended, sizeof appended), ssize_t(sizeof appended));
    int status = 0;
    ::waitpid(appender, &status, 0);
    for (const int end : {stop[0], stop[1], done[0], done[1]})
        ::close(end);

    // Every line the loop appended stands in the unit, once and in order.
    const std::string bytes = readBytes(unit);
    std::size_t at = 0;
    long missing = 0;
    for (long number = 0; number < appended; ++number) {
        const std::size_t found = bytes.find(appendedLine(number), at);
        if (found == std::string::npos)
            ++missing;
        else
            at = found;
    }
    EXPECT_EQ(missing, 0) << "of " << appended << " lines appended; " << saved << " saves done, "
                          << refused << " refused";
    EXPECT_EQ(otherFailures, "");
    // The race was run: saves went through, and lines were appended meanwhile.
    EXPECT_GE(saved, 5);
    EXPECT_GT(appended, 0);
    std::printf("%d saves done, %d refused as changed during the save, %ld lines appended\n",
                saved, refused, appended);
}

}  // namespace
