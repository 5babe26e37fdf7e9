#include "arguments.h"
#include "block_format.h"
#include "commands.h"
#include "date_settings.h"
#include "editing_state.h"
#include "entry_date_pattern.h"
#include "git_changes.h"
#include "interruption.h"
#include "parallel_run.h"
#include "sarif_report.h"
#include "platform.h"
#include "quill_error.h"
#include "settings_lint.h"
#include "shown_text.h"
#include "stdin_unit.h"
#include "summary.h"
#include "team_settings.h"
#include "temp_file.h"
#include "unit_codec.h"
#include "unit_discovery.h"
#include "utf8_text.h"
#include "year_field.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace cli;

struct MissingPath {
    std::string path;
};

struct SettingsError {
    std::string message;
};

// The arguments for the units under one settings file: what the command line leaves open, the
// file gives. Only the fields a subcommand takes as a default come from it: `set` changes what
// it is told and nothing else.
Arguments withSettings(const Arguments &arguments, const quill::SettingsFile *settings)
{
    Arguments effective = arguments;
    effective.paths.clear();
    if (!settings)
        return effective;
    const bool fieldsAsDefaults = arguments.subcommand == Subcommand::Check
                                  || arguments.subcommand == Subcommand::Adopt;
    if (fieldsAsDefaults && !effective.company && settings->company)
        effective.company = settings->company;
    if (arguments.subcommand == Subcommand::Adopt && !effective.project && settings->project)
        effective.project = settings->project;
    if (!effective.dateFormat && settings->dateFormat)
        effective.dateFormat = settings->dateFormat;
    if (!effective.encoding && settings->encoding) {
        if (!unit_text::isKnownCodePage(*settings->encoding))
            throw SettingsError{settings->path.string() + ": encoding: "
                                + unit_text::unknownCodePageText(*settings->encoding)};
        effective.encoding = settings->encoding;
    }
    // A unit that gets the default block from entry or set is the team's new unit.
    if (arguments.subcommand == Subcommand::Entry || arguments.subcommand == Subcommand::Set) {
        effective.newBlockProject = settings->project;
        effective.newBlockCompany = settings->company;
    }
    return effective;
}

void write(std::FILE *stream, const std::string &text);

// A key or section the program does not know is read as nothing: said once for each file, with
// its line, since a typo would otherwise leave a setting unset without a word.
void warnAboutSettingsFile(const quill::SettingsFile &file)
{
    std::ifstream stream(file.path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(stream), {}};
    for (const std::string &warning : settingsWarnings(file.path, text))
        write(stderr, "quillmark-cli: " + warning + "\n");
}

// Each settings file's arguments and entry dates, made once on the main thread (the date
// format is Qt's, and the units run on many threads).
struct PerSettings {
    Arguments arguments;
    std::optional<DateSettings> dates;
};

UnitOutcome work(const std::string &path, const PerSettings &per, int thisYear,
                 quill::SaveBatch *batch)
{
    const Arguments &arguments = per.arguments;
    switch (arguments.subcommand) {
    case Subcommand::Show:
        return showUnit(path, arguments);
    case Subcommand::Check:
        return checkUnit(path, arguments);
    case Subcommand::Entry:
        return addEntry(path, arguments, *per.dates, batch);
    case Subcommand::Set:
        return setFields(path, arguments, thisYear, batch);
    case Subcommand::Adopt:
        return adoptUnitFile(path, arguments, batch);
    case Subcommand::Config:
    case Subcommand::Completion:
        break;
    }
    return {};
}

