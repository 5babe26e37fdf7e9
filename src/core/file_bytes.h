#pragma once

#include <string>

namespace quill {

// Every byte of the file at `path`, as it stands; open and read failures throw QuillError with
// the input/output text a read of a unit gives.
std::string readFileBytes(const std::string &path);

}  // namespace quill
