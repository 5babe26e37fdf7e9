/*
 * Turns the command line into an Arguments value, or answers it on the spot. One CLI11 definition
 * binds each option to a field of a Parsed object, parsing fills those fields, and a last pass
 * converts the values kept as text and checks combinations of options. Requests for help, the
 * version or a completion script print to standard output and yield no value. Mistakes are thrown
 * as UsageError, and the outermost function adds the usage text where it is still missing.
 */
#include "arguments.h"

#include "unit_codec.h"

#include "block_format.h"
#include "completion_script.h"
#include "shell_completions.h"
#include "entry_date_pattern.h"
#include "changelog_entry.h"
#include "quill_error.h"
#include "year_field.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <map>
#include <memory>
#include <string_view>

namespace cli {

namespace {

struct CommandUsage {
    const char *name;
    const char *lines;  // after "quillmark-cli ", continued lines indented to the options
};

// The order here is the order of the lines in the full usage text. A name that is not in this
// table, such as completion, gets that full text from usageOf.
constexpr CommandUsage commandUsages[] = {
    {"show", "show   [--output-format text|json] PATH...\n"},
    {"check", "check  [--year YYYY] [--company TEXT]\n"
              "                            [--output-format text|gcc|github|json|sarif] PATH...\n"},
    {"entry", "entry  --comment TEXT [--date YYYY-MM-DD] [--date-format PATTERN]\n"
              "                            [--dry-run] [--exit-code] PATH...\n"},
    {"set", "set    [--project TEXT] [--year TEXT] [--company TEXT] [--extend-year]\n"
            "                            [--dry-run] [--exit-code] PATH...\n"},
    {"adopt", "adopt  [--project TEXT] [--year TEXT] [--company TEXT] [--dry-run]\n"
              "                            [--exit-code] PATH...\n"},
    {"config", "config PATH...\n"},
    {"help", "help   [COMMAND]\n"},
};

constexpr const char *commonUsage =
    "options for every subcommand: [--ext EXT,...] [--exclude GLOB] [--no-ignore] [--follow]\n"
    "                              [--changed-since REF] [-j N] [-v|-q]\n";

std::string allUsage()
{
    std::string text;
    // The first entry starts with "usage: " and each later one with seven blanks, which is the
    // same width, so the commands line up. An empty text marks the first entry.
    for (const CommandUsage &usage : commandUsages)
        text += std::string(text.empty() ? "usage: " : "       ") + "quillmark-cli " + usage.lines;
    return text + commonUsage + "more: quillmark-cli --help, quillmark-cli help COMMAND\n";
}

}  // namespace

// The static string inside the lambda owns the characters, so the pointer stays good after the
// lambda has returned. A plain local string would leave it dangling.
const char *const usageText = [] {
    static const std::string text = allUsage();
    return text.c_str();
}();

// The name may be whatever came first on the command line, an option or nothing at all. Such a
// name matches no entry and falls through to the full usage text.
std::string usageOf(const std::string &command)
{
    for (const CommandUsage &usage : commandUsages) {
        if (command == usage.name) {
            return std::string("usage: quillmark-cli ") + usage.lines + commonUsage
                   + "more: quillmark-cli help " + command + "\n";
        }
    }
    return usageText;
}

namespace {

const char *const helpFooter =
    "Examples:\n"
    "  quillmark-cli check --year 2026 --company \"Acme Ltd\" src/\n"
    "  quillmark-cli check --output-format github --changed-since origin/main .\n"
    "  quillmark-cli entry --comment \"Release 2.0\" --dry-run src/ | git apply\n"
    "  quillmark-cli set --extend-year src/\n"
    "  quillmark-cli adopt --project Billing --company \"Acme Ltd\" src/\n"
    "  quillmark-cli config src/Main.pas\n"
    "\n"
    "Settings: the nearest .quillmark.ini above a unit ([quillmark] company, project,\n"
    "date_format, extensions, exclude); an option on the command line wins.\n"
    "\n"
    "Exit status: 0 all units in order or saved, 1 findings or units that failed or were\n"
    "refused, 2 a usage error (a bad option, a path that does not exist, git unable to answer),\n"
    "130 stopped by Ctrl-C, SIGTERM or SIGHUP (the units begun are saved, no other is started).";

// Accepts a whole number from 1 to 1024 and nothing around it. For "8x" the conversion stops at
// the x, short of the end, so the text is refused. Empty text, a minus sign and a number too large
// for unsigned make from_chars report an error.
std::optional<unsigned> parseJobs(const std::string &text)
{
    unsigned value = 0;
    const char *end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end || value == 0 || value > 1024)
        return std::nullopt;
    return value;
}

// What CLI11 writes into while parsing. Most options go straight into the arguments, while the job
// count and the output format stay text until checkAfterParsing converts them.
struct Parsed {
    Arguments arguments;
    std::string jobs;
    bool json = false;
    std::string format;
    std::string completionShell;
    std::string helpTopic;
};

// The options are bound by reference, so the Parsed object must stay in place and outlive the
// command. Nothing is copied out after parsing.
void addCommonOptions(CLI::App &command, Parsed &parsed)
{
    Arguments &arguments = parsed.arguments;
    command.add_option("PATH", arguments.paths, "A unit, or a folder searched for units")
        ->required();
    // One value an occurrence: a list option would take the paths after it as extensions.
    command.add_option("--ext", arguments.extraExtensions,
                       "Further unit extensions besides pas and pp (or those of the settings "
                       "file), such as lpr,dpr")
        ->delimiter(',')
        ->type_name("EXT,...")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command.add_option("--exclude", arguments.excludes,
                       "Leave out files and folders matching GLOB (as a .gitignore line; "
                       "repeatable)")
        ->type_name("GLOB")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command.add_flag("--no-ignore", arguments.noIgnore,
                     "Search folders for units git ignores too");
    command.add_flag("-L,--follow", arguments.followLinks,
                     "Follow symbolic links inside the folders searched (links named as PATH "
                     "are always followed)");
    command.add_option("--changed-since", arguments.changedSince,
                       "Only units changed since the branch left REF (git's merge-base): "
                       "committed, staged, not staged or untracked")
        ->type_name("REF");
    command.add_option("--encoding", arguments.encoding,
                       "The code page of units that are not UTF-8 or UTF-16 (default: the "
                       "settings file's, or windows-1252), such as windows-1250")
        ->type_name("CODEPAGE");
    // Taken as text rather than as a number, so that parseJobs sets the range and
    // checkAfterParsing words the error.
    command.add_option("-j,--jobs", parsed.jobs,
                       "Units processed at once (default: the cores; four a core when writing)")
        ->type_name("N");
    // Kept in a variable so that --quiet can exclude it: giving both is a parse error, in either
    // order.
    CLI::Option *verbose = command.add_flag(
        "-v,--verbose", arguments.verbose,
        "List each unit left alone (already done, already in form) on stderr");
    command.add_flag("-q,--quiet", arguments.quiet,
                     "Print findings and errors only: no notes, summary or progress")
        ->excludes(verbose);
}

// The flag for writing changes the help text only; the option fills the same field for reading and
// writing commands.
void addStdinOption(CLI::App &command, Arguments &arguments, bool writes)
{
    command.add_option("--stdin-filename", arguments.stdinFilename,
                       std::string("Read the unit from standard input (PATH -), named NAME and "
                                   "under NAME's settings")
                           + (writes ? "; the new unit goes to standard output" : ""))
        ->type_name("NAME");
}

void addWritingOptions(CLI::App &command, Arguments &arguments)
{
    addStdinOption(command, arguments, true);
    command.add_flag("--dry-run", arguments.dryRun, "Write nothing; print a unified diff");
    command.add_flag("--exit-code", arguments.exitCode,
                     "Exit with 1 when a unit changed (with --dry-run: would change), as git "
                     "diff --exit-code");
}

// Adds a subcommand that works on units, with the options common to all of those. The app owns the
// subcommand, so the returned pointer is good only while the app lives.
CLI::App *addSubcommand(CLI::App &app, const char *name, const char *description,
                        Parsed &parsed, Subcommand subcommand)
{
    CLI::App *command = app.add_subcommand(name, description);
    // CLI11 runs this callback when the subcommand was given, and that is how the later checks
    // know which one it was. The subcommand is captured by value because the parameter is gone by
    // then.
    command->callback([&parsed, subcommand] { parsed.arguments.subcommand = subcommand; });
    addCommonOptions(*command, parsed);
    command->footer(helpFooter);
    return command;
}

void addFieldOptions(CLI::App &command, Arguments &arguments)
{
    command.add_option("--project", arguments.project, "The project name (line 3)");
    command.add_option("--year", arguments.year, "The year or range of years (line 5)");
    command.add_option("--company", arguments.company, "The company (line 5)");
}

// The formats are joined for the help text, so text and json are shown as "text|json". The same
// list is the check, so a format the command does not offer fails while CLI11 parses.
void addOutputOptions(CLI::App &command, Parsed &parsed, const std::vector<std::string> &formats)
{
    std::string list;
    for (const std::string &format : formats)
        list += (list.empty() ? "" : "|") + format;
    command.add_option("--output-format", parsed.format, "How results are printed: " + list)
        ->check(CLI::IsMember(formats))
        ->type_name(list);
    command.add_flag("--json", parsed.json, "The same as --output-format json");
}

OutputFormat formatNamed(const std::string &name)
{
    static const std::map<std::string, OutputFormat> formats = {
        {"text", OutputFormat::Text}, {"gcc", OutputFormat::Gcc},
        {"github", OutputFormat::Github}, {"json", OutputFormat::Json},
        {"sarif", OutputFormat::Sarif}};
    // The lookup throws for a name that is not in the map. Only names that passed the check in
    // addOutputOptions get here, so a format offered there must have an entry here as well.
    return formats.at(name);
}

// Runs after a successful parse, on values CLI11 has accepted one by one. The first check that
// fails throws, so a command line with several mistakes reports one of them.
void checkAfterParsing(Parsed &parsed)
{
    Arguments &arguments = parsed.arguments;
    if (!parsed.jobs.empty()) {
        const auto jobs = parseJobs(parsed.jobs);
        if (!jobs)
            throw UsageError{"-j: \"" + parsed.jobs + "\" is not a number of units at once "
                             "(1 to 1024)"};
        arguments.jobs = *jobs;
    }
    // The short flag wins when --output-format is given as well. With neither, the format keeps
    // the default it has in Arguments.
    if (parsed.json)
        arguments.format = OutputFormat::Json;
    else if (!parsed.format.empty())
        arguments.format = formatNamed(parsed.format);
    // Only check needs a single year here, because it compares year fields with it. For set and
    // adopt the option is the text of the field and may be a range.
    if (arguments.subcommand == Subcommand::Check && arguments.year
        && !parseYear(*arguments.year)) {
        throw UsageError{"--year: \"" + *arguments.year + "\" is not a year (YYYY)"};
    }
    // Every option that changes something is optional for CLI11, so a set without one of them
    // parses well and has to be refused here.
    if (arguments.subcommand == Subcommand::Set) {
        if (!arguments.project && !arguments.year && !arguments.company
            && !arguments.extendYear) {
            throw UsageError{"set: nothing to set: give --project, --year, --company or "
                             "--extend-year"};
        }
        // Together with --extend-year the year is no longer the field's text but the year to
        // extend to, so a range such as 2019-2024 makes no sense.
        if (arguments.extendYear && arguments.year && !parseYear(*arguments.year)) {
            throw UsageError{"--year: with --extend-year, \"" + *arguments.year
                             + "\" must be the year to extend to (YYYY)"};
        }
    }
    if (arguments.encoding && !unit_text::isKnownCodePage(*arguments.encoding))
        throw UsageError{"--encoding: " + unit_text::unknownCodePageText(*arguments.encoding)};
    if (arguments.dateFormat && showsTwoDigitYear(*arguments.dateFormat)) {
        throw UsageError{"--date-format: \"" + *arguments.dateFormat + "\" writes a two-digit "
                         "year: write it as yyyy"};
    }
    if (arguments.date && !parseDate(*arguments.date))
        throw UsageError{"--date: \"" + *arguments.date + "\" is not a date (YYYY-MM-DD)"};
    // The path "-" and --stdin-filename need each other. A name requires exactly one path, and
    // that path must be "-". A "-" without a name is refused by the second check, since the unit
    // would have neither a name nor settings to go by.
    const bool dash = std::find(arguments.paths.begin(), arguments.paths.end(), "-")
                      != arguments.paths.end();
    if (arguments.stdinFilename && (arguments.paths.size() != 1 || !dash))
        throw UsageError{"--stdin-filename: the one PATH is \"-\", standard input"};
    if (dash && !arguments.stdinFilename)
        throw UsageError{"PATH \"-\" (standard input) needs --stdin-filename NAME"};
    if (arguments.stdinFilename && arguments.dryRun) {
        throw UsageError{"--dry-run: with --stdin-filename nothing is written anyway: the new "
                         "unit goes to standard output"};
    }
    // Git reads an argument that starts with a dash as an option, so such a value is not taken as
    // a ref.
    if (arguments.changedSince && arguments.changedSince->starts_with('-'))
        throw UsageError{"--changed-since: \"" + *arguments.changedSince + "\" is not a ref"};
}

// Counts the insertions, deletions, replacements and swaps of neighbours that turn one name into
// the other. Cell d[i][j] holds the count for the first i characters of a and the first j of b, so
// the last cell is the answer.
std::size_t editDistance(const std::string &a, const std::string &b)
{
    // Damerau-Levenshtein with adjacent swaps, on short names.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    // The borders stand for an empty name on one side: i characters against none take i deletions,
    // and none against j take j insertions.
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two neighbours in the wrong order cost one step instead of two replacements. For
            // "shwo" and "show" the cell at 4, 4 would be 2, but the swap takes d[2][2], which is
            // 0, and adds 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

// Finds the name to suggest for a mistyped one, or nothing when none is close enough. Subcommands
// and options both go through it.
std::optional<std::string> nearestName(const std::string &typed,
                                       const std::vector<std::string> &names)
{
    std::optional<std::string> nearest;
    // Starting at 3 lets only names within two steps count: "chek" finds "check" at distance 1,
    // while "x" is three steps from "set" and finds nothing there. As the comparison is strict,
    // the earlier of two equally near names stays.
    std::size_t best = 3;
    for (const std::string &name : names) {
        const std::size_t distance = editDistance(typed, name);
        if (distance < best) {
            best = distance;
            nearest = name;
        }
    }
    return nearest;
}

namespace {

// The one definition of the command line: the parser, --help and the shell completion
// (completion_script.cpp) all come from it.
std::unique_ptr<CLI::App> defineCommandLine(Parsed &parsed)
{
    Arguments &arguments = parsed.arguments;
    // CLI11 subcommands point back to their parent, so the app is kept on the heap, where its
    // address does not change when it is returned.
    auto defined = std::make_unique<CLI::App>(
        "Keeps the Copyright/ID block at the top of Pascal units in order.", "quillmark-cli");
    CLI::App &app = *defined;
    // Exactly one subcommand must be given; none at all is a parse error, which parseFor rewords.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("quillmark-cli ") + QUILLMARK_VERSION,
                         "Print the version and exit");
    app.footer(helpFooter);

    CLI::App *show = addSubcommand(app, "show", "Print each unit's project, year, company and "
                                   "change log", parsed, Subcommand::Show);
    addOutputOptions(*show, parsed, {"text", "json"});
    addStdinOption(*show, arguments, false);

    CLI::App *check = addSubcommand(app, "check", "Report what keeps a unit from being in "
                                    "order, one finding a line with its rule", parsed,
                                    Subcommand::Check);
    check->add_option("--year", arguments.year, "Report year fields that do not cover YYYY");
    check->add_option("--company", arguments.company, "Report units of another company");
    addOutputOptions(*check, parsed, {"text", "gcc", "github", "json", "sarif"});
    addStdinOption(*check, arguments, false);

    CLI::App *entry = addSubcommand(app, "entry", "Add a change-log entry and save, as Add "
                                    "Comment and Save Unit do", parsed, Subcommand::Entry);
    entry->add_option("--comment", arguments.comment, "The entry's text")->required();
    entry->add_option("--date", arguments.date, "The entry's date (default: today)");
    entry->add_option("--date-format", arguments.dateFormat,
                      "A short-date pattern (d, m, yyyy; default: the settings file's, else "
                      "that of the unit's newest entry, else yyyy-mm-dd)");
    addWritingOptions(*entry, arguments);

    CLI::App *set = addSubcommand(app, "set", "Change the project, year or company and save",
                                  parsed, Subcommand::Set);
    addFieldOptions(*set, arguments);
    set->add_flag("--extend-year", arguments.extendYear,
                  "Extend the year to a range up to this year (or --year)");
    addWritingOptions(*set, arguments);

    CLI::App *adopt = addSubcommand(app, "adopt", "Put the default block in front of units "
                                    "whose head is not the tool's own", parsed,
                                    Subcommand::Adopt);
    addFieldOptions(*adopt, arguments);
    addWritingOptions(*adopt, arguments);

    addSubcommand(app, "config", "Print the settings that apply to each unit and the file "
                  "each comes from", parsed, Subcommand::Config);

    // Added directly rather than through addSubcommand, because it works on no units and must not
    // require a PATH.
    CLI::App *completion = app.add_subcommand("completion", "Print the completion script for "
                                              "SHELL (the package installs bash's)");
    completion->callback([&parsed] { parsed.arguments.subcommand = Subcommand::Completion; });
    completion->add_option("SHELL", parsed.completionShell, "The shell")
        ->required()
        ->check(CLI::IsMember({"bash", "zsh", "fish", "powershell"}))
        ->type_name("bash|zsh|fish|powershell");

    // Answered in parseFor; defined here for --help and the completion.
    CLI::App *help = app.add_subcommand("help", "Print this help, or that of COMMAND");
    std::string commands;
    // With an empty filter CLI11 returns all the subcommands defined, not those parsed. The loop
    // has to come after the other definitions, or a subcommand added later would be absent from
    // the list shown for COMMAND.
    for (const CLI::App *command : app.get_subcommands({})) {
        if (command != help)
            commands += (commands.empty() ? "" : "|") + command->get_name();
    }
    help->add_option("COMMAND", parsed.helpTopic, "The command")->type_name(commands);
    return defined;
}

// The long and short names of `command`'s options, "--year" and "-j", help among them.
std::vector<std::string> optionNames(const CLI::App &command)
{
    // CLI11 keeps the names without their dashes; they are put back so that the names compare
    // directly with what was typed.
    std::vector<std::string> names;
    for (const CLI::Option *option : command.get_options()) {
        for (const std::string &name : option->get_lnames())
            names.push_back("--" + name);
        for (const std::string &name : option->get_snames())
            names.push_back("-" + name);
    }
    return names;
}

// The first argument from `first` on that looks like an option `command` does not have, as
// a usage error that names the nearest it has; nothing when every one is known.
std::optional<UsageError> unknownOption(const CLI::App &command, int first, int argc,
                                        char **argv)
{
    const std::vector<std::string> names = optionNames(command);
    for (int index = first; index < argc; ++index) {
        const std::string_view argument = argv[index];
        // Everything after "--" is a path, even when it starts with a dash.
        if (argument == "--")
            break;
        // A lone "-" is the path for standard input, not an option.
        if (!argument.starts_with('-') || argument.size() < 2)
            continue;
        // A value attached with an equals sign is cut off, so "--yaer=2026" is looked up as
        // "--yaer" and can be matched with "--year".
        const std::string name(argument.substr(0, argument.find('=')));
        // A single dash with more than one character after it may be a short option with its value
        // or several flags in one, so it is not judged here.
        const bool clustered = !name.starts_with("--") && name.size() > 2;  // -j8
        if (clustered || std::find(names.begin(), names.end(), name) != names.end())
            continue;
        std::string message = "unknown option \"" + name + "\"";
        if (const auto nearest = nearestName(name, names))
            message += "; did you mean \"" + *nearest + "\"?";
        // The usage is left empty for parseArguments to fill in.
        return UsageError{message, {}};
    }
    return std::nullopt;
}

// Gives the arguments of a command to run, or no value when the request has been answered on
// standard output. The app must be the one whose options are bound to this same Parsed object.
std::optional<Arguments> parseFor(CLI::App &app, Parsed &parsed, int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    std::vector<std::string> names;
    for (const CLI::App *each : app.get_subcommands({}))
        names.push_back(each->get_name());
    const bool named = std::find(names.begin(), names.end(), command) != names.end();
    // An unknown first word is caught before CLI11 sees it, so that the message can suggest a
    // subcommand. Words with a leading dash are left to CLI11, since --help and --version stand
    // there.
    if (!command.empty() && !command.starts_with('-') && !named) {
        std::string message = "unknown subcommand \"" + command + "\"";
        if (const auto nearest = nearestName(command, names))
            message += "; did you mean \"" + *nearest + "\"?";
        throw UsageError{message, {}};
    }
    // Answered before CLI11 parses: once a subcommand is parsed, its help is all CLI11 gives.
    if (command == "help" && argc <= 3) {
        // "help" alone prints the help of the whole program, and "help set" that of set. With more
        // words the request goes on to CLI11.
        const std::string topic = argc == 3 ? argv[2] : "";
        const bool known = std::find(names.begin(), names.end(), topic) != names.end();
        if (!topic.empty() && !known) {
            std::string message = "help: unknown subcommand \"" + topic + "\"";
            if (const auto nearest = nearestName(topic, names))
                message += "; did you mean \"" + *nearest + "\"?";
            // This error brings its own usage, so parseArguments leaves it as it is.
            throw UsageError{message, usageOf("help")};
        }
        std::cout << (topic.empty() ? app.help()
                                    : app.get_subcommand(topic)->help("quillmark-cli"));
        return std::nullopt;
    }
    try {
        // Fills the Parsed object through the bound references and runs the callback of the
        // subcommand given. The handlers for help and version must stay ahead of the one for
        // ParseError, which is their base class and would turn both requests into usage errors.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        // Without a filter this lists only the subcommands parsed so far, so "set --help" prints
        // the help of set and "--help" that of the program.
        std::cout << (app.get_subcommands().empty()
                          ? app.help()
                          : app.get_subcommands().front()->help("quillmark-cli"));
        return std::nullopt;
    } catch (const CLI::CallForVersion &version) {
        std::cout << version.what() << "\n";
        return std::nullopt;
    } catch (const CLI::ParseError &error) {
        // A mistyped option is answered with the one meant, where CLI11 would only say that an
        // argument was not expected or that a subcommand is missing.
        const CLI::App &parser = named ? *app.get_subcommand(command) : app;
        // After a known subcommand the search starts behind its name and uses its own options;
        // otherwise it starts at the first argument with the options of the program. When every
        // option is known, the message from CLI11 is used.
        if (auto unknown = unknownOption(parser, named ? 2 : 1, argc, argv))
            throw *unknown;
        std::string message = error.what();
        if (message.empty())
            message = "a subcommand is required";
        throw UsageError{message, {}};
    }
    // Answered here because the scripts are made from the app itself. The shell was checked during
    // parsing, so bash is the one left for the last branch.
    if (parsed.arguments.subcommand == Subcommand::Completion) {
        const std::string &shell = parsed.completionShell;
        std::cout << (shell == "zsh"    ? zshCompletion(app)
                      : shell == "fish" ? fishCompletion(app)
                      : shell == "powershell" ? powershellCompletion(app)
                                              : completionScript(app));
        return std::nullopt;
    }
    checkAfterParsing(parsed);
    return parsed.arguments;
}

}  // namespace

// The entry point for the command line. A value means there is a command to run, no value means
// the answer is already printed, and a mistake leaves as a UsageError with its usage filled in.
std::optional<Arguments> parseArguments(int argc, char **argv)
{
    // Declared before the parser so that it is destroyed after it, as the options and callbacks
    // hold references to it.
    Parsed parsed;
    const std::unique_ptr<CLI::App> defined = defineCommandLine(parsed);
    try {
        return parseFor(*defined, parsed, argc, argv);
    } catch (UsageError &error) {
        // The error is caught by reference, so the usage added here is part of the object the bare
        // throw passes on. A copy would lose it.
        if (error.usage.empty())
            error.usage = usageOf(argc > 1 ? argv[1] : "");
        throw;
    }
}

}  // namespace cli
