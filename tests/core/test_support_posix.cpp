/*
 * Runs test actions in forked children and finds out by trying whether a folder's files get write
 * leases. A child sends its text back through a pipe, which the parent reads to the end before it
 * waits, and the unprivileged run takes the same road after giving up root's rights.
 */
#include "test_support.h"

#include "platform.h"

#include <fcntl.h>

#include <grp.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace quill::test {

std::string runInChild(const std::function<std::string()> &action)
{
    int channel[2];
    if (pipe(channel) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string result;
        try {
            result = action();
        } catch (const std::exception &error) {
            result = error.what();
        }
        const ssize_t written = write(channel[1], result.data(), result.size());
        // Leaves without the exit handlers and buffered output that the fork copied from the
        // parent.
        _exit(written == ssize_t(result.size()) ? 0 : 1);
    }
    // The read below ends only when no write end is open, the parent's own included.
    close(channel[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, std::size_t(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return result;
}

std::string runUnprivileged(const std::function<std::string()> &action)
{
    if (geteuid() != 0)
        return action();
    return runInChild([&action] {
        constexpr uid_t nobody = 65534;
        // The groups go first: after setuid the process may no longer change them.
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
            return std::string("could not drop privileges");
        return action();
    });
}

bool leasesHeldIn(const std::string &folder)
{
    const std::string probe = folder + "/.lease-probe";
    writeBytes(probe, "probe");
    const platform::Descriptor file =
        platform::openRegularFile(probe, false, platform::Access::readWriteWherePermitted).file;
    const bool taken = platform::takeWriteLease(file) == platform::LeaseResult::taken;
    if (taken)
        platform::releaseLease(file);
    ::unlink(probe.c_str());
    return taken;
}

}  // namespace quill::test
