#pragma once

#include "git_tree.h"

#include <string>
#include <vector>

namespace cli {

struct FoundUnit;

// Keeps the units changed on this branch since it left `ref`: those that differ between the
// merge-base of `ref` and HEAD and the work tree (committed since, staged, not staged), and the
// untracked ones git does not ignore, as `git diff REF...` would list them and more. Each unit
// is looked up in its own work tree (the one holding its folder: a submodule's units in the
// submodule, another repository's in that repository), git running there, without a shell, so
// that the run may start in any folder. Throws when a unit is in no work tree, or when `ref`
// is unknown or shares no history with HEAD in one of them.
std::vector<FoundUnit> keepChangedSince(std::vector<FoundUnit> units, const std::string &ref);

}  // namespace cli
