#pragma once

#include <filesystem>
#include <string>

namespace cli {

// A unit given on standard input, as an editor hands over its buffer (--stdin-filename NAME -).
// Its bytes are written to a file of their own in a new private folder, so that the unit goes
// through the same read, plan, check and save as any other; the name is what the editor calls
// the buffer, used for the team's settings and in every line printed. The folder and all in it
// go when this does.
class StdinUnit {
public:
    // Reads standard input to its end. Throws std::runtime_error when no folder can be made.
    explicit StdinUnit(std::string name);
    ~StdinUnit();
    StdinUnit(const StdinUnit &) = delete;
    StdinUnit &operator=(const StdinUnit &) = delete;

    const std::string &name() const { return name_; }
    // The file the unit is worked on in.
    std::string path() const;
    // `text` with the file's path, as it is and as printed, replaced by the name.
    std::string named(std::string text) const;
    // The bytes the file holds now: the unit as saved.
    std::string bytes() const;

private:
    std::string name_;
    std::filesystem::path folder_;
    std::filesystem::path file_;
};

}  // namespace cli
