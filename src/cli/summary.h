#pragma once

#include "arguments.h"
#include "unit_outcome.h"

#include <array>
#include <cstddef>
#include <string>

namespace cli {

// Counts of each outcome over a run.
struct Tally {
    std::array<std::size_t, 8> counts{};
    std::size_t units = 0;

    void add(Outcome outcome)
    {
        ++counts[std::size_t(outcome)];
        ++units;
    }
    std::size_t operator[](Outcome outcome) const { return counts[std::size_t(outcome)]; }
};

// "2,564 units: 1,895 changed, 669 refused": the outcomes that occurred, in the words of the
// subcommand.
std::string summaryLine(const Tally &tally, Subcommand subcommand, bool dryRun);

// 2564 as "2,564".
std::string withThousands(std::size_t number);

}  // namespace cli
