#include "arguments.h"

#include "block_format.h"
#include "changelog_entry.h"
#include "quill_error.h"
#include "year_field.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <string_view>

namespace cli {

const char *const usageText =
    "usage: quillmark-cli show   [--json] PATH...\n"
    "       quillmark-cli check  [--year YYYY] [--company TEXT] [--json] PATH...\n"
    "       quillmark-cli entry  --comment TEXT [--date YYYY-MM-DD] [--date-format PATTERN]\n"
    "                            [--dry-run] PATH...\n"
    "       quillmark-cli set    [--project TEXT] [--year TEXT] [--company TEXT] [--extend-year]\n"
    "                            [--dry-run] PATH...\n"
    "       quillmark-cli adopt  [--project TEXT] [--year TEXT] [--company TEXT] [--dry-run]\n"
    "                            PATH...\n"
    "options for every subcommand: [--ext EXT,...] [--follow] [--changed-since REF] [-j N]\n";

namespace {

void addCommonOptions(CLI::App &command, Arguments &arguments)
{
    command.add_option("PATH", arguments.paths, "A unit, or a folder searched for units")
        ->required();
    // One value an occurrence: a list option would take the paths after it as extensions.
    command.add_option("--ext", arguments.extraExtensions,
                       "Further unit extensions besides pas, such as pp,lpr")
        ->delimiter(',')
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command.add_flag("-L,--follow", arguments.followLinks,
                     "Follow symbolic links inside the folders searched (links named as PATH "
                     "are always followed)");
    command.add_option("--changed-since", arguments.changedSince,
                       "Only units git reports changed since REF (committed, staged or not)");
    command.add_option("-j,--jobs", arguments.jobs, "Units processed at once (default: the cores; four a core when writing)")
        ->check(CLI::PositiveNumber);
}

CLI::App *addSubcommand(CLI::App &app, const char *name, const char *description,
                        Arguments &arguments, Subcommand subcommand)
{
    CLI::App *command = app.add_subcommand(name, description);
    command->callback([&arguments, subcommand] { arguments.subcommand = subcommand; });
    addCommonOptions(*command, arguments);
    return command;
}

void addFieldOptions(CLI::App &command, Arguments &arguments)
{
    command.add_option("--project", arguments.project, "The project name (line 3)");
    command.add_option("--year", arguments.year, "The year or range of years (line 5)");
    command.add_option("--company", arguments.company, "The company (line 5)");
}

void checkAfterParsing(const Arguments &arguments)
{
    if (arguments.subcommand == Subcommand::Check && arguments.year
        && !parseYear(*arguments.year)) {
        throw UsageError{"--year: \"" + *arguments.year + "\" is not a year (YYYY)"};
    }
    if (arguments.subcommand == Subcommand::Set) {
        if (!arguments.project && !arguments.year && !arguments.company
            && !arguments.extendYear) {
            throw UsageError{"set: nothing to set: give --project, --year, --company or "
                             "--extend-year"};
        }
        if (arguments.extendYear && arguments.year && !parseYear(*arguments.year)) {
            throw UsageError{"--year: with --extend-year, \"" + *arguments.year
                             + "\" must be the year to extend to (YYYY)"};
        }
    }
    if (arguments.subcommand == Subcommand::Entry) {
        // Refused once here rather than once for every unit; the date text, which may differ
        // from unit to unit, is looked at again with each.
        try {
            quill::refuseEntryEndingTheChangeLog({}, quill::asOneLine(arguments.comment));
        } catch (const quill::Refusal &refusal) {
            throw UsageError{"--comment: " + std::string(refusal.what())};
        }
    }
    if (arguments.date && !parseDate(*arguments.date))
        throw UsageError{"--date: \"" + *arguments.date + "\" is not a date (YYYY-MM-DD)"};
    if (arguments.changedSince && arguments.changedSince->starts_with('-'))
        throw UsageError{"--changed-since: \"" + *arguments.changedSince + "\" is not a ref"};
}

}  // namespace

std::optional<Arguments> parseArguments(int argc, char **argv)
{
    Arguments arguments;
    CLI::App app("Keeps the Copyright/ID block at the top of Pascal units in order.",
                 "quillmark-cli");
    app.require_subcommand(1);

    CLI::App *show = addSubcommand(app, "show", "Print each unit's project, year, company and "
                                   "change log", arguments, Subcommand::Show);
    show->add_flag("--json", arguments.json, "One JSON document for all units");

    CLI::App *check = addSubcommand(app, "check", "Report what keeps a unit from being in "
                                    "order, one path:line: line each", arguments,
                                    Subcommand::Check);
    check->add_option("--year", arguments.year, "Report year fields that do not cover YYYY");
    check->add_option("--company", arguments.company, "Report units of another company");
    check->add_flag("--json", arguments.json, "One JSON document for all units");

    CLI::App *entry = addSubcommand(app, "entry", "Add a change-log entry and save, as Add "
                                    "Comment and Save Unit do", arguments, Subcommand::Entry);
    entry->add_option("--comment", arguments.comment, "The entry's text")->required();
    entry->add_option("--date", arguments.date, "The entry's date (default: today)");
    entry->add_option("--date-format", arguments.dateFormat,
                      "A short-date pattern (d, m, y; default: the locale's)");
    entry->add_flag("--dry-run", arguments.dryRun, "Write nothing; print a unified diff");

    CLI::App *set = addSubcommand(app, "set", "Change the project, year or company and save",
                                  arguments, Subcommand::Set);
    addFieldOptions(*set, arguments);
    set->add_flag("--extend-year", arguments.extendYear,
                  "Extend the year to a range up to this year (or --year)");
    set->add_flag("--dry-run", arguments.dryRun, "Write nothing; print a unified diff");

    CLI::App *adopt = addSubcommand(app, "adopt", "Put the default block in front of units "
                                    "whose head is not the tool's own", arguments,
                                    Subcommand::Adopt);
    addFieldOptions(*adopt, arguments);
    adopt->add_flag("--dry-run", arguments.dryRun, "Write nothing; print a unified diff");

    if (argc > 1 && !std::string_view(argv[1]).starts_with('-')) {
        const std::string_view name = argv[1];
        const bool known = std::ranges::any_of(app.get_subcommands({}),
                                               [name](const CLI::App *command) {
                                                   return command->get_name() == name;
                                               });
        if (!known)
            throw UsageError{"unknown subcommand \"" + std::string(name) + "\""};
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        std::cout << (app.get_subcommands().empty() ? app.help()
                                                    : app.get_subcommands().front()->help());
        return std::nullopt;
    } catch (const CLI::ParseError &error) {
        std::string message = error.what();
        if (message.empty())
            message = "a subcommand is required";
        throw UsageError{message};
    }
    checkAfterParsing(arguments);
    return arguments;
}

}  // namespace cli
