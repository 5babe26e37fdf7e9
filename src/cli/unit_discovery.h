#pragma once

#include <string>
#include <vector>

namespace cli {

// A unit to process, or a folder that could not be searched (then `error` says why).
struct FoundUnit {
    std::string path;
    std::string error;

    bool operator<(const FoundUnit &other) const { return path < other.path; }
};

// The units named by `paths`: a file is taken as it is named, a folder is searched recursively
// for regular files ending in .pas or one of `extraExtensions` (any letter case, with or without
// the dot), skipping folders whose name starts with a dot. A path named is followed through
// symbolic links, as the user chose it; inside a folder a symbolic link, to a file or to a
// folder, is passed over unless `followLinks`, as git and ripgrep do: it may lead anywhere, out
// of the tree among others. A folder is searched once however it is reached. Sorted by path;
// each file once, under the first of its names in that order, however many names lead to it
// (hard links, symbolic links, one path named twice), so that no unit is worked on twice.
std::vector<FoundUnit> findUnits(const std::vector<std::string> &paths,
                                 const std::vector<std::string> &extraExtensions,
                                 bool followLinks);

}  // namespace cli
