#include "git_changes.h"

#include "unit_discovery.h"

#include <algorithm>
#include <future>
#include <string_view>

namespace fs = std::filesystem;

namespace cli {

namespace {

GitResult succeeded(GitResult result, const std::string &what)
{
    if (result.status != 0) {
        std::string message = "--changed-since: " + what;
        if (!result.err.empty())
            message += ": " + result.err;
        throw GitError{message};
    }
    return result;
}

GitResult runGitOrThrow(const std::vector<std::string> &arguments, const std::string &what)
{
    return succeeded(runGit(arguments), what);
}

// The commit this branch left `ref` at: only what changed on the branch since counts, not what
// `ref` gained meanwhile.
std::string mergeBase(const fs::path &top, const std::string &ref)
{
    const std::string topArgument = top.string();
    GitResult base = runGit({"-C", topArgument, "merge-base", ref, "HEAD"});
    std::string commit = base.out;
    while (!commit.empty() && commit.back() == '\n')
        commit.pop_back();
    if (base.status == 0 && !commit.empty())
        return commit;
    // A ref git does not know as a commit gets git's own words for it.
    // (A ref starting with "-" is refused as a usage error before git runs.)
    runGitOrThrow({"-C", topArgument, "rev-parse", "--verify", ref + "^{commit}"},
                  "git cannot compare with \"" + ref + "\" in " + topArgument);
    std::string message = "--changed-since: \"" + ref + "\" and HEAD have no commit in "
                          "common in " + topArgument;
    if (!base.err.empty())
        message += ": " + base.err;
    throw GitError{message};
}

// The NUL-separated fields of git's -z output, one at a time.
class Fields {
public:
    explicit Fields(const std::string &text) : text_(text) {}

    bool next(std::string_view &field)
    {
        if (at_ >= text_.size())
            return false;
        const std::size_t end = std::min(text_.find('\0', at_), text_.size());
        field = std::string_view(text_).substr(at_, end - at_);
        at_ = end + 1;
        return true;
    }

private:
    const std::string &text_;
    std::size_t at_ = 0;
};

// The first `count` words of a line of git's and what follows them, split at single blanks.
std::vector<std::string_view> words(std::string_view line, std::size_t count)
{
    std::vector<std::string_view> parts;
    while (parts.size() < count) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos)
            break;
        parts.push_back(line.substr(0, blank));
        line.remove_prefix(blank + 1);
    }
    parts.push_back(line);
    return parts;
}

// A path as the index holds it against the commit HEAD is on, from `git status`.
struct IndexState {
    bool sameInWorkTree = false;  // the work tree's file is what the index holds
    std::string mode;             // in the index; "000000" when the index has no such path
    std::string object;
};

// Git's status of the work tree holding `folder`, started on a thread of its own. Its paths
// are the work tree's, from its top, wherever it runs. Read only: a status that refreshed the
// index would write it back, under its lock. Only the commit HEAD is on is wanted of the
// branch, not how far it is from its upstream. Submodules answer for their own units, in their
// own work trees.
std::future<GitResult> startStatus(const fs::path &folder)
{
    return std::async(std::launch::async, runGit,
                      std::vector<std::string>{"--no-optional-locks", "-C", folder.string(),
                                               "status", "--porcelain=v2", "-z", "--branch",
                                               "--no-ahead-behind", "--untracked-files=all",
                                               "--no-renames", "--ignore-submodules=all"});
}

