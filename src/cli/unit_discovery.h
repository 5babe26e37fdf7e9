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
// the dot), skipping folders whose name starts with a dot. Sorted by path, each once.
std::vector<FoundUnit> findUnits(const std::vector<std::string> &paths,
                                 const std::vector<std::string> &extraExtensions);

}  // namespace cli