// Everything printed is UTF-8: the units' text is turned into it where it is printed, and any
// byte left over that is no UTF-8 (a file name in another encoding) shows as U+FFFD.
void write(std::FILE *stream, const std::string &text)
{
    if (!quill::isValidUtf8(text)) {
        const std::string valid = unit_text::utf8Of(unit_text::utf16Of(text));
        std::fwrite(valid.data(), 1, valid.size(), stream);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
}

bool failed(Outcome kind)
{
    return kind == Outcome::Findings || kind == Outcome::Incomplete || kind == Outcome::Refused
           || kind == Outcome::Failed;
}

bool writes(const Arguments &arguments)
{
    return !arguments.dryRun && (arguments.subcommand == Subcommand::Entry
                                 || arguments.subcommand == Subcommand::Set
                                 || arguments.subcommand == Subcommand::Adopt);
}

// The commands that write flush their saves in batches (save_batch.h), as many a batch as the
// files this process may hold open allow: a waiting save holds four, on every thread.
std::size_t savesPerBatch(const Arguments &arguments, unsigned jobs)
{
    if (!writes(arguments))
        return 0;
    constexpr std::size_t filesEachSave = 4;
    constexpr std::size_t filesKeptFree = 64;
    constexpr std::size_t mostSaves = 64;
    const std::size_t limit = quill::platform::openFileLimit();
    const std::size_t room = limit > filesKeptFree ? limit - filesKeptFree : 0;
    return std::clamp<std::size_t>(room / (filesEachSave * jobs), 1, mostSaves);
}

// A unit that is written spends most of its time waiting for the disk to confirm the flush
// of its new bytes: four units a core keep every core busy meanwhile. Reading is all CPU work.
unsigned defaultJobs(const Arguments &arguments)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return writes(arguments) ? 4 * cores : cores;
}

// A path that is not there is a typing error, not a finding about a unit: the run stops before
// it starts. A symbolic link that leads nowhere is there, and the core reports on it.
void refuseMissingPaths(const std::vector<std::string> &paths)
{
    for (const std::string &path : paths) {
        quill::FileStatus status {};
        if (!quill::platform::linkStatusOf(path, status)
            && quill::platform::lastError().kind == quill::platform::ErrorKind::notFound)
            throw MissingPath{path};
    }
}

std::string noUnitsMessage(const Arguments &arguments, quill::TeamSettings &settings)
{
    if (arguments.changedSince)
        return "no units changed since " + *arguments.changedSince;
    std::string extensions;
    for (const std::string &extension :
         extensionsFor(settings.forFolder(arguments.paths.front()), arguments.extraExtensions))
        extensions += (extensions.empty() ? "*" : ", *") + extension;
    return "no units found (" + extensions + "; --ext adds extensions, --no-ignore searches "
           "what git ignores)";
}

// A run that was killed (kill -9, a crash, the power) left the new files of its waiting saves
// beside their units. A run that writes removes them from every folder it works in before its
// first save, including the folders where it will save nothing, and says so: otherwise they
// would wait there for `git add -A`.
void sweepLeftovers(const std::vector<FoundUnit> &units, bool quiet)
{
    std::set<std::string> folders;
    for (const FoundUnit &unit : units)
        folders.insert(quill::platform::folderAndName(unit.path).first);
    std::size_t removed = 0;
    for (const std::string &folder : folders)
        removed += std::size_t(quill::sweepStaleTempFilesIn(folder));
    if (removed > 0 && !quiet) {
        write(stderr, "quillmark-cli: removed " + withThousands(removed)
                          + (removed == 1 ? " temporary file" : " temporary files")
                          + " left by a run that was stopped\n");
    }
}

std::string interruptedLine(const Tally &tally, const Arguments &arguments,
                            std::size_t notStarted)
{
    const std::size_t done = writes(arguments) ? tally[Outcome::Changed] : tally.units;
    return "interrupted: " + withThousands(done) + (done == 1 ? " unit " : " units ")
           + (writes(arguments) ? "saved" : "done") + ", " + withThousands(notStarted)
           + " not started";
}

int runConfig(const Arguments &arguments)
{
    quill::TeamSettings settings;
    std::set<const quill::SettingsFile *> warnedAbout;
    for (const std::string &path : arguments.paths) {
        const std::string description = describeSettings(path, arguments, settings);
        std::error_code error;
        const quill::SettingsFile *file = std::filesystem::is_directory(path, error)
                                              ? settings.forFolder(path)
                                              : settings.forUnit(path);
        if (file && warnedAbout.insert(file).second)
            warnAboutSettingsFile(*file);
        write(stdout, description);
    }
    return 0;
}

