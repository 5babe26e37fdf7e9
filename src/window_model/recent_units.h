#pragma once

#include <functional>
#include <string>
#include <vector>

namespace window_model {

// The units opened last, newest first, kept in a section of their own of the settings file
// ("Unit1" to "Unit8" in "Recent"); every other line of the file stays as it is.
class RecentUnits {
public:
    static constexpr int capacity = 8;

    // The settings file is looked up afresh for every read and write, as the company's is.
    explicit RecentUnits(std::function<std::string()> settingsPath);

    std::vector<std::string> paths() const;
    // Puts `path` first; the oldest beyond the capacity drops off.
    void add(const std::string &path);
    void remove(const std::string &path);

private:
    // Writes the keys whose value changed. The list is a convenience: a settings file that
    // cannot be written leaves it as it was, with no report.
    void store(const std::vector<std::string> &paths) const;

    std::function<std::string()> settingsPath;
};

}  // namespace window_model
