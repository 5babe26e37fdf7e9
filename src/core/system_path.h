#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Paths as the program holds them (UTF-8 text) and as the system and its users take them: the
// one place where a path's text is cleaned for another reader. The separators are the
// platform file's (platform_linux.cpp, platform_windows.cpp).
namespace quill {

// A path held as UTF-8, as the standard library's path, and back. On Windows the library reads
// a narrow string in the ANSI code page: the text goes through u8string on every system.
std::filesystem::path pathOfUtf8(std::string_view utf8);
std::string utf8OfPath(const std::filesystem::path &path);

namespace platform {

// `path` with its separators written "/", as patch, git apply and a sort read them on every
// system (Windows takes "\" and "/" both; elsewhere a "\" is part of a name and stays).
std::string withForwardSlashes(std::string path);
// `path` with the system's own separator, as its users read paths ("\" on Windows).
std::string withSystemSeparators(std::string path);

}  // namespace platform

}  // namespace quill
