#include "git_tree.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <system_error>
#include <thread>
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;
#endif

namespace fs = std::filesystem;

namespace cli {

namespace {

#ifdef _WIN32
// Windows: one command line, each argument quoted as the C runtime's parser reads it back.
std::wstring wideOf(const std::string &text)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::wstring quoted(const std::string &argument)
{
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : wideOf(argument)) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    result.append(backslashes * 2, L'\\');
    return result + L"\"";
}

std::string readAll(HANDLE pipe)
{
    std::string text;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    return text;
}

std::string lastErrorText()
{
    return std::system_category().message(int(GetLastError()));
}
#else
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
#endif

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

#ifdef _WIN32
// Runs git found on PATH with the arguments quoted one by one, no shell between.
GitResult runGit(std::vector<std::string> arguments)
{
    std::wstring command = L"git";
    for (const std::string &argument : arguments)
        command += L" " + quoted(argument);

    SECURITY_ATTRIBUTES inherited {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr;
    HANDLE outWrite = nullptr;
    HANDLE errRead = nullptr;
    HANDLE errWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &inherited, 0)
        || !CreatePipe(&errRead, &errWrite, &inherited, 0))
        throw GitError{"cannot run git: " + lastErrorText()};
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process {};
    const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    const std::string startError = started ? std::string() : lastErrorText();
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (!started) {
        CloseHandle(outRead);
        CloseHandle(errRead);
        throw GitError{"cannot run git: " + startError};
    }
    GitResult result;
    // The two pipes are read at once, so that neither can fill and block git.
    std::thread errors([&] { result.err = readAll(errRead); });
    result.out = readAll(outRead);
    errors.join();
    CloseHandle(outRead);
    CloseHandle(errRead);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    result.status = int(status);
    while (!result.err.empty() && (result.err.back() == '\n' || result.err.back() == '\r'))
        result.err.pop_back();
    return result;
}
#else
// Standard error goes to a file of its own so that the two pipes cannot block each other.
GitResult runGit(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "git");
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Kept from every other git started meanwhile on another thread: a copy of this pipe's
    // end in one of them would hold back the end of this one's output until that one ended.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw GitError{std::string("cannot run git: ") + std::strerror(errno)};
    FILE *err = std::tmpfile();
    if (err)
        ::fcntl(fileno(err), F_SETFD, FD_CLOEXEC);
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
#endif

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
