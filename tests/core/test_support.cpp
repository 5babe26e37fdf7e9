#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quill::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmark-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    // Readable by all, so that an unprivileged helper process can reach files inside.
    std::filesystem::permissions(path_, std::filesystem::perms(0755));
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms(0755), ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string fixturePath(const std::string &name)
{
    const char *dir = std::getenv("QUILLMARK_TEST_DATA");
    return std::string(dir ? dir : "tests/data") + "/" + name;
}

std::string readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string replacedByLink(const std::string &path)
{
    return path + " was replaced by a symbolic link since it was opened: nothing was written. "
                  "Open it again.";
}

std::string runInChild(const std::function<std::string()> &action)
{
    int channel[2];
    if (pipe(channel) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string result;
        try {
            result = action();
        } catch (const std::exception &error) {
            result = error.what();
        }
        const ssize_t written = write(channel[1], result.data(), result.size());
        _exit(written == ssize_t(result.size()) ? 0 : 1);
    }
    close(channel[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, std::size_t(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return result;
}

std::string runUnprivileged(const std::function<std::string()> &action)
{
    if (geteuid() != 0)
        return action();
    return runInChild([&action] {
        constexpr uid_t nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
            return std::string("could not drop privileges");
        return action();
    });
}

}  // namespace quill::test
