#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cli {

// What in a team's settings file is read as nothing: a key the program does not know
// ("compnay = Acme") and a section other than [quillmark]. A typo there would otherwise leave a
// setting unset without a word. Each warning is "path:line: text", ready for stderr.
std::vector<std::string> settingsWarnings(const std::filesystem::path &path,
                                          const std::string &text);

}  // namespace cli
