#include "git_changes.h"

#include "unit_discovery.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace cli {

namespace {

GitResult runGitOrThrow(const std::vector<std::string> &arguments, const std::string &what)
{
    GitResult result = runGit(arguments);
    if (result.status != 0) {
        std::string message = "--changed-since: " + what;
        if (!result.err.empty())
            message += ": " + result.err;
        throw GitError{message};
    }
    return result;
}

// The commit this branch left `ref` at: only what changed on the branch since counts, not what
// `ref` gained meanwhile.
std::string mergeBase(const fs::path &top, const std::string &ref)
{
    const std::string topArgument = top.string();
    const std::string compare = "git cannot compare with \"" + ref + "\" in " + topArgument;
    // Named as a commit first, so that an unknown ref gets git's own words for it.
    // (A ref starting with "-" is refused as a usage error before git runs.)
    runGitOrThrow({"-C", topArgument, "rev-parse", "--verify", ref + "^{commit}"}, compare);
    GitResult base = runGit({"-C", topArgument, "merge-base", ref, "HEAD"});
    std::string commit = base.out;
    while (!commit.empty() && commit.back() == '\n')
        commit.pop_back();
    if (base.status != 0 || commit.empty()) {
        std::string message = "--changed-since: \"" + ref + "\" and HEAD have no commit in "
                              "common in " + topArgument;
        if (!base.err.empty())
            message += ": " + base.err;
        throw GitError{message};
    }
    return commit;
}

// The paths changed on the branch in the work tree at `top`, as absolute paths.
void addChangedIn(std::set<std::string> &changed, const fs::path &top, const std::string &ref)
{
    const std::string topArgument = top.string();
    const std::string base = mergeBase(top, ref);
    const std::string compare = "git cannot compare with \"" + ref + "\" in " + topArgument;
    // Against the work tree: committed since the base, staged and not staged alike.
    addGitNames(changed, top,
                runGitOrThrow({"-C", topArgument, "diff", "--name-only", "-z", "--no-renames",
                               base, "--"},
                              compare)
                    .out);
    // Staged, then changed back in the work tree: still a change to the index.
    addGitNames(changed, top,
                runGitOrThrow({"-C", topArgument, "diff", "--cached", "--name-only", "-z",
                               "--no-renames", base, "--"},
                              compare)
                    .out);
    addGitNames(changed, top,
                runGitOrThrow({"-C", topArgument, "ls-files", "-z", "--others",
                               "--exclude-standard"},
                              "git cannot list untracked files in " + topArgument)
                    .out);
}

}  // namespace

bool ChangedFolders::enters(const fs::path &folder) const
{
    if (towards.contains(folder))
        return true;
    for (fs::path up = folder; up.has_relative_path(); up = up.parent_path()) {
        if (whole.contains(up))
            return true;
    }
    return false;
}

namespace {

// Adds git's NUL-separated names under `top`: a name ending in "/" is a folder git did not
// look into, searched whole.
void addFolders(ChangedFolders &folders, const fs::path &top, const std::string &names)
{
    for (std::size_t start = 0; start < names.size();) {
        const std::size_t end = std::min(names.find('\0', start), names.size());
        std::string name = names.substr(start, end - start);
        start = end + 1;
        if (name.empty())
            continue;
        const bool folder = name.ends_with('/');
        while (name.ends_with('/'))
            name.pop_back();
        const fs::path path = (top / name).lexically_normal();
        if (folder)
            folders.whole.insert(path);
        for (fs::path up = path.parent_path(); up.has_relative_path(); up = up.parent_path()) {
            if (!folders.towards.insert(up).second || up == top)
                break;
        }
    }
}

}  // namespace

std::optional<ChangedFolders> changedFoldersFor(const std::vector<std::string> &paths,
                                                const std::string &ref)
{
    WorkTrees workTrees;
    std::vector<fs::path> tops;
    for (const std::string &path : paths) {
        std::error_code error;
        if (!fs::is_directory(path, error))
            continue;  // a file named is taken without a search
        const fs::path folder = fs::weakly_canonical(path, error);
        const std::optional<fs::path> top = error ? std::nullopt : workTrees.topOf(folder);
        if (!top)
            return std::nullopt;
        if (std::find(tops.begin(), tops.end(), *top) == tops.end())
            tops.push_back(*top);
    }
    ChangedFolders folders;
    for (const fs::path &top : tops) {
        std::set<std::string> &changed = folders.changedIn[top];
        addChangedIn(changed, top, ref);
        // Another repository inside comes as "name/" among the untracked names.
        std::string names;
        for (const std::string &name : changed)
            names += name.substr(top.string().size() + 1) + std::string(1, '\0');
        addFolders(folders, top, names);
        const std::string topArgument = top.string();
        // Submodules: their own work trees, whose changes this one does not list.
        const GitResult modules = runGit({"-C", topArgument, "config", "--file", ".gitmodules",
                                          "-z", "--get-regexp", "^submodule\\..*\\.path$"});
        std::string modulePaths;
        for (std::size_t start = 0; start < modules.out.size();) {
            const std::size_t end = std::min(modules.out.find('\0', start), modules.out.size());
            const std::string entry = modules.out.substr(start, end - start);
            start = end + 1;
            if (const auto lineBreak = entry.find('\n'); lineBreak != std::string::npos)
                modulePaths += entry.substr(lineBreak + 1) + "/" + std::string(1, '\0');
        }
        addFolders(folders, top, modulePaths);
    }
    return folders;
}

std::vector<FoundUnit> keepChangedSince(std::vector<FoundUnit> units, const std::string &ref,
                                        const ChangedFolders *asked)
{
    WorkTrees workTrees;
    std::set<fs::path> tops;
    std::vector<fs::path> paths(units.size());
    for (std::size_t index = 0; index < units.size(); ++index) {
        if (!units[index].error.empty())
            continue;
        paths[index] = gitComparablePath(units[index].path);
        const std::optional<fs::path> top = workTrees.topOf(existingFolderOf(paths[index]));
        if (!top) {
            throw GitError{"--changed-since: " + units[index].path
                           + " is not in a git work tree"};
        }
        tops.insert(*top);
    }

    std::set<std::string> changed;
    for (const fs::path &top : tops) {
        // What git already said for the search is not asked again.
        const auto known = asked ? asked->changedIn.find(top) : std::map<fs::path,
                                   std::set<std::string>>::const_iterator();
        if (asked && known != asked->changedIn.end())
            changed.insert(known->second.begin(), known->second.end());
        else
            addChangedIn(changed, top, ref);
    }

    std::vector<FoundUnit> kept;
    for (std::size_t index = 0; index < units.size(); ++index) {
        if (!units[index].error.empty() || changed.contains(paths[index].string()))
            kept.push_back(std::move(units[index]));
    }
    return kept;
}

}  // namespace cli
