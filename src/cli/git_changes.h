#pragma once

#include "git_tree.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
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
struct ChangedFolders;
std::vector<FoundUnit> keepChangedSince(std::vector<FoundUnit> units, const std::string &ref,
                                        ChangedFolders *asked = nullptr);

// The folders a search for --changed-since has to enter, so that it reads only the folders on
// the way to what git reports changed rather than the whole tree: those holding a changed or
// untracked path and those above them, and, searched whole, the folders git cannot answer for
// (another repository inside that this one does not ignore, a submodule). keepChangedSince
// still decides which units count, from what git said here. Resolved paths.
struct ChangedFolders {
    std::set<std::filesystem::path> towards;
    std::set<std::filesystem::path> whole;
    std::map<std::filesystem::path, std::set<std::string>> changedIn;  // by work tree
    WorkTrees workTrees;  // those the search's folders are in, each asked of git once

    bool enters(const std::filesystem::path &folder) const;
    // Whether the unit at `path` (its folder resolved) may count: git reported it changed, or
    // it is in a folder searched whole, for keepChangedSince to decide.
    bool mayCount(const std::filesystem::path &path) const;
};

// Nothing when a folder of `paths` is in no work tree: then the whole tree is searched. Throws
// as keepChangedSince does for a ref a work tree cannot compare with.
std::optional<ChangedFolders> changedFoldersFor(const std::vector<std::string> &paths,
                                                const std::string &ref);

}  // namespace cli
