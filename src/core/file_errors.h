#pragma once

#include <string>

namespace quill {

// The failures of reading and writing files that more than one part of the core reports, with
// the texts the user sees.

// "This is not a regular file (a pipe, a device or a socket): it is not a Pascal text unit"
[[noreturn]] void throwNotRegular();

// "<path> was replaced by a symbolic link since it was opened: nothing was written. Open it
// again."
[[noreturn]] void throwReplacedByLink(const std::string &path);

// "Cannot create file "<full path>". <system text>"
[[noreturn]] void throwCannotCreate(const std::string &path, int errorNumber);

// "Stream write error"
[[noreturn]] void throwStreamWriteError();

// "<path> was changed by another program during the save: nothing was written. Save it again."
[[noreturn]] void throwChangedMeanwhile(const std::string &path);

}  // namespace quill
