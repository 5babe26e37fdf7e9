#pragma once

#include <cstddef>
#include <string>

namespace quill::bench {

// A unit of exactly `lineCount` lines as a save writes it (CR LF after every line, the head in
// the saved form), so that saving it again leaves the file byte for byte as it was: a five-line
// head, a change log of a tenth of the lines and a body of ordinary Pascal lines.
std::string generatedUnit(std::size_t lineCount);

void writeGeneratedUnit(const std::string &path, std::size_t lineCount);

// A fresh folder under the system's temporary folder, removed with what it holds.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace quill::bench
