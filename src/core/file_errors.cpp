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
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(path, ignored);
    FailureFields fields = aboutPath(full.empty() ? path : full.string());
    fields.errorNumber = errorNumber;
    throw QuillError(FailureKind::cannotCreate, fields);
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
