#include "unit_discovery.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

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

class Search {
public:
    explicit Search(const std::vector<std::string> &extraExtensions)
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
        std::error_code error;
        fs::directory_iterator entries(folder, error);
        if (error) {
            units_.push_back({folder.string(), "Cannot search the folder: " + error.message()});
            return;
        }
        for (; entries != fs::directory_iterator(); entries.increment(error)) {
            const fs::directory_entry &entry = *entries;
            std::error_code typeError;
            // Symbolic links to folders are not followed, so a link cannot loop the search.
            if (entry.is_directory(typeError) && !entry.is_symlink(typeError)) {
                if (!entry.path().filename().string().starts_with('.'))
                    this->folder(entry.path());
            } else if (entry.is_regular_file(typeError) && isUnitName(entry.path())) {
                units_.push_back({entry.path().string(), {}});
            }
        }
        if (error)
            units_.push_back({folder.string(), "Cannot search the folder: " + error.message()});
    }

    void named(const std::string &path) { units_.push_back({path, {}}); }

    std::vector<FoundUnit> sorted()
    {
        std::sort(units_.begin(), units_.end());
        units_.erase(std::unique(units_.begin(), units_.end(),
                                 [](const FoundUnit &a, const FoundUnit &b) {
                                     return a.path == b.path;
                                 }),
                     units_.end());
        return std::move(units_);
    }

private:
    bool isUnitName(const fs::path &path) const
    {
        return extensions_.contains(lowerCase(path.extension().string()));
    }

    std::set<std::string> extensions_;
    std::vector<FoundUnit> units_;
};

}  // namespace

std::vector<FoundUnit> findUnits(const std::vector<std::string> &paths,
                                 const std::vector<std::string> &extraExtensions)
{
    Search search(extraExtensions);
    for (const std::string &path : paths) {
        std::error_code error;
        // A named file, even one that does not exist, is the core's to read and report on.
        if (fs::is_directory(path, error))
            search.folder(path);
        else
            search.named(path);
    }
    return search.sorted();
}

}  // namespace cli
