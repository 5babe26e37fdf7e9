#pragma once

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

// Runs `action` as an unprivileged user when the tests run as root (root passes every
// permission check) and returns the text it gives back; runs it directly otherwise.
std::string runUnprivileged(const std::function<std::string()> &action);

}  // namespace quill::test
