#include "git_tree.h"

#include "platform.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace cli {

namespace {

bool isWithin(const fs::path &folder, const fs::path &top)
{
    return std::mismatch(top.begin(), top.end(), folder.begin(), folder.end()).first
           == top.end();
}

bool gitFolderBetween(const fs::path &top, const fs::path &folder)
{
    fs::path below = folder;
    while (below != top && below.has_relative_path()) {
        std::error_code error;
        if (fs::exists(fs::symlink_status(below / ".git", error)))
            return true;
        below = below.parent_path();
    }
    return false;
}

}  // namespace

// Runs git found on PATH with the arguments one by one, no shell between.
GitResult runGit(std::vector<std::string> arguments)
{
    std::string failure;
    std::optional<quill::platform::ProgramRun> run =
        quill::platform::runProgram("git", arguments, failure);
    if (!run)
        throw GitError{"cannot run git: " + failure};
    return {run->exitCode, std::move(run->out), std::move(run->err)};
}

void addGitNames(std::set<std::string> &changed, const fs::path &top, const std::string &names)
{
    std::size_t start = 0;
    while (start < names.size()) {
        std::size_t end = names.find('\0', start);
        if (end == std::string::npos)
            end = names.size();
        if (end > start)
            changed.insert((top / names.substr(start, end - start)).lexically_normal().string());
        start = end + 1;
    }
}

fs::path gitComparablePath(const std::string &path)
{
    const fs::path absolute = fs::absolute(path).lexically_normal();
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(absolute.parent_path(), error);
    return (error ? absolute.parent_path() : folder) / absolute.filename();
}

std::optional<fs::path> WorkTrees::topOf(const fs::path &folder)
{
    if (const auto known = asked_.find(folder); known != asked_.end())
        return known->second;
    for (auto top = tops_.rbegin(); top != tops_.rend(); ++top) {
        if (isWithin(folder, *top) && !gitFolderBetween(*top, folder))
            return *top;
    }
    // Git looks for a work tree from a folder upwards: a folder in none has none above it
    // either, so below the root only a ".git" on the way down starts one. A tree outside git
    // costs one question to git, not one a folder.
    for (auto outside = outside_.rbegin(); outside != outside_.rend(); ++outside) {
        if (isWithin(folder, *outside) && !gitFolderBetween(*outside, folder))
            return std::nullopt;
    }
    std::optional<fs::path> top;
    const GitResult found = runGit({"-C", folder.string(), "rev-parse", "--show-toplevel"});
    std::string text = found.out;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (found.status == 0 && !text.empty()) {
        std::error_code error;
        const fs::path resolved = fs::weakly_canonical(text, error);
        top = error ? fs::path(text) : resolved;
        tops_.insert(*top);
    } else if (found.status != 0) {
        outside_.insert(folder.root_path());
    }
    asked_.emplace(folder, top);
    return top;
}

fs::path existingFolderOf(const fs::path &path)
{
    fs::path folder = path.parent_path();
    std::error_code error;
    while (!fs::is_directory(folder, error) && folder.has_relative_path())
        folder = folder.parent_path();
    return folder;
}

}  // namespace cli
