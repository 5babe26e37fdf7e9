#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

enum class Subcommand { Show, Check, Entry, Set, Adopt };

struct Arguments {
    Subcommand subcommand = Subcommand::Show;
    std::vector<std::string> paths;
    std::vector<std::string> extraExtensions;
    std::optional<std::string> changedSince;
    bool followLinks = false;
    unsigned jobs = 0;  // 0: one per core
    bool json = false;
    bool dryRun = false;

    std::optional<std::string> project;
    std::optional<std::string> year;
    std::optional<std::string> company;
    bool extendYear = false;

    std::string comment;
    std::optional<std::string> date;
    std::optional<std::string> dateFormat;
};

// The usage lines printed with every usage error.
extern const char *const usageText;

// Thrown for arguments that make no sense; its text is the message shown before the usage.
struct UsageError {
    std::string message;
};

// Parses the command line. Returns nothing when help was asked for and has been printed.
std::optional<Arguments> parseArguments(int argc, char **argv);

}  // namespace cli
