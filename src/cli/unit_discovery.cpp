#include "unit_discovery.h"

#include "exclude_globs.h"
#include "git_changes.h"
#include "git_tree.h"
#include "platform.h"
#include "system_path.h"
#include "team_settings.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace cli {

namespace {

std::string lowerCase(std::string text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// std::filesystem takes and gives narrow strings in the ANSI code page on Windows; the
// program's paths are UTF-8 on every system.
// Units in the same order on every system: a folder's separator sorts as "/" does.
std::string sortKey(const std::string &path)
{
    return quill::platform::withForwardSlashes(path);
}

// A file's identity: the device and inode its names lead to, links followed.
using FileId = std::pair<std::uint64_t, std::uint64_t>;

bool fileIdOf(const std::string &path, FileId &id)
{
    quill::FileStatus status {};
    if (!quill::platform::statPath(path, status))
        return false;
    id = {status.identity.device, status.identity.inode};
    return true;
}

fs::path absoluteOf(const fs::path &path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

class Search {
public:
    Search(const DiscoveryOptions &options, quill::TeamSettings &settings)
        : options_(options), settings_(settings)
    {
        const fs::path here = absoluteOf(".");
        for (const std::string &pattern : options.excludes)
            commandLineGlobs_.push_back({pattern, here});
    }

    void folder(const fs::path &folder)
    {
        // A folder reached again (a link to a folder above it, or named twice) would be
        // searched for ever or give its units twice.
        FileId id;
        if (fileIdOf(quill::utf8OfPath(folder), id) && !foldersSearched_.insert(id).second)
            return;
        std::error_code error;
        fs::directory_iterator entries(folder, error);
        if (error) {
            units_.push_back({quill::utf8OfPath(folder), "Cannot search the folder: " + error.message()});
            return;
        }
        const Rules &rules = rulesFor(folder);
        const fs::path absolute = absoluteOf(folder);
        // With --changed-since a file git did not report is no unit to look at.
        std::optional<fs::path> resolved;
        if (options_.changedFolders) {
            const fs::path canonical = fs::weakly_canonical(folder, error);
            if (!error)
                resolved = canonical;
            error.clear();
        }
        for (; entries != fs::directory_iterator(); entries.increment(error))
            entry(*entries, rules, absolute, resolved);
        if (error)
            units_.push_back({quill::utf8OfPath(folder), "Cannot search the folder: " + error.message()});
    }

    void named(const std::string &path)
    {
        const Rules &rules = rulesFor(fs::path(path).has_parent_path()
                                          ? fs::path(path).parent_path()
                                          : fs::path("."));
        if (!isExcluded(absoluteOf(path), rules.globs))
            units_.push_back({path, {}, rules.settings, false});
    }

    std::vector<FoundUnit> sorted()
    {
        std::sort(units_.begin(), units_.end(), [](const FoundUnit &a, const FoundUnit &b) {
            return std::pair(sortKey(a.path), a.error) < std::pair(sortKey(b.path), b.error);
        });
        std::set<FileId> files;
        std::vector<FoundUnit> once;
        for (FoundUnit &unit : units_) {
            FileId id;
            // A unit that cannot be looked at is the core's to report on, under its own name.
            if (unit.error.empty() && fileIdOf(unit.path, id) && !files.insert(id).second)
                continue;
            if (!once.empty() && once.back().path == unit.path && once.back().error.empty()
                && unit.error.empty())
                continue;
            once.push_back(std::move(unit));
        }
        return once;
    }

private:
    // What decides which files of a folder are units: worked out once for each settings file.
    struct Rules {
        const quill::SettingsFile *settings = nullptr;
        std::set<std::string> extensions;
        std::vector<ExcludeGlob> globs;
    };

    const Rules &rulesFor(const fs::path &folder)
    {
        const quill::SettingsFile *settings = settings_.forFolder(folder);
        auto [at, added] = rules_.try_emplace(settings);
        if (added) {
            Rules &rules = at->second;
            rules.settings = settings;
            for (std::string &extension : extensionsFor(settings, options_.extraExtensions))
                rules.extensions.insert(std::move(extension));
            rules.globs = commandLineGlobs_;
            if (settings) {
                for (const std::string &pattern : settings->exclude)
                    rules.globs.push_back({pattern, settings->folder});
            }
        }
        return at->second;
    }

    void entry(const fs::directory_entry &entry, const Rules &rules, const fs::path &absolute,
               const std::optional<fs::path> &resolved)
    {
        // The type the folder's listing gave, where the file system gives one: a file is not
        // looked at one by one to tell a folder from a unit.
        std::error_code typeError;
        const bool linked = entry.is_symlink(typeError);
        if (linked && !options_.followLinks)
            return;
        const fs::path name = entry.path().filename();
        if (entry.is_directory(typeError)) {
            if (!quill::utf8OfPath(name).starts_with('.') && !isExcluded(absolute / name, rules.globs)
                && entersForChanges(entry.path(), linked ? std::nullopt : resolved, name))
                folder(entry.path());
        } else if (entry.is_regular_file(typeError)
                   && rules.extensions.contains(lowerCase(quill::utf8OfPath(name.extension())))
                   && (!resolved || options_.changedFolders->mayCount(*resolved / name))
                   && !isExcluded(absolute / name, rules.globs)) {
            units_.push_back({quill::utf8OfPath(entry.path()), {}, rules.settings, true});
        }
    }

    // `parent` is the resolved path of the folder holding `folder`, when `folder` is no link.
    bool entersForChanges(const fs::path &folder, const std::optional<fs::path> &parent,
                          const fs::path &name) const
    {
        if (!options_.changedFolders)
            return true;
        if (parent)
            return options_.changedFolders->enters(*parent / name);
        std::error_code error;
        const fs::path resolved = fs::weakly_canonical(folder, error);
        return error || options_.changedFolders->enters(resolved);
    }

    const DiscoveryOptions &options_;
    quill::TeamSettings &settings_;
    std::vector<ExcludeGlob> commandLineGlobs_;
    std::map<const quill::SettingsFile *, Rules> rules_;
    std::set<FileId> foldersSearched_;
    std::vector<FoundUnit> units_;
};

// Drops the units found by a search that git ignores: in each work tree, a unit stays when
// git lists it as tracked or as untracked and not ignored. Units in no work tree all stay;
// so do all units when git cannot be run.
std::vector<FoundUnit> withoutGitIgnored(const std::vector<FoundUnit> &units,
                                         std::string *problem)
{
    try {
        WorkTrees workTrees;
        std::map<fs::path, std::set<std::string>> listed;
        std::vector<FoundUnit> kept;
        for (const FoundUnit &unit : units) {
            if (!unit.searched || !unit.error.empty()) {
                kept.push_back(unit);
                continue;
            }
            const fs::path path = gitComparablePath(unit.path);
            const std::optional<fs::path> top = workTrees.topOf(path.parent_path());
            if (!top) {
                kept.push_back(unit);
                continue;
            }
            auto [files, added] = listed.try_emplace(*top);
            if (added) {
                const GitResult result = runGit({"-C", top->string(), "ls-files", "-z",
                                                 "--cached", "--others", "--exclude-standard"});
                if (result.status != 0)
                    throw GitError{result.err};
                addGitNames(files->second, *top, result.out);
            }
            if (files->second.contains(path.string()))
                kept.push_back(unit);
        }
        return kept;
    } catch (const GitError &error) {
        // No git to ask, or it cannot list a work tree: nothing is known to be ignored.
        if (problem)
            *problem = error.message;
        return units;
    }
}

}  // namespace

std::vector<std::string> extensionsFor(const quill::SettingsFile *settings,
                                       const std::vector<std::string> &extraExtensions)
{
    std::vector<std::string> named(std::begin(defaultExtensions), std::end(defaultExtensions));
    if (settings && settings->extensions)
        named = *settings->extensions;
    named.insert(named.end(), extraExtensions.begin(), extraExtensions.end());
    std::vector<std::string> extensions;
    for (std::string extension : named) {
        if (extension.empty())
            continue;
        if (!extension.starts_with('.'))
            extension.insert(0, 1, '.');
        extension = lowerCase(extension);
        if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
            extensions.push_back(extension);
    }
    return extensions;
}

std::vector<FoundUnit> findUnits(const std::vector<std::string> &paths,
                                 const DiscoveryOptions &options, quill::TeamSettings &settings)
{
    Search search(options, settings);
    for (const std::string &path : paths) {
        std::error_code error;
        // A named file, even one that does not exist, is the core's to read and report on.
        if (fs::is_directory(quill::pathOfUtf8(path), error))
            search.folder(quill::pathOfUtf8(path));
        else
            search.named(path);
    }
    std::vector<FoundUnit> units = search.sorted();
    return options.gitIgnore ? withoutGitIgnored(units, options.gitProblem) : units;
}

}  // namespace cli
