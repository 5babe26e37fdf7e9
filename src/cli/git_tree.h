#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cli {

// Thrown when git cannot tell what the run needs; the text is the message shown.
struct GitError {
    std::string message;
};

struct GitResult {
    int status = -1;
    std::string out;
    std::string err;  // without its last line end
};

// Runs git with an argument vector, no shell between, so that a ref or a path is never read as
// a command. Throws GitError when git cannot be started.
GitResult runGit(std::vector<std::string> arguments);

// The NUL-separated names git printed (with -z), each under `top`, normalised, into `names`.
void addGitNames(std::set<std::string> &names, const std::filesystem::path &top,
                 const std::string &output);

// The path as git names it: the folder resolved, the file's own name kept, so that a unit that
// is a symbolic link is matched by its own name rather than its target's.
std::filesystem::path gitComparablePath(const std::string &path);

// The work trees the units' folders belong to, each asked of git once. Git finds a folder's
// work tree by going up to the first folder holding a ".git"; so a folder below a work tree's
// top with no ".git" on the way down belongs to that work tree too, and needs no git of its
// own. A submodule or a repository inside another has its ".git" and is asked for.
class WorkTrees {
public:
    // The top of the work tree holding `folder` (resolved), itself resolved; nothing when there
    // is none.
    std::optional<std::filesystem::path> topOf(const std::filesystem::path &folder);

private:
    std::map<std::filesystem::path, std::optional<std::filesystem::path>> asked_;
    // Sorted, so that from the end the deepest of the tops above a folder comes first.
    std::set<std::filesystem::path> tops_;
    // The roots above folders git found in no work tree.
    std::set<std::filesystem::path> outside_;
};

// The nearest existing folder holding the file at `path` (gitComparablePath'd): a unit named
// that is not there has no folder of its own to ask git in.
std::filesystem::path existingFolderOf(const std::filesystem::path &path);

}  // namespace cli