// The paths changed on the branch in the work tree at `top`, as absolute paths: those that
// differ between the merge-base and the work tree or the index (committed since, staged, not
// staged, and staged then changed back in the work tree), and the untracked ones git does not
// ignore. One `git status` answers for the work tree and the index against HEAD, reading the
// index and the folders once; what the branch committed since the merge-base comes from
// comparing two commits' trees, which touches no file.
void addChangedIn(std::set<std::string> &changed, const fs::path &top, const std::string &ref,
                  std::future<GitResult> statusRun = {})
{
    const std::string topArgument = top.string();
    const std::string compare = "git cannot compare with \"" + ref + "\" in " + topArgument;
    // The status, which reads every folder and looks at every tracked file, does not wait for
    // the merge-base.
    if (!statusRun.valid())
        statusRun = startStatus(top);
    const std::string base = mergeBase(top, ref);
    const GitResult status = succeeded(statusRun.get(), compare);
    std::string head;
    std::map<std::string, IndexState, std::less<>> differing;
    std::vector<std::string> names;
    Fields fields(status.out);
    for (std::string_view field; fields.next(field);) {
        if (field.starts_with("# branch.oid ")) {
            head = std::string(field.substr(std::string_view("# branch.oid ").size()));
        } else if (field.starts_with("1 ")) {
            // 1 XY sub mH mI mW hH hI path
            const std::vector<std::string_view> parts = words(field, 8);
            if (parts.size() == 9) {
                differing[std::string(parts[8])] = {parts[1].size() == 2 && parts[1][1] == '.',
                                                    std::string(parts[4]),
                                                    std::string(parts[7])};
            }
        } else if (field.starts_with("2 ")) {
            // A rename (not asked for): both of its paths.
            const std::vector<std::string_view> parts = words(field, 9);
            names.emplace_back(parts.back());
            if (fields.next(field))
                names.emplace_back(field);
        } else if (field.starts_with("u ")) {
            // Unmerged: u XY sub m1 m2 m3 mW h1 h2 h3 path
            names.emplace_back(words(field, 10).back());
        } else if (field.starts_with("? ")) {
            names.emplace_back(field.substr(2));
        }
    }

    // What the branch committed since the merge-base, each path with its mode and object at
    // the merge-base: ":mode mode object object status" NUL path NUL.
    std::map<std::string, std::pair<std::string, std::string>, std::less<>> committed;
    if (head != base) {
        const GitResult trees = runGitOrThrow({"-C", topArgument, "diff-tree", "-r", "-z",
                                               "--no-renames", base,
                                               head.empty() ? std::string("HEAD") : head, "--"},
                                              compare);
        Fields entries(trees.out);
        for (std::string_view entry, path; entries.next(entry) && entries.next(path);) {
            const std::vector<std::string_view> parts = words(entry.substr(1), 4);
            if (parts.size() == 5)
                committed[std::string(path)] = {std::string(parts[0]), std::string(parts[2])};
        }
    }
    for (const auto &[path, index] : differing) {
        // Changed since HEAD, and HEAD the merge-base for this path: changed since the
        // merge-base. Otherwise it counts unless the index and the work tree both hold just
        // what the merge-base held (a change committed on the branch, then undone and staged).
        const auto atBase = committed.find(path);
        if (atBase == committed.end() || !index.sameInWorkTree
            || atBase->second != std::pair(index.mode, index.object))
            names.push_back(path);
    }
    for (const auto &[path, atBase] : committed) {
        // Committed on the branch, and the index and work tree as HEAD.
        if (!differing.contains(path))
            names.push_back(path);
    }
    std::string joined;
    for (const std::string &name : names)
        joined += name + std::string(1, '\0');
    addGitNames(changed, top, joined);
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

bool ChangedFolders::mayCount(const fs::path &path) const
{
    const std::string name = path.string();
    for (const auto &[top, changed] : changedIn) {
        if (changed.contains(name))
            return true;
    }
    for (fs::path up = path.parent_path(); up.has_relative_path(); up = up.parent_path()) {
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
    ChangedFolders folders;
    WorkTrees &workTrees = folders.workTrees;
    std::vector<fs::path> tops;
    // The first folder's status starts at once, while git is asked where its work tree is.
    std::future<GitResult> firstStatus;
    std::optional<fs::path> firstTop;
    for (const std::string &path : paths) {
        std::error_code error;
        if (!fs::is_directory(path, error))
            continue;  // a file named is taken without a search
        const fs::path folder = fs::weakly_canonical(path, error);
        if (!error && !firstStatus.valid())
            firstStatus = startStatus(folder);
        const std::optional<fs::path> top = error ? std::nullopt : workTrees.topOf(folder);
        if (!top)
            return std::nullopt;
        if (!firstTop)
            firstTop = top;
        if (std::find(tops.begin(), tops.end(), *top) == tops.end())
            tops.push_back(*top);
    }
    for (const fs::path &top : tops) {
        std::set<std::string> &changed = folders.changedIn[top];
        addChangedIn(changed, top, ref, top == firstTop ? std::move(firstStatus)
                                                        : std::future<GitResult>());
        // Another repository inside comes as "name/" among the untracked names.
        std::string names;
        for (const std::string &name : changed)
            names += name.substr(top.string().size() + 1) + std::string(1, '\0');
        addFolders(folders, top, names);
        const std::string topArgument = top.string();
        // Submodules: their own work trees, whose changes this one does not list. Git reads
        // them from the work tree's .gitmodules: without one there is none, nor anything to ask.
        std::error_code error;
        if (!fs::exists(top / ".gitmodules", error))
            continue;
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
                                        ChangedFolders *asked)
{
    // The work trees the search found are known already, and not asked of git again.
    WorkTrees ownWorkTrees;
    WorkTrees &workTrees = asked ? asked->workTrees : ownWorkTrees;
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
