#pragma once

#include <filesystem>
#include <string>

namespace window_model {

// A unit's path as the core takes it (the system's bytes on Linux, UTF-8 on Windows) as a
// path of the file system, and back.
std::filesystem::path pathOf(const std::string &unitPath);
std::string unitPathOf(const std::filesystem::path &path);

// The path as the system writes it: with backslashes on Windows.
std::string displayPath(std::string unitPath);
// The unit's file name, the last part of its path.
std::string fileNameOf(const std::string &unitPath);
// The path made absolute, without resolving links, as the recent units keep it.
std::string absoluteUnitPath(const std::string &unitPath);
bool unitExists(const std::string &unitPath);

}  // namespace window_model
