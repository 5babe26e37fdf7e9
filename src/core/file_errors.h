#pragma once

#include "platform.h"

#include <cstdint>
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

// A failed open or read in the user's words, sorted by the failure's kind: "File not found",
// "Invalid filename", "Too many open files", "File access denied", "I/O error <n>" otherwise.
[[noreturn]] void throwIoFailure(const platform::SystemError &error);

// Why a regular file could not be opened (platform::openRegularFile), in the user's words:
// the not-regular and replaced-by-link texts above,
// "File in use by another program" (Windows), throwIoFailure's texts otherwise.
[[noreturn]] void throwOpenFailure(const std::string &path, const platform::SystemError &error);

// platform::openRegularFile, whose failure is worded by throwOpenFailure.
platform::OpenedFile openRegularFileOrThrow(const std::string &path, bool withoutLinks,
                                            platform::Access access);

// The input/output text of the read that failed last (platform::readAt).
[[noreturn]] void throwReadFailure();

// platform::readAt, whose failure is worded by throwReadFailure.
std::size_t readAtOrThrow(const platform::Descriptor &file, char *buffer, std::size_t length,
                          std::int64_t offset);

// "Stream write error"
[[noreturn]] void throwStreamWriteError();

// "<path> was changed by another program during the save: nothing was written. Save it again."
[[noreturn]] void throwChangedMeanwhile(const std::string &path);

}  // namespace quill
