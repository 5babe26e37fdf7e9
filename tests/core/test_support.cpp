/*
 * Gives the tests a throwaway folder, exact reads and writes of bytes, and the path of their
 * fixture data. The folder lives as long as its TempDir object, so a path inside it must not be
 * used after that object is gone. Files are opened in binary mode, which keeps Windows from
 * translating the line ends that tests compare, and a failed open is thrown as std::runtime_error.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace quill::test {

TempDir::TempDir()
{
#ifdef _WIN32
    // Windows' C library has no mkdtemp: a random name, taken only when it was free.
    std::random_device noise;
    for (;;) {
        const auto folder = std::filesystem::temp_directory_path()
                            / ("quillmark-" + std::to_string(noise()));
        if (std::filesystem::create_directory(folder)) {
            path_ = folder.generic_string();
            break;
        }
    }
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmark-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
#endif
    // Readable by all, so that an unprivileged helper process can reach files inside.
    std::filesystem::permissions(path_, std::filesystem::perms(0755));
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Access is restored first, because a folder left without write permission could not be
    // emptied. File errors go into `ignored`, as an exception leaving a destructor would end the
    // program.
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

}  // namespace quill::test
