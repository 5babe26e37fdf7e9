#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quill {

// A plain ordered list of byte lines (the head of the Copyright/ID block lives in one).
class StringList {
public:
    std::size_t count() const { return lines_.size(); }
    const std::string &operator[](std::size_t index) const { return lines_[index]; }
    const std::vector<std::string> &lines() const { return lines_; }

    void clear() { lines_.clear(); }
    void append(std::string line) { lines_.push_back(std::move(line)); }

    // Fails with "List index out of bounds (N)" and leaves the list as it was.
    void replace(long index, std::string line);

    bool operator==(const StringList &) const = default;

private:
    std::vector<std::string> lines_;
};

}  // namespace quill
