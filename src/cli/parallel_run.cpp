/*
 * Workers draw indexes from an atomic counter and put each outcome in the slot of its index, while
 * the calling thread waits for the slots in order and prints them. One mutex guards the slots, the
 * count of finished units and the count of running workers. With a batch, a worker keeps its
 * outcomes to itself until nothing in the batch is waiting, because a commit can still turn one
 * into a failure.
 */
#include "parallel_run.h"

#include "interruption.h"
#include "save_batch.h"
#include "shown_text.h"
#include "unit_steps.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

namespace cli {

namespace {

class Progress {
public:
    Progress(std::size_t total, bool wanted)
        : total_(total), enabled_(wanted && isatty(STDERR_FILENO) != 0),
          start_(std::chrono::steady_clock::now())
    {
    }

    void show(std::size_t done, const std::string &current)
    {
        using namespace std::chrono_literals;
        if (!enabled_ || std::chrono::steady_clock::now() - start_ < 1s)
            return;
        std::fprintf(stderr, "\r\033[K%zu/%zu %s", done, total_, shownText(current).c_str());
        std::fflush(stderr);
        shown_ = true;
    }

    void clear()
    {
        if (!shown_)
            return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        shown_ = false;
    }

private:
    std::size_t total_;
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace

std::size_t runInParallel(const std::vector<std::string> &paths, unsigned jobs,
                   std::size_t savesPerBatch, bool showProgress,
                   const std::function<UnitOutcome(std::size_t, quill::SaveBatch *)> &work,
                   const std::function<void(std::size_t, UnitOutcome &)> &print)
{
    const std::size_t count = paths.size();
    std::vector<std::optional<UnitOutcome>> outcomes(count);
    std::atomic<std::size_t> next{0};
    std::size_t finished = 0;
    unsigned workersLeft = 0;
    std::mutex mutex;
    std::condition_variable ready;

    const auto worker = [&] {
        std::optional<quill::SaveBatch> batch;
        if (savesPerBatch > 0)
            batch.emplace(savesPerBatch);
        // Outcomes whose saves wait in the batch: told once the batch is committed.
        std::vector<std::pair<std::size_t, UnitOutcome>> held;
        // A failure carries the index of its unit as tag. It can concern a unit worked on earlier,
        // so everything held is searched, and this has to happen before publish() moves the
        // outcomes away.
        const auto takeFailures = [&] {
            for (const quill::SaveBatch::Failure &failure : batch->takeFailures()) {
                for (auto &[index, outcome] : held) {
                    if (index == failure.tag)
                        reportFailedCommit(paths[index], failure.error, outcome);
                }
            }
        };
        const auto publish = [&] {
            const std::lock_guard lock(mutex);
            for (auto &[index, outcome] : held) {
                outcomes[index] = std::move(outcome);
                ++finished;
            }
            held.clear();
            ready.notify_one();
        };
        // An interruption gives the index past the end, which stops the loop just as running out
        // of units does.
        const auto nextIndex = [&] { return interruptionRequested() ? count : next++; };
        for (std::size_t index = nextIndex(); index < count; index = nextIndex()) {
            if (batch)
                batch->setTag(index);
            held.emplace_back(index, work(index, batch ? &*batch : nullptr));
            if (batch)
                takeFailures();
            // With an empty batch no held outcome waits for a commit any more, so all of them can
            // go out.
            if (!batch || batch->empty())
                publish();
        }
        if (batch) {
            batch->commit();
            takeFailures();
        }
        publish();
        const std::lock_guard lock(mutex);
        --workersLeft;
        ready.notify_one();
    };
    const unsigned threadCount = unsigned(std::max<std::size_t>(1, std::min<std::size_t>(
                                                                       jobs, count)));
    // Set before the first thread starts, since a worker with nothing to do counts itself out at
    // once. With 8 jobs and 3 units threadCount is 3; with no units it is still 1.
    workersLeft = threadCount;
    // Declared after the state the workers use, so the threads are joined before that state is
    // destroyed.
    std::vector<std::jthread> threads;
    for (unsigned i = 0; i < threadCount; ++i)
        threads.emplace_back(worker);

    Progress progress(count, showProgress);
    std::size_t printed = 0;
    bool workersDone = false;
    while (printed < count && !workersDone) {
        std::unique_lock lock(mutex);
        // The timeout lets the progress line move on while the unit to print next is still
        // running.
        ready.wait_for(lock, std::chrono::milliseconds(100),
                       [&] { return outcomes[printed].has_value() || workersLeft == 0; });
        const std::size_t done = finished;
        // Every outcome is published before its worker leaves: what is missing now was not
        // started.
        workersDone = workersLeft == 0;
        lock.unlock();
        bool clearedForOutput = false;
        // The lock is held just to take an outcome out, so workers can publish while print() runs.
        // If units 1 and 2 finish before 0, they wait in their slots until 0 has been printed.
        for (;;) {
            lock.lock();
            if (printed == count || !outcomes[printed]) {
                lock.unlock();
                break;
            }
            UnitOutcome outcome = std::move(*outcomes[printed]);
            outcomes[printed].reset();
            lock.unlock();
            if (!clearedForOutput && (!outcome.out.empty() || !outcome.err.empty())) {
                progress.clear();
                clearedForOutput = true;
            }
            print(printed, outcome);
            ++printed;
        }
        if (printed < count && !workersDone)
            progress.show(done, paths[printed]);
    }
    progress.clear();
    // Indexes are handed out in ascending order, so the units not started are the last ones and no
    // finished outcome lies behind a gap.
    return count - printed;
}

}  // namespace cli
