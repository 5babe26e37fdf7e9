#include "file_errors.h"

#include "quill_error.h"

#include <filesystem>

namespace quill {

void throwNotRegular()
{
    throw QuillError("This is not a regular file (a pipe, a device or a socket): "
                     "it is not a Pascal text unit");
}

void throwReplacedByLink(const std::string &path)
{
    throw QuillError(path + " was replaced by a symbolic link since it was opened: "
                            "nothing was written. Open it again.");
}

void throwCannotCreate(const std::string &path, int errorNumber)
{
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(path, ignored);
    throw QuillError("Cannot create file \"" + (full.empty() ? path : full.string()) + "\". "
                     + systemErrorText(errorNumber));
}

void throwStreamWriteError()
{
    throw QuillError("Stream write error");
}

void throwChangedMeanwhile(const std::string &path)
{
    throw QuillError(path + " was changed by another program during the save: "
                            "nothing was written. Save it again.");
}

}  // namespace quill
