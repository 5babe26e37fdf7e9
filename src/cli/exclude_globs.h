#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// A glob that keeps units out of a run, read as .gitignore reads its lines: a glob without a
// "/" is matched against the name of the file and of each folder on its way below `base` (so
// "vendor" leaves out every folder of that name, "*_gen.pas" such files anywhere); a glob with a
// "/" is matched against the path below `base` and each folder of it ("lib/vendor",
// "/build/**/*.pp"). "*" and "?" never match a "/", "**" matches any folders, "[abc]" one of its
// characters.
struct ExcludeGlob {
    std::string pattern;
    std::filesystem::path base;  // absolute: the current folder, or the settings file's folder
};

// Whether `pattern` matches all of `text`, as above.
bool globMatches(std::string_view pattern, std::string_view text);

// Whether one of `globs` leaves out the file or folder at `absolutePath` (made absolute,
// normalised, links not resolved).
bool isExcluded(const std::filesystem::path &absolutePath, const std::vector<ExcludeGlob> &globs);

}  // namespace cli
