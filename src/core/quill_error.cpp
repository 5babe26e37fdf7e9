#include "quill_error.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace quill {

std::string ioErrorText(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
        return "File not found";
    case ENOTDIR:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
        return "File access denied";
    default:
        return "I/O error " + std::to_string(errorNumber);
    }
}

std::string systemErrorText(int errorNumber)
{
    // The C library's text for the number (strerror's), without its thread-unsafe buffer.
    return std::generic_category().message(errorNumber);
}

void throwIoError(int errorNumber)
{
    throw QuillError(ioErrorText(errorNumber));
}

}  // namespace quill
