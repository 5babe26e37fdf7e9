#pragma once

#include <string>
#include <vector>

namespace cli {

struct FoundUnit;

// Thrown when git cannot tell what changed; the text is the message shown.
struct GitError {
    std::string message;
};

// Keeps the units that git reports changed since `ref`: committed since, staged, not staged, or
// untracked and not ignored. Each unit is looked up in its own work tree (the one holding its
// folder: a submodule's units in the submodule, another repository's in that repository), git
// running there, without a shell. Throws when a unit is in no work tree or `ref` is unknown in
// one of them.
std::vector<FoundUnit> keepChangedSince(std::vector<FoundUnit> units, const std::string &ref);

}  // namespace cli