int run(const Arguments &arguments)
{
    if (!arguments.stdinFilename)
        refuseMissingPaths(arguments.paths);
    if (arguments.subcommand == Subcommand::Config)
        return runConfig(arguments);

    quill::TeamSettings settings;
    DiscoveryOptions discovery;
    discovery.extraExtensions = arguments.extraExtensions;
    discovery.excludes = arguments.excludes;
    discovery.followLinks = arguments.followLinks;
    // What git reports changed is tracked, or untracked and not ignored: with --changed-since
    // the listing of every file git keeps, which cost more than the rest of such a run, would
    // take nothing out.
    discovery.gitIgnore = !arguments.noIgnore && !arguments.changedSince;
    std::string gitProblem;
    discovery.gitProblem = &gitProblem;
    // Git says what changed: the search goes only where that is, not through the whole tree.
    std::optional<ChangedFolders> changedFolders;
    if (arguments.changedSince && !arguments.followLinks && !arguments.stdinFilename)
        changedFolders = changedFoldersFor(arguments.paths, *arguments.changedSince);
    discovery.changedFolders = changedFolders ? &*changedFolders : nullptr;
    std::optional<StdinUnit> stdinUnit;
    std::vector<FoundUnit> units;
    if (arguments.stdinFilename) {
        stdinUnit.emplace(*arguments.stdinFilename);
        units.push_back({stdinUnit->path(), {}, settings.forUnit(stdinUnit->name()), false});
    } else {
        units = findUnits(arguments.paths, discovery, settings);
    }
    for (const quill::Message &warning : settings.warnings())
        write(stderr, "quillmark-cli: warning: " + shownText(quill::englishText(warning)) + "\n");
    // Said once, since the run then takes in units a CI job with git would leave out.
    if (!gitProblem.empty()) {
        write(stderr, "quillmark-cli: git's ignore rules are not applied, so the units git "
                      "would ignore are searched too: " + shownText(gitProblem) + "\n");
    }
    if (arguments.changedSince)
        units = keepChangedSince(std::move(units), *arguments.changedSince,
                                 changedFolders ? &*changedFolders : nullptr);
    if (units.empty()) {
        if (!arguments.quiet)
            write(stderr, "quillmark-cli: " + noUnitsMessage(arguments, settings) + "\n");
        return 0;
    }

    const auto date = arguments.date ? *parseDate(*arguments.date) : quill::localToday();
    std::map<const quill::SettingsFile *, PerSettings> perSettings;
    for (const FoundUnit &unit : units) {
        auto [at, added] = perSettings.try_emplace(unit.settings);
        if (!added)
            continue;
        if (unit.settings)
            warnAboutSettingsFile(*unit.settings);
        at->second.arguments = withSettings(arguments, unit.settings);
        if (arguments.subcommand != Subcommand::Entry)
            continue;
        std::optional<std::string> &pattern = at->second.arguments.dateFormat;
        if (pattern && showsTwoDigitYear(*pattern)) {
            // Only the settings file's can be: the command line's is refused as it is read.
            const std::string widened = withFourDigitYear(*pattern);
            write(stderr, "quillmark-cli: " + shownText(unit.settings->path.string())
                              + ": date_format = " + shownText(*pattern) + " writes a two-digit "
                              "year: entries get " + shownText(widened) + "\n");
            pattern = widened;
        }
        at->second.dates.emplace(date, pattern.value_or(isoDatePattern));
    }
    const int thisYear = std::stoi(quill::currentYearText());
    std::vector<std::string> paths;
    for (const FoundUnit &unit : units)
        paths.push_back(unit.path);

    if (writes(arguments))
        sweepLeftovers(units, arguments.quiet);

    const unsigned jobs = arguments.jobs > 0 ? arguments.jobs : defaultJobs(arguments);
    // JSON and SARIF are one document for the whole run, made at its end.
    const bool json = arguments.json() || arguments.format == OutputFormat::Sarif;
    nlohmann::json document = nlohmann::json::array();
    Tally tally;
    const std::size_t notStarted = runInParallel(
        paths, jobs, savesPerBatch(arguments, jobs), !arguments.quiet,
        [&](std::size_t index, quill::SaveBatch *batch) {
            const FoundUnit &unit = units[index];
            if (unit.error.empty())
                return work(unit.path, perSettings.at(unit.settings), thisYear, batch);
            UnitOutcome outcome;
            outcome.kind = Outcome::Failed;
            outcome.err = lineAbout(unit.path, unit.error);
            outcome.json = {{"path", unit.path}, {"error", unit.error}};
            return outcome;
        },
        [&](std::size_t, UnitOutcome &outcome) {
            tally.add(outcome.kind);
            if (stdinUnit) {
                for (std::string *text : {&outcome.out, &outcome.err, &outcome.note})
                    *text = stdinUnit->named(*text);
                if (outcome.json.is_object() && outcome.json.contains("path"))
                    outcome.json["path"] = stdinUnit->name();
            }
            if (json) {
                document.push_back(std::move(outcome.json));
            } else {
                write(stdout, outcome.out);
            }
            if (arguments.verbose)
                outcome.err += outcome.note;
            if (!outcome.err.empty()) {
                std::fflush(stdout);
                write(stderr, outcome.err);
            }
        });

    // An editor formats its buffer with what comes back: the unit as saved, or as it was when
    // the save was refused.
    if (stdinUnit && writes(arguments))
        write(stdout, stdinUnit->bytes());
    if (json) {
        if (arguments.format == OutputFormat::Sarif)
            document = sarifLog(document);
        write(stdout, document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
        write(stdout, "\n");
    }
    std::fflush(stdout);
    if (!arguments.quiet)
        write(stderr, summaryLine(tally, arguments.subcommand, arguments.dryRun) + "\n");
    if (interruptionRequested()) {
        write(stderr, interruptedLine(tally, arguments, notStarted) + "\n");
        return interruptedExitStatus;
    }

    bool anyFailed = arguments.exitCode && tally[Outcome::Changed] > 0;
    for (std::size_t i = 0; i < tally.counts.size(); ++i)
        anyFailed = anyFailed || (tally.counts[i] > 0 && failed(Outcome(i)));
    return anyFailed ? 1 : 0;
}

}  // namespace

