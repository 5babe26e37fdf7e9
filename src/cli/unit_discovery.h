#pragma once

#include <string>
#include <vector>

namespace quill {
struct SettingsFile;
class TeamSettings;
}  // namespace quill

namespace cli {

struct ChangedFolders;

// A unit to process, or a folder that could not be searched (then `error` says why).
struct FoundUnit {
    std::string path;
    std::string error;
    // The team's settings file that applies to the unit, or null.
    const quill::SettingsFile *settings = nullptr;
    // Found by searching a folder, rather than named on the command line.
    bool searched = false;

    bool operator<(const FoundUnit &other) const { return path < other.path; }
};

// The extensions a folder is searched for when neither --ext nor a settings file names others.
inline constexpr const char *defaultExtensions[] = {"pas", "pp"};

struct DiscoveryOptions {
    std::vector<std::string> extraExtensions;  // --ext, besides those that apply
    std::vector<std::string> excludes;         // --exclude, read against the current folder
    bool followLinks = false;
    bool gitIgnore = true;  // false with --no-ignore
    // Where the reason goes when git cannot be asked what it ignores (not installed, or it
    // refuses a work tree): the units it would ignore are then searched too.
    std::string *gitProblem = nullptr;
    // With --changed-since: the only folders entered below a folder searched.
    const ChangedFolders *changedFolders = nullptr;
};

// The units named by `paths`: a file is taken as it is named, unless an exclusion names it; a
// folder is searched recursively for regular files ending in one of the extensions that apply
// (any letter case, with or without the dot): those of the nearest settings file, or pas and
// pp, and those of --ext. Folders whose name starts with a dot are skipped, and so is every
// file and folder that --exclude or the settings file's exclude names, and inside a git work
// tree every unit git ignores (unless --no-ignore). A path named is followed through symbolic
// links, as the user chose it; inside a folder a symbolic link, to a file or to a folder, is
// passed over unless `followLinks`, as git and ripgrep do: it may lead anywhere, out of the
// tree among others. A folder is searched once however it is reached. Sorted by path; each
// file once, under the first of its names in that order, however many names lead to it (hard
// links, symbolic links, one path named twice), so that no unit is worked on twice.
std::vector<FoundUnit> findUnits(const std::vector<std::string> &paths,
                                 const DiscoveryOptions &options, quill::TeamSettings &settings);

// The extensions that apply in a folder whose settings are `settings` (null: none), with the
// dot, lower case.
std::vector<std::string> extensionsFor(const quill::SettingsFile *settings,
                                       const std::vector<std::string> &extraExtensions);

}  // namespace cli
