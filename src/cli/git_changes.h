#pragma once

#include <string>
#include <vector>

namespace cli {

struct FoundUnit;

// Thrown when git cannot tell what changed; the text is the message shown.
struct GitError {
    std::string message;
};

// Keeps the units that git reports changed since `ref` in the work tree of the current folder:
// committed since, staged, not staged, or untracked and not ignored.
std::vector<FoundUnit> keepChangedSince(std::vector<FoundUnit> units, const std::string &ref);

}  // namespace cli
