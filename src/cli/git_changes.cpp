#include "git_changes.h"

#include "unit_discovery.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace cli {

namespace {

struct GitResult {
    int status = -1;
    std::string out;
    std::string err;
};

std::string readAll(int fd)
{
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, std::size_t(got));
        else if (got == 0 || errno != EINTR)
            return text;
    }
}

// Runs git with an argument vector, no shell between, so that a ref or a path is never read as
// a command. Standard error goes to a file of its own so the two pipes cannot block each other.
GitResult runGit(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "git");
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0)
        throw GitError{std::string("cannot run git: ") + std::strerror(errno)};
    FILE *err = std::tmpfile();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (err)
        posix_spawn_file_actions_adddup2(&actions, fileno(err), STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "git", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    GitResult result;
    if (spawned != 0) {
        ::close(out[0]);
        if (err)
            std::fclose(err);
        throw GitError{std::string("cannot run git: ") + std::strerror(spawned)};
    }
    result.out = readAll(out[0]);
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (err) {
        std::rewind(err);
        result.err = readAll(fileno(err));
        std::fclose(err);
        while (!result.err.empty() && (result.err.back() == '\n' || result.err.back() == '\r'))
            result.err.pop_back();
    }
    return result;
}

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

void addNames(std::set<std::string> &changed, const fs::path &top, const std::string &names)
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

// The path as git names it: the folder resolved, the file's own name kept, so that a unit that
// is a symbolic link is matched by its own name rather than its target's.
std::string comparable(const std::string &path)
{
    const fs::path absolute = fs::absolute(path).lexically_normal();
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(absolute.parent_path(), error);
    return ((error ? absolute.parent_path() : folder) / absolute.filename()).string();
}

}  // namespace

std::vector<FoundUnit> keepChangedSince(std::vector<FoundUnit> units, const std::string &ref)
{
    const GitResult top = runGit({"rev-parse", "--show-toplevel"});
    if (top.status != 0 || top.out.empty())
        throw GitError{"--changed-since: the current folder is not in a git work tree"};
    std::string topText = top.out;
    while (!topText.empty() && topText.back() == '\n')
        topText.pop_back();
    const fs::path topPath = fs::weakly_canonical(topText);

    std::set<std::string> changed;
    const std::string topArgument = topPath.string();
    addNames(changed, topPath,
             runGitOrThrow({"-C", topArgument, "diff", "--name-only", "-z", ref, "--"},
                           "git cannot compare with \"" + ref + "\"")
                 .out);
    addNames(changed, topPath,
             runGitOrThrow({"-C", topArgument, "diff", "--cached", "--name-only", "-z", ref,
                            "--"},
                           "git cannot compare with \"" + ref + "\"")
                 .out);
    addNames(changed, topPath,
             runGitOrThrow({"-C", topArgument, "ls-files", "-z", "--others",
                            "--exclude-standard"},
                           "git cannot list untracked files")
                 .out);

    std::vector<FoundUnit> kept;
    for (FoundUnit &unit : units) {
        if (!unit.error.empty() || changed.contains(comparable(unit.path)))
            kept.push_back(std::move(unit));
    }
    return kept;
}

}  // namespace cli
