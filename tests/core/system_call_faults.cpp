/*
 * Puts seccomp filters on the calling process and runs test actions in a forked child. Each fault
 * builds a small BPF program that loads the call number, compares it and returns kill, trap or
 * allow; install() hands it to the kernel. A filter cannot be taken off again, so a fault belongs
 * inside the action given to runInChildProcess, where it ends with the child. The action's text
 * comes back through a pipe.
 */
#include "system_call_faults.h"

#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quill::test {

namespace {

void install(std::vector<sock_filter> filter)
{
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    // Without this flag the kernel refuses a filter from a process that lacks CAP_SYS_ADMIN, so it
    // is set first.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
        || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        throw std::runtime_error("cannot install the system call filter");
}

sock_filter loadSystemCallNumber()
{
    return BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
}

}  // namespace

void killAtSystemCall(std::initializer_list<long> numbers)
{
    std::vector<sock_filter> filter{loadSystemCallNumber()};
    for (const long number : numbers) {
        // A match falls through to the kill; a mismatch skips that one instruction and comes to
        // the next number's test, or to the final allow.
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(number), 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    install(filter);
}

void killAtPositionedWriteFrom(std::uint64_t offset)
{
    // The offset is pwrite64's fourth argument; its two halves are compared apart (x86-64 and
    // the other little-endian systems put the low half first).
    const std::size_t low = offsetof(seccomp_data, args) + 3 * sizeof(std::uint64_t);
    const std::size_t high = low + sizeof(std::uint32_t);
    // The last two numbers of a jump count the instructions to skip: 6 leads from another call to
    // the allow, 3 from a larger high half to the kill. With offset 0x100000010, a write at
    // 0x200000000 dies on its high half, 2 against 1; one at 0x10000000F has equal high halves and
    // passes, as 0xF is below 0x10.
    install({
        loadSystemCallNumber(),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pwrite64, 0, 6),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, std::uint32_t(high)),
        BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, std::uint32_t(offset >> 32), 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(offset >> 32), 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, std::uint32_t(low)),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, std::uint32_t(offset), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    });
}

void trapSystemCall(long number, void (*handler)(int, siginfo_t *, void *))
{
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    // The handler must stand before the filter does: a trapped call without one would end the
    // process.
    if (sigaction(SIGSYS, &action, nullptr) != 0)
        throw std::runtime_error("cannot handle SIGSYS");
    install({
        loadSystemCallNumber(),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(number), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    });
}

void trapSystemCallUnlessFirstArgumentIs(long number, int spared,
                                         void (*handler)(int, siginfo_t *, void *))
{
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGSYS, &action, nullptr) != 0)
        throw std::runtime_error("cannot handle SIGSYS");
    // The second load takes the low 32 bits of the first argument, enough for a descriptor. A
    // match with `spared` jumps over the trap, so the handler's own call does not raise SIGSYS
    // again.
    install({
        loadSystemCallNumber(),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(number), 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, std::uint32_t(offsetof(seccomp_data, args))),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(spared), 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    });
}

ChildEnd runInChildProcess(const std::function<std::string()> &action)
{
    int channel[2];
    if (pipe(channel) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        std::string result;
        try {
            result = action();
        } catch (const std::exception &error) {
            result = error.what();
        }
        const ssize_t written = write(channel[1], result.data(), result.size());
        // _exit leaves out the exit handlers and stdio buffers the child took over from the
        // parent.
        _exit(written == ssize_t(result.size()) ? 0 : 1);
    }
    // The parent's copy of the write end has to go, or read would wait for an end of file that
    // never comes.
    close(channel[1]);
    ChildEnd end;
    char buffer[4096];
    // Reading comes before waitpid: a child whose text is larger than the pipe would block in
    // write and never end.
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        end.text.append(buffer, std::size_t(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    end.killed = WIFSIGNALED(status);
    return end;
}

}  // namespace quill::test
