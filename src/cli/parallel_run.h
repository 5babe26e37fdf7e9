#pragma once

#include "unit_outcome.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace cli {

// Runs `work` for every index on `jobs` threads and hands each outcome to `print` in index
// order, as soon as it and all before it are done, on the calling thread. On a terminal, a run
// that lasts over a second shows "done/all path" on stderr, cleared before anything is printed.
void runInParallel(const std::vector<std::string> &paths, unsigned jobs,
                   const std::function<UnitOutcome(std::size_t)> &work,
                   const std::function<void(std::size_t, UnitOutcome &)> &print);

}  // namespace cli
