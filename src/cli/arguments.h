#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

enum class Subcommand { Show, Check, Entry, Set, Adopt, Config, Completion };

// How findings and unit descriptions are printed on stdout.
enum class OutputFormat { Text, Gcc, Github, Json, Sarif };

struct Arguments {
    Subcommand subcommand = Subcommand::Show;
    std::vector<std::string> paths;
    std::vector<std::string> extraExtensions;
    std::vector<std::string> excludes;
    bool noIgnore = false;
    std::optional<std::string> changedSince;
    // With the one PATH "-": the unit is read from standard input and named this.
    std::optional<std::string> stdinFilename;
    bool followLinks = false;
    unsigned jobs = 0;  // 0: chosen by the run
    OutputFormat format = OutputFormat::Text;
    bool dryRun = false;
    bool exitCode = false;  // exit 1 when a unit changed, or would in a dry run
    bool verbose = false;   // list each note (a unit left alone) on stderr
    bool quiet = false;     // findings and errors only: no notes, summary or progress

    std::optional<std::string> project;
    std::optional<std::string> year;
    std::optional<std::string> company;
    bool extendYear = false;

    std::string comment;
    std::optional<std::string> date;
    std::optional<std::string> dateFormat;
    // The code page of 8-bit units (--encoding, or the settings file's `encoding`).
    std::optional<std::string> encoding;

    // From the team's settings file, for a unit that gets the default block: entry and set
    // give it these in place of "Project Name" and no company.
    std::optional<std::string> newBlockProject;
    std::optional<std::string> newBlockCompany;

    bool json() const { return format == OutputFormat::Json; }
};

// The usage lines of every command.
extern const char *const usageText;

// The usage lines of one command (show, check, ...), or of all for a name that is none.
std::string usageOf(const std::string &command);

// Thrown for arguments that make no sense; its text is the message shown before the usage,
// which parseArguments gives as the usage of the command the arguments were for.
struct UsageError {
    explicit UsageError(std::string text, std::string usageLines = {})
        : message(std::move(text)), usage(std::move(usageLines))
    {
    }

    std::string message;
    std::string usage;
};

// Parses the command line. Returns nothing when help or the version was asked for and has been
// printed.
std::optional<Arguments> parseArguments(int argc, char **argv);

// The subcommand of `names` nearest to `typed` (a typing error away: at most two letters
// changed, added, dropped or swapped), or nothing.
std::optional<std::string> nearestName(const std::string &typed,
                                       const std::vector<std::string> &names);

}  // namespace cli
