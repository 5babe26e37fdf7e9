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

// The settings file beside the running executable, looked up afresh on every call so that a
// renamed executable uses a file of its new name.
std::string companySettingsPath();

// Sets edtComp to the stored company ("Company" in section "Init"), cut after 2047 characters;
// a missing or unreadable file, section or key gives the empty text. Never fails.
void LoadCompany(EditingState &state, const std::string &settingsPath);

// Stores edtComp as the company, keeping everything else in the file. Fails with
// "Unable to write to <settingsPath>" when the system refuses.
void SaveCompany(const EditingState &state, const std::string &settingsPath);

}  // namespace quill
