#include "unit_discovery.h"

#include "platform.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <cstdint>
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
fs::path pathOf(const std::string &text)
{
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string textOf(const fs::path &path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Units in the same order on every system: a folder's separator sorts as "/" does.
std::string sortKey(const std::string &path)
{
#ifdef _WIN32
    std::string key = path;
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
#else
    return path;
#endif
}

// A file's identity: the device and inode its names lead to, links followed.
using FileId = std::pair<std::uint64_t, std::uint64_t>;

bool fileIdOf(const std::string &path, FileId &id)
{
    quill::FileStatus status {};
    if (!quill::platform::statPath(path, status))
        return false;
    id = {status.st_dev, status.st_ino};
    return true;
}

class Search {
public:
    Search(const std::vector<std::string> &extraExtensions, bool followLinks)
        : followLinks_(followLinks)
    {
        extensions_.insert(".pas");
        for (std::string extension : extraExtensions) {
            if (extension.empty())
                continue;
            if (!extension.starts_with('.'))
                extension.insert(0, 1, '.');
            extensions_.insert(lowerCase(extension));
        }
    }

    void folder(const fs::path &folder)
    {
        // A folder reached again (a link to a folder above it, or named twice) would be
        // searched for ever or give its units twice.
        FileId id;
        if (fileIdOf(textOf(folder), id) && !foldersSearched_.insert(id).second)
            return;
        std::error_code error;
        fs::directory_iterator entries(folder, error);
        if (error) {
            units_.push_back({textOf(folder), "Cannot search the folder: " + error.message()});
            return;
        }
        for (; entries != fs::directory_iterator(); entries.increment(error))
            entry(*entries);
        if (error)
            units_.push_back({textOf(folder), "Cannot search the folder: " + error.message()});
    }

    void named(const std::string &path) { units_.push_back({path, {}}); }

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
    void entry(const fs::directory_entry &entry)
    {
        std::error_code typeError;
        fs::file_status status = entry.symlink_status(typeError);
        if (fs::is_symlink(status)) {
            if (!followLinks_)
                return;
            status = entry.status(typeError);
        }
        if (fs::is_directory(status)) {
            if (!entry.path().filename().string().starts_with('.'))
                folder(entry.path());
        } else if (fs::is_regular_file(status) && isUnitName(entry.path())) {
            units_.push_back({textOf(entry.path()), {}});
        }
    }

    bool isUnitName(const fs::path &path) const
    {
        return extensions_.contains(lowerCase(path.extension().string()));
    }

    bool followLinks_;
    std::set<std::string> extensions_;
    std::set<FileId> foldersSearched_;
    std::vector<FoundUnit> units_;
};

}  // namespace

std::vector<FoundUnit> findUnits(const std::vector<std::string> &paths,
                                 const std::vector<std::string> &extraExtensions,
                                 bool followLinks)
{
    Search search(extraExtensions, followLinks);
    for (const std::string &path : paths) {
        std::error_code error;
        // A named file, even one that does not exist, is the core's to read and report on.
        if (fs::is_directory(pathOf(path), error))
            search.folder(pathOf(path));
        else
            search.named(path);
    }
    return search.sorted();
}

}  // namespace cli
