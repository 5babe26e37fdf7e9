/*
 * Maps an IoFailure to the error the user is shown; the text and the thrown form both go through
 * that one mapping, so they agree.
 */
#include "quill_error.h"

#include <cerrno>
#include <system_error>

namespace quill {

QuillError ioError(IoFailure failure, int errorNumber)
{
    switch (failure) {
    case IoFailure::notFound: return QuillError(FailureKind::fileNotFound, {});
    case IoFailure::notAFolder: return QuillError(FailureKind::invalidFilename, {});
    case IoFailure::tooManyOpen: return QuillError(FailureKind::tooManyOpenFiles, {});
    case IoFailure::accessDenied: return QuillError(FailureKind::accessDenied, {});
    // Only this case keeps errorNumber: (other, 5) carries 5, while (notFound, 5) leaves the field
    // 0.
    case IoFailure::other: break;
    }
    FailureFields fields;
    fields.errorNumber = errorNumber;
    return QuillError(FailureKind::ioError, fields);
}

std::string ioErrorText(IoFailure failure, int errorNumber)
{
    // The string is copied from what() before the temporary error that owns it is destroyed.
    return ioError(failure, errorNumber).what();
}

std::string systemErrorText(int errorNumber)
{
    // The C library's text for the number (strerror's), without its thread-unsafe buffer.
    return std::generic_category().message(errorNumber);
}

void throwIoError(IoFailure failure, int errorNumber)
{
    throw ioError(failure, errorNumber);
}

}  // namespace quill
