#include "git_changes.h"

#include "unit_discovery.h"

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

std::vector<FoundUnit> keepChangedSince(std::vector<FoundUnit> units, const std::string &ref)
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
    for (const fs::path &top : tops)
        addChangedIn(changed, top, ref);

    std::vector<FoundUnit> kept;
    for (std::size_t index = 0; index < units.size(); ++index) {
        if (!units[index].error.empty() || changed.contains(paths[index].string()))
            kept.push_back(std::move(units[index]));
    }
    return kept;
}

}  // namespace cli
