#pragma once

#include "refusal_catalogue.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// The name of a team's settings file, looked for as .editorconfig is: in the unit's folder and
// then in each folder above it, the nearest one counting, up to the top of the unit's work
// tree (the folder holding .git) or the file system's root outside one.
inline constexpr const char *settingsFileName = ".quillmark.ini";
inline constexpr const char *settingsSection = "quillmark";

// The extensions `extensions` may name: Pascal sources, and nothing a compiler or a shell
// would run otherwise.
inline constexpr std::string_view pascalSourceExtensions[] = {"pas", "pp",  "p",  "inc",
                                                              "dpr", "dpk", "lpr"};

// One settings file: every key it sets, as its text says.
//
//     [quillmark]
//     company = Acme Ltd
//     project = Billing
//     date_format = yyyy-mm-dd
//     encoding = windows-1250
//     extensions = pas,pp,lpr
//     exclude = vendor, *_generated.pas
struct SettingsFile {
    std::filesystem::path path;    // absolute
    std::filesystem::path folder;  // the folder it is in, against which its globs are read
    std::optional<std::string> company;
    std::optional<std::string> project;
    std::optional<std::string> dateFormat;
    std::optional<std::string> encoding;
    std::optional<std::vector<std::string>> extensions;
    std::vector<std::string> exclude;
};

// The keys a settings file may hold, in the order `config` prints them.
inline constexpr const char *settingsKeys[] = {"company",    "project", "date_format",
                                               "encoding",   "extensions", "exclude"};

// Finds the settings file that applies to a folder, reading each file once. Only the user's
// own files count: a settings file, or the folder it stands in, that belongs to another user
// (root aside) or that every user may write is skipped, and warnings() names it, since
// anybody could have put it there. A file whose `extensions` names anything but a Pascal
// source throws QuillError naming the file and the key.
class TeamSettings {
public:
    // The nearest settings file in `folder` or above it, or null when there is none. `folder`
    // may be relative; it is made absolute without resolving links, as a shell shows it.
    const SettingsFile *forFolder(const std::filesystem::path &folder);

    // For a unit's path: the settings of the folder holding it.
    const SettingsFile *forUnit(const std::string &path);

    // The files skipped so far, each named once: "Skipped the settings file <path>: ...".
    const std::vector<Message> &warnings() const { return warnings_; }

private:
    const SettingsFile *find(const std::filesystem::path &absoluteFolder);
    bool trusted(const std::filesystem::path &file);

    std::map<std::filesystem::path, const SettingsFile *> byFolder_;
    std::vector<std::unique_ptr<SettingsFile>> files_;
    std::vector<Message> warnings_;
};

// A comma-separated list as its items, blanks around each dropped, empty items left out.
std::vector<std::string> splitList(const std::string &text);

}  // namespace quill
