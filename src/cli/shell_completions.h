#pragma once

#include <string>

namespace CLI {
class App;
}

namespace cli {

// The completion scripts for zsh, fish and PowerShell, made from the same definition of the
// command line as the bash one (completion_script.h), the parser and --help: each command with
// its description, its options with theirs, the values of options that take one of a list,
// and files for PATH.
std::string zshCompletion(const CLI::App &app);
std::string fishCompletion(const CLI::App &app);
std::string powershellCompletion(const CLI::App &app);

}  // namespace cli
