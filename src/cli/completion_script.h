#pragma once

#include <string>

namespace CLI {
class App;
}

namespace cli {

// The bash completion script for the command line `app` defines: its subcommands, each one's
// options, the values of options that take one of a list (their type name "a|b|c"), git's refs
// for --changed-since, and files and folders for PATH. Made from the same definition as the
// parser and --help, so that the three never disagree.
std::string completionScript(const CLI::App &app);

}  // namespace cli