int main(int argc, char **argv)
{
    quill::platform::writeStandardStreamsAsBytes();
    std::vector<std::string> utf8 = quill::platform::programArguments(argc, argv);
    std::vector<char *> utf8Pointers;
    for (std::string &argument : utf8)
        utf8Pointers.push_back(argument.data());
    utf8Pointers.push_back(nullptr);
    argc = int(utf8.size());
    argv = utf8Pointers.data();
#ifndef _WIN32
    // A file size limit then makes the write fail with the core's "Stream write error" instead
    // of killing the run halfway through the units.
    std::signal(SIGXFSZ, SIG_IGN);
#endif

    std::optional<Arguments> arguments;
    try {
        arguments = parseArguments(argc, argv);
    } catch (const UsageError &error) {
        std::cerr << "quillmark-cli: " << shownText(error.message) << "\n" << error.usage;
        return 2;
    }
    if (!arguments)
        return 0;
    stopOnInterruptions();
    try {
        return run(*arguments);
    } catch (const GitError &error) {
        std::cerr << "quillmark-cli: " << shownText(error.message) << "\n";
        return 2;
    } catch (const SettingsError &error) {
        std::cerr << "quillmark-cli: " << error.message << "\n";
        return 2;
    } catch (const MissingPath &missing) {
        std::cerr << "quillmark-cli: " << shownText(missing.path)
                  << ": no such file or folder\n";
        return 2;
    } catch (const quill::QuillError &error) {
        // A team's settings file that cannot stand, named with its key.
        std::cerr << "quillmark-cli: " << shownText(error.what()) << "\n";
        return 2;
    } catch (const std::exception &error) {
        std::cerr << "quillmark-cli: " << shownText(error.what()) << "\n";
        return 1;
    }
}
