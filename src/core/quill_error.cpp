#include "quill_error.h"

#include <cerrno>
#include <system_error>

namespace quill {

QuillError ioError(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
        return QuillError(FailureKind::fileNotFound, {});
    case ENOTDIR:
        return QuillError(FailureKind::invalidFilename, {});
    case EMFILE:
    case ENFILE:
        return QuillError(FailureKind::tooManyOpenFiles, {});
    case EACCES:
    case EPERM:
        return QuillError(FailureKind::accessDenied, {});
    default: {
        FailureFields fields;
        fields.errorNumber = errorNumber;
        return QuillError(FailureKind::ioError, fields);
    }
    }
}

std::string ioErrorText(int errorNumber)
{
    return ioError(errorNumber).what();
}

std::string systemErrorText(int errorNumber)
{
    // The C library's text for the number (strerror's), without its thread-unsafe buffer.
    return std::generic_category().message(errorNumber);
}

void throwIoError(int errorNumber)
{
    throw ioError(errorNumber);
}

}  // namespace quill
