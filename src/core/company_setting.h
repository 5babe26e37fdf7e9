#pragma once

#include <string>
#include <string_view>

namespace quill {

struct EditingState;

// The executable's path with its extension replaced by ".INI": the last ".", "\\", ":" or "/"
// decides; a dot starts the part replaced, anything else gets ".INI" appended.
std::string settingsPathFor(std::string_view executablePath);

// The running program's file, or "" when the system does not tell.
std::string runningExecutablePath();

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config, HOME taken from the user database when the environment has no absolute one.
// Empty when neither tells.
std::string userConfigFolder();

// The settings file in the user's configuration folder: "<folder>/Quillmark/" and the file name
// settingsPathFor gives, or "" when there is no configuration folder.
std::string userSettingsPathFor(std::string_view executablePath);

// Where the program at `executablePath` keeps its settings: beside itself when it runs from a
// folder of the user's own that the user may write (a build run from its folder, a copy in a
// folder of one's own); in the user's configuration folder when it is installed: its folder
// lies below /usr, /opt, /bin, /sbin or /snap, or cannot be written. Root included.
std::string settingsPathChosenFor(std::string_view executablePath);

// The settings file of the running executable, looked up afresh on every call so that a
// renamed executable uses a file of its new name.
std::string companySettingsPath();

// Sets company to the stored company ("Company" in section "Init"), cut after 2047 characters;
// a missing or unreadable file, section or key gives the empty text, and so do a file that is
// no regular file and one reached through a link another user could have placed (readIniValue
// has the rules). Never fails, never waits.
void loadCompany(EditingState &state, const std::string &settingsPath);

// Stores company as the company, keeping everything else in the file; missing folders on the
// way are created, readable by the user alone. Fails with "Unable to write to <settingsPath>"
// when the system refuses, and for a file that is no regular file or is reached through a link
// another user could have placed.
void saveCompany(const EditingState &state, const std::string &settingsPath);

}  // namespace quill
