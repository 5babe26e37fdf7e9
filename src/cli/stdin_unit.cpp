/*
 * Gives standard input the shape of a file on disk. The constructor reads all the bytes, makes a
 * private temporary folder and writes them there; the destructor removes the folder. In between,
 * path tells where to work, bytes reads the result back, and named puts the caller's name in place
 * of the temporary path in messages.
 */
#include "stdin_unit.h"

#include "system_path.h"

#include "platform.h"
#include "shown_text.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace cli {

namespace {

std::string readStandardInput()
{
    // Has to precede the first read, so that line ends arrive as they were sent.
    quill::platform::readStandardInputAsBytes();
    std::string bytes;
    char buffer[1 << 16];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
        bytes.append(buffer, read);
    return bytes;
}

// A new folder only this user may enter: the name is unique, and create_directory fails
// rather than take over a folder that is there.
fs::path newPrivateFolder()
{
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    std::random_device random;
    // create_directory returns false without an error when the folder exists, which leads to
    // another random name; a real error ends the loop at once.
    for (int attempt = 0; attempt < 100 && !error; ++attempt) {
        const fs::path folder = base / ("quillmark-stdin-"
                                        + std::to_string(quill::platform::processId()) + "-"
                                        + std::to_string(random()));
        if (fs::create_directory(folder, error)) {
            fs::permissions(folder, fs::perms::owner_all, error);
            return folder;
        }
    }
    throw std::runtime_error("standard input: no temporary folder can be made: "
                             + error.message());
}

}  // namespace

StdinUnit::StdinUnit(std::string name) : name_(std::move(name))
{
    const std::string bytes = readStandardInput();
    folder_ = newPrivateFolder();
    // Only the last part of the name is used, so "src/foo.pas" becomes foo.pas directly in the
    // folder. A name without a last part, such as an empty one, falls back to stdin.pas.
    const fs::path leaf = quill::pathOfUtf8(name_).filename();
    file_ = folder_ / (leaf.empty() ? fs::path("stdin.pas") : leaf);
    std::ofstream out(file_, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("standard input: the unit cannot be written to " + path());
}

StdinUnit::~StdinUnit()
{
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code error;
    fs::remove_all(folder_, error);
}

std::string StdinUnit::path() const
{
    return quill::utf8OfPath(file_);
}

std::string StdinUnit::named(std::string text) const
{
    // The printed forms go first: a quoted path may contain the plain one, and replacing that
    // first would leave the old quotes around the new name.
    for (const std::string &from : {shownPath(path()), shownText(path()), path()}) {
        const std::string to = from.starts_with('"') ? shownPath(name_) : shownText(name_);
        // The search goes on behind the inserted name, so a name that itself contains the path
        // cannot make this loop endless.
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

std::string StdinUnit::bytes() const
{
    std::ifstream in(file_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace cli
