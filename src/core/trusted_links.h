#pragma once

#include <optional>
#include <string>

namespace quill {

// `path` as an absolute path through no symbolic link, each link on the way (the file itself
// or a folder) replaced by its target, as the system would follow them; the part from the
// first missing component on is kept as written. Nothing when a link on the way stands in a
// folder that another user could have put it in or swapped it in: a folder owned by a user
// other than this one (the effective user) and root, or one that its group or everybody may
// write without the sticky bit; in a folder with the sticky bit, a link owned by another user.
// Nothing as well for a chain of links longer than the system follows.
//
// A program run by root must not be steered onto a file of root's by a link a user placed.
std::optional<std::string> pathThroughTrustedLinks(const std::string &path);

}  // namespace quill
