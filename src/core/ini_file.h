#pragma once

#include <string>
#include <string_view>

namespace quill {

// One value of an INI file, read or written without disturbing the rest of the file.
// Rules: a line whose first non-blank character is "[" opens a section named by the text up to
// "]"; a line starting with ";" or "#" is a comment; other lines holding "=" are keys.
// Section and key names match without regard to ASCII case, and only the first section of a
// name counts. Blanks around names and values are ignored, and a value in matching single or
// double quotes loses them. A leading UTF-8 byte-order mark is not part of the first line.
// Only a regular file is read (a pipe, a device or a folder counts as missing), and a symbolic
// link on the way is followed only when no other user could have placed it (see
// pathThroughTrustedLinks): otherwise the file counts as missing and cannot be written.

// The value, or `fallback` when the file, the section or the key is missing or unreadable.
std::string readIniValue(const std::string &path, std::string_view section, std::string_view key,
                         std::string_view fallback = {});

// Sets the value, creating the file, the section or the key when missing. Every other line
// keeps its bytes; new lines take the file's first line end (LF in a new file). A value with
// blanks at its ends or in matching quotes is written in double quotes so that it reads back
// as it was; it is cut at a line break, since a value is one line. The file is replaced as a
// whole and flushed to disk. Fails with "Unable to write to <path>" when the system refuses.
void writeIniValue(const std::string &path, std::string_view section, std::string_view key,
                   std::string_view value);

}  // namespace quill
