/*
 * Turns failures of file operations into thrown QuillErrors. The platform calls report an error
 * kind and number; the functions here map the kind to a failure, adding the path or number where
 * the message needs it. Opening goes through the link, not-regular and in-use cases first and
 * leaves the rest to the general input/output mapping.
 */
#include "file_errors.h"

#include "quill_error.h"

#include <filesystem>

namespace quill {

namespace {

FailureFields aboutPath(const std::string &path)
{
    FailureFields fields;
    fields.path = path;
    return fields;
}

}  // namespace

void throwNotRegular()
{
    throw QuillError(FailureKind::notRegular, {});
}

void throwReplacedByLink(const std::string &path)
{
    throw QuillError(FailureKind::replacedByLink, aboutPath(path));
}

void throwCannotCreate(const std::string &path, int errorNumber)
{
    // With an error code absolute() reports failure by an empty path instead of throwing, and the
    // path as given is then used.
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(path, ignored);
    FailureFields fields = aboutPath(full.empty() ? path : full.string());
    fields.errorNumber = errorNumber;
    throw QuillError(FailureKind::cannotCreate, fields);
}

void throwIoFailure(const platform::SystemError &error)
{
    using platform::ErrorKind;
    switch (error.kind) {
    case ErrorKind::notFound: throwIoError(IoFailure::notFound);
    case ErrorKind::notAFolder: throwIoError(IoFailure::notAFolder);
    case ErrorKind::tooManyOpen: throwIoError(IoFailure::tooManyOpen);
    case ErrorKind::accessDenied: throwIoError(IoFailure::accessDenied);
    // Only kinds without a text of their own carry the system's number.
    default: throwIoError(IoFailure::other, error.number);
    }
}

void throwOpenFailure(const std::string &path, const platform::SystemError &error)
{
    // Each case throws, so none runs into the next.
    switch (error.kind) {
    case platform::ErrorKind::throughLink: throwReplacedByLink(path);
    case platform::ErrorKind::notRegular: throwNotRegular();
    case platform::ErrorKind::inUse: throw QuillError(FailureKind::fileInUse, {});
    default: throwIoFailure(error);
    }
}

platform::OpenedFile openRegularFileOrThrow(const std::string &path, bool withoutLinks,
                                            platform::Access access)
{
    platform::OpenedFile opened = platform::openRegularFile(path, withoutLinks, access);
    if (!opened.file)
        throwOpenFailure(path, opened.error);
    return opened;
}

void throwReadFailure()
{
    // Asks for the system's last error, so call this right after the failed read, before another
    // system call replaces it.
    throwIoFailure(platform::lastError());
}

std::size_t readAtOrThrow(const platform::Descriptor &file, char *buffer, std::size_t length,
                          std::int64_t offset)
{
    const std::int64_t got = platform::readAt(file, buffer, length, offset);
    // Checked before the cast, which would turn -1 into a huge size.
    if (got < 0)
        throwReadFailure();
    return std::size_t(got);
}

void throwStreamWriteError()
{
    throw QuillError(FailureKind::streamWriteError, {});
}

void throwChangedMeanwhile(const std::string &path)
{
    throw QuillError(FailureKind::changedMeanwhile, aboutPath(path));
}

}  // namespace quill
