#include "unit_path.h"

#include <algorithm>
#include <system_error>

namespace window_model {

std::filesystem::path pathOf(const std::string &unitPath)
{
#ifdef _WIN32
    return std::filesystem::path(std::u8string(unitPath.begin(), unitPath.end()));
#else
    return std::filesystem::path(unitPath);
#endif
}

std::string unitPathOf(const std::filesystem::path &path)
{
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

std::string displayPath(std::string unitPath)
{
#ifdef _WIN32
    std::replace(unitPath.begin(), unitPath.end(), '/', '\\');
#endif
    return unitPath;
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
    return unitPathOf(absolute.lexically_normal());
}

bool unitExists(const std::string &unitPath)
{
    std::error_code error;
    return std::filesystem::exists(pathOf(unitPath), error);
}

}  // namespace window_model
