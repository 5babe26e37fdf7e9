#include "quill_error.h"

#include <cerrno>
#include <cstring>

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
    // strerror_r's GNU form may return a static string instead of filling the buffer.
    char buffer[256];
    const char *text = strerror_r(errorNumber, buffer, sizeof buffer);
    return text;
}

void throwIoError(int errorNumber)
{
    throw QuillError(ioErrorText(errorNumber));
}

}  // namespace quill
