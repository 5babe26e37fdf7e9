/*
 * Turns the counts of a run into one closing line. wordsFor gives each subcommand its outcomes
 * with their wording, and summaryLine walks that list, leaving out the outcomes that did not
 * occur.
 */
#include "summary.h"

#include <utility>
#include <vector>

namespace cli {

namespace {

// The order of the pairs is the order in the printed line. An outcome missing from a subcommand's
// list still counts among the units but is not named, so a subcommand that starts to yield a new
// outcome needs a pair here.
std::vector<std::pair<Outcome, std::string>> wordsFor(Subcommand subcommand, bool dryRun)
{
    const std::string changed = dryRun ? "to change" : "changed";
    switch (subcommand) {
    case Subcommand::Show:
    case Subcommand::Config:
    case Subcommand::Completion:
        return {{Outcome::Done, "read"}, {Outcome::Failed, "failed"}};
    case Subcommand::Check:
        return {{Outcome::Done, "in order"},
                {Outcome::Findings, "with findings"},
                {Outcome::Failed, "failed"}};
    case Subcommand::Entry:
        return {{Outcome::Changed, changed},
                {Outcome::Unchanged, "unchanged"},
                {Outcome::AlreadyDone, "with the entry already"},
                {Outcome::Incomplete, "without the entry"},
                {Outcome::Refused, "refused"},
                {Outcome::Failed, "failed"}};
    case Subcommand::Set:
        return {{Outcome::Changed, changed},
                {Outcome::Unchanged, "unchanged"},
                {Outcome::Incomplete, "with the year not extended"},
                {Outcome::Refused, "refused"},
                {Outcome::Failed, "failed"}};
    case Subcommand::Adopt:
        return {{Outcome::Changed, dryRun ? "to adopt" : "adopted"},
                {Outcome::Unchanged, "already in the tool's form"},
                {Outcome::Refused, "refused"},
                {Outcome::Failed, "failed"}};
    }
    return {};
}

}  // namespace

std::string withThousands(std::size_t number)
{
    std::string digits = std::to_string(number);
    // Works from the right, so that an inserted comma does not shift the places still to come:
    // 1234567 gets commas at 4 and then 1, giving 1,234,567. The index is signed because two
    // digits start it at -1, which must end the loop rather than wrap around.
    for (auto at = std::ptrdiff_t(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(std::size_t(at), 1, ',');
    return digits;
}

std::string summaryLine(const Tally &tally, Subcommand subcommand, bool dryRun)
{
    std::string line = withThousands(tally.units) + (tally.units == 1 ? " unit" : " units");
    // The colon stands before the first outcome named and commas before the rest; with none to
    // name, the line ends after the count of units.
    const char *separator = ": ";
    for (const auto &[outcome, words] : wordsFor(subcommand, dryRun)) {
        if (tally[outcome] == 0)
            continue;
        line += separator + withThousands(tally[outcome]) + " " + words;
        separator = ", ";
    }
    return line;
}

}  // namespace cli
