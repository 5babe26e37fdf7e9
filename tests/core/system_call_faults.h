#pragma once

#include <cstdint>
#include <functional>
#include <csignal>
#include <initializer_list>
#include <string>

namespace quill::test {

// Faults a test puts on a forked child of its own, to stop a save at an exact point of its
// work as a kill or a crash would. Each lasts for the rest of the process.

// The process is killed (SIGSYS) when it makes any of the system calls `numbers`.
void killAtSystemCall(std::initializer_list<long> numbers);

// The process is killed when it writes at `offset` or beyond with pwrite, the call that writes
// a unit in place.
void killAtPositionedWriteFrom(std::uint64_t offset);

// Each call of `number` is not made but handed to `handler` as SIGSYS, which may set the
// call's result (on x86-64 the context's RAX); for a test that acts at that moment as another
// program would.
void trapSystemCall(long number, void (*handler)(int, siginfo_t *, void *));
// trapSystemCall, except for calls whose first argument is `spared`: the handler makes the
// call itself through that descriptor (a dup2 of the one it was given).
void trapSystemCallUnlessFirstArgumentIs(long number, int spared,
                                         void (*handler)(int, siginfo_t *, void *));

// How a child process ended: killed by a signal, or with the text `action` gave back.
struct ChildEnd {
    bool killed = false;
    std::string text;
};

// Runs `action` in a child process that leaves no core file when it is killed.
ChildEnd runInChildProcess(const std::function<std::string()> &action);

}  // namespace quill::test
