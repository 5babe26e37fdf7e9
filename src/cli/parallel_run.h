#pragma once

#include "unit_outcome.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quill {
class SaveBatch;
}

namespace cli {

// Runs `work` for every index on `jobs` threads and hands each outcome to `print` in index
// order, as soon as it and all before it are done, on the calling thread. With `progress`, on a
// terminal, a run that lasts over a second shows "done/all path" on stderr, cleared before
// anything is printed.
//
// With `savesPerBatch` above 0, each thread hands the saves of its units to a batch of that
// many (save_batch.h), and an outcome goes to `print` only once its save is committed, with
// what the commit did to it.
//
// Once an interruption is asked for (interruption.h), no unit is started any more: the units
// begun are finished, their batches committed and their outcomes printed. Returns how many
// units were not started.
std::size_t runInParallel(const std::vector<std::string> &paths, unsigned jobs,
                   std::size_t savesPerBatch, bool progress,
                   const std::function<UnitOutcome(std::size_t, quill::SaveBatch *)> &work,
                   const std::function<void(std::size_t, UnitOutcome &)> &print);

}  // namespace cli
