#include "arguments.h"
#include "block_format.h"
#include "commands.h"
#include "date_settings.h"
#include "editing_state.h"
#include "git_changes.h"
#include "parallel_run.h"
#include "summary.h"
#include "unit_discovery.h"
#include "year_field.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

using namespace cli;

std::function<UnitOutcome(const std::string &)> workFor(const Arguments &arguments,
                                                        const std::optional<DateSettings> &dates)
{
    const int thisYear = std::stoi(quill::currentYearText());
    switch (arguments.subcommand) {
    case Subcommand::Show:
        return [&arguments](const std::string &path) { return showUnit(path, arguments); };
    case Subcommand::Check:
        return [&arguments](const std::string &path) { return checkUnit(path, arguments); };
    case Subcommand::Entry:
        return [&arguments, &dates](const std::string &path) {
            return addEntry(path, arguments, *dates);
        };
    case Subcommand::Set:
        return [&arguments, thisYear](const std::string &path) {
            return setFields(path, arguments, thisYear);
        };
    case Subcommand::Adopt:
        return [&arguments](const std::string &path) { return adoptUnitFile(path, arguments); };
    }
    return {};
}

void write(std::FILE *stream, const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

bool failed(Outcome kind)
{
    return kind == Outcome::Findings || kind == Outcome::Incomplete || kind == Outcome::Refused
           || kind == Outcome::Failed;
}

// A unit that is written spends most of its time waiting for the disk to confirm the flush
// of its new bytes: four units a core keep every core busy meanwhile. Reading is all CPU work.
unsigned defaultJobs(const Arguments &arguments)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const bool writes = !arguments.dryRun && (arguments.subcommand == Subcommand::Entry
                                              || arguments.subcommand == Subcommand::Set
                                              || arguments.subcommand == Subcommand::Adopt);
    return writes ? 4 * cores : cores;
}

int run(const Arguments &arguments)
{
    std::vector<FoundUnit> units = findUnits(arguments.paths, arguments.extraExtensions,
                                             arguments.followLinks);
    if (arguments.changedSince)
        units = keepChangedSince(std::move(units), *arguments.changedSince);

    std::optional<DateSettings> dates;
    if (arguments.subcommand == Subcommand::Entry) {
        const auto date = arguments.date ? *parseDate(*arguments.date) : quill::localToday();
        dates.emplace(date, arguments.dateFormat);
    }
    const auto work = workFor(arguments, dates);
    std::vector<std::string> paths;
    for (const FoundUnit &unit : units)
        paths.push_back(unit.path);

    const unsigned jobs = arguments.jobs > 0 ? arguments.jobs : defaultJobs(arguments);
    const bool json = arguments.json;
    nlohmann::json document = nlohmann::json::array();
    Tally tally;
    runInParallel(
        paths, jobs,
        [&](std::size_t index) {
            const FoundUnit &unit = units[index];
            if (unit.error.empty())
                return work(unit.path);
            UnitOutcome outcome;
            outcome.kind = Outcome::Failed;
            outcome.err = unit.path + ": " + unit.error + "\n";
            outcome.json = {{"path", unit.path}, {"error", unit.error}};
            return outcome;
        },
        [&](std::size_t, UnitOutcome &outcome) {
            tally.add(outcome.kind);
            if (json) {
                document.push_back(std::move(outcome.json));
            } else {
                write(stdout, outcome.out);
            }
            if (!outcome.err.empty()) {
                std::fflush(stdout);
                write(stderr, outcome.err);
            }
        });

    if (json) {
        write(stdout, document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
        write(stdout, "\n");
    }
    std::fflush(stdout);
    write(stderr, summaryLine(tally, arguments.subcommand, arguments.dryRun) + "\n");

    bool anyFailed = false;
    for (std::size_t i = 0; i < tally.counts.size(); ++i)
        anyFailed = anyFailed || (tally.counts[i] > 0 && failed(Outcome(i)));
    return anyFailed ? 1 : 0;
}

}  // namespace

#ifdef _WIN32
// The arguments as UTF-8, as on Linux: the narrow ones Windows gives are in the ANSI code page.
std::vector<std::string> utf8Arguments()
{
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        const int length = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr,
                                               nullptr);
        std::string argument(std::size_t(std::max(length - 1, 0)), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), length, nullptr, nullptr);
        arguments.push_back(std::move(argument));
    }
    LocalFree(wide);
    return arguments;
}
#endif

int main(int argc, char **argv)
{
#ifdef _WIN32
    // UTF-8 to the console, and the bytes as written: a unit's CR LF and the "\n" of the
    // program's own lines stay what they are on Linux.
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> utf8 = utf8Arguments();
    std::vector<char *> utf8Pointers;
    for (std::string &argument : utf8)
        utf8Pointers.push_back(argument.data());
    utf8Pointers.push_back(nullptr);
    argc = int(utf8.size());
    argv = utf8Pointers.data();
#else
    // A file size limit then makes the write fail with the core's "Stream write error" instead
    // of killing the run halfway through the units.
    std::signal(SIGXFSZ, SIG_IGN);
#endif

    std::optional<Arguments> arguments;
    try {
        arguments = parseArguments(argc, argv);
    } catch (const UsageError &error) {
        std::cerr << "quillmark-cli: " << error.message << "\n" << usageText;
        return 2;
    }
    if (!arguments)
        return 0;
    try {
        return run(*arguments);
    } catch (const GitError &error) {
        std::cerr << "quillmark-cli: " << error.message << "\n";
        return 2;
    }
}
