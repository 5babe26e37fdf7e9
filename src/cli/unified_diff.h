#pragma once

#include <string>
#include <string_view>

namespace cli {

// A unified diff of the file at `path` from `before` to `after` ("--- a/path", "+++ b/path",
// the path without "./" or "..", relative to the current folder when below it),
// one hunk with three lines of context around the lines that differ, for `patch -p1` and `git
// apply`. The names are quoted as git quotes them when they hold control characters, quotes,
// backslashes or bytes beyond ASCII, and end in a tab when they hold a blank. Lines are
// compared with their line ends, so a changed line end is a changed line; the hunk header
// names line ends that change. Empty when the two are the same.
std::string unifiedDiff(const std::string &path, std::string_view before, std::string_view after);

// `path` without "." and ".." segments, which git apply refuses ("a/./src/x.pas") and GitHub
// does not match with a file of the pull request, and relative to the current folder where it
// lies below it, since a patch is applied and an annotation placed from the top of the tree.
std::string cleanPath(const std::string &path);

}  // namespace cli
