#pragma once

#include <stdexcept>
#include <string>

namespace quill {

// The one failure type of the core. Its text is exactly what the user is shown.
class QuillError : public std::runtime_error {
public:
    explicit QuillError(const std::string &text) : std::runtime_error(text) {}
};

// A save refused because it would change the code a compiler sees; `line` is the line that
// the message names.
class CodeChangeError : public QuillError {
public:
    CodeChangeError(const std::string &text, long line) : QuillError(text), line(line) {}
    long line;
};

// The text the user sees when a unit file cannot be opened or read, for an errno value.
std::string ioErrorText(int errorNumber);

// The system's own description of an errno value, as used inside longer messages.
std::string systemErrorText(int errorNumber);

// Throws the input/output failure for the current errno.
[[noreturn]] void throwIoError(int errorNumber);

}  // namespace quill
