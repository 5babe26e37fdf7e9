#pragma once

#include <optional>
#include <string>

namespace quill {

// The key that binds a save's journal to the user and the machine that wrote it: random bytes
// in "journal-key" in Quillmark's folder of the user's configuration folder (company_setting.h:
// userConfigFolder, so XDG_CONFIG_HOME moves it), readable and writable by the user alone. A
// journal carries a keyed checksum of its header; one copied from another machine, committed
// to a repository, or written by another user fails it and is never put back.

// The key file's path; empty when the user has no configuration folder.
std::string journalKeyPath();

// The key, made on first use: "Cannot create file "<key path>". <reason>" when it can neither
// be read nor made, or when the file there is not the user's own, private, regular file of the
// key's size.
std::string journalKeyForWriting();

// The key when there is a sound one; nothing otherwise (then no journal can be trusted).
std::optional<std::string> journalKeyForReading();

}  // namespace quill
