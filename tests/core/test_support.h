#pragma once

#include "quill_error.h"

#include <functional>
#include <string>
#include <vector>

namespace quill::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The path of a fixture unit in tests/data.
std::string fixturePath(const std::string &name);

std::string readBytes(const std::string &path);
void writeBytes(const std::string &path, const std::string &bytes);

// The text of the QuillError `action` throws, or "" when it succeeds.
template <typename Action>
std::string failureOf(Action action)
{
    try {
        action();
        return "";
    } catch (const QuillError &error) {
        return error.what();
    }
}

// The refusal of a save whose unit became a symbolic link after it was opened.
std::string replacedByLink(const std::string &path);

// Runs `action` in a child process, so that limits and filters set there stay there, and
// returns the text it gives back (the text of a failure it throws).
std::string runInChild(const std::function<std::string()> &action);

// Runs `action` as an unprivileged user when the tests run as root (root passes every
// permission check) and returns the text it gives back; runs it directly otherwise.
std::string runUnprivileged(const std::function<std::string()> &action);

// Whether a save in `folder` gets a write lease on its unit (Linux, a local file system, a file
// of this user's or root).
bool leasesHeldIn(const std::string &folder);

}  // namespace quill::test
