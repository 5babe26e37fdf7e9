/*
 * Converts unit paths between the core's strings and std::filesystem::path; the questions about a
 * path are answered by going through pathOf and, for a text result, back through unitPathOf.
 */
#include "unit_path.h"

#include "system_path.h"

#include <system_error>

namespace window_model {

std::filesystem::path pathOf(const std::string &unitPath)
{
    return quill::pathOfUtf8(unitPath);
}

std::string unitPathOf(const std::filesystem::path &path)
{
    return quill::utf8OfPath(path);
}

std::string displayPath(std::string unitPath)
{
    return quill::platform::withSystemSeparators(std::move(unitPath));
}

std::string fileNameOf(const std::string &unitPath)
{
    return unitPathOf(pathOf(unitPath).filename());
}

std::string absoluteUnitPath(const std::string &unitPath)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(pathOf(unitPath), error);
    if (error)
        return unitPath;
    // Normalised as text alone: "/a/b/../c.pas" becomes "/a/c.pas" without a look at the disk.
    return unitPathOf(absolute.lexically_normal());
}

bool unitExists(const std::string &unitPath)
{
    std::error_code error;
    // With the error code, a path that cannot be examined counts as absent instead of throwing.
    return std::filesystem::exists(pathOf(unitPath), error);
}

}  // namespace window_model
