#include "interruption.h"

#include <atomic>
#include <csignal>

namespace cli {

namespace {

// Written from a signal handler: only a lock-free atomic may be.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterruption(int signal)
{
    requested.store(true);
    std::signal(signal, SIG_DFL);
}

// A signal the run was started ignoring (nohup's SIGHUP) stays ignored.
void watch(int signal)
{
    if (std::signal(signal, onInterruption) == SIG_IGN)
        std::signal(signal, SIG_IGN);
}

}  // namespace

void stopOnInterruptions()
{
    watch(SIGINT);
    watch(SIGTERM);
#ifdef SIGHUP
    watch(SIGHUP);
#endif
}

bool interruptionRequested()
{
    return requested.load();
}

}  // namespace cli
