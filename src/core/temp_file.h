#pragma once

#include "platform.h"

#include <string>

namespace quill {

// The new file a save writes beside the file it replaces: ".quillmark-<process id>-<random>",
// locked by the save while it lives, and removed again unless it was renamed into place. A
// save stopped by a kill or a crash leaves it behind: sweepStaleTempFiles removes it later.
class TempFile {
public:
    // Creates the file in `folder`; created() tells whether that worked (platform::lastError()
    // tells why not).
    explicit TempFile(platform::Folder folder);
    ~TempFile();
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    bool created() const { return created_; }
    const platform::Descriptor &file() const { return file_; }

    // Closing can be the first moment a delayed write error shows.
    bool close();
    bool renameOver(const std::string &name);
    // Gives the file `name` unless a file has that name already
    // (ErrorKind::exists).
    bool renameUnlessTaken(const std::string &name);
    // Swaps the file with the one named `name`: this name then holds that file, which
    // discard() removes. False where the file system cannot swap two names.
    bool exchangeWith(const std::string &name);
    // Removes the file now.
    void discard();

private:
    platform::Folder folder_;
    std::string name_;
    platform::Descriptor file_;
    bool created_ = false;
    bool gone_ = false;
};

// Removes from `folder` the temporary files of saves that were stopped: only files named as
// this program names them, only regular files, and only stale ones: no save holds the lock of
// one, and the process its name carries no longer runs (a file of an earlier version, whose
// name carries no process, is stale when unlocked and unchanged for ten minutes). A file that
// cannot be opened or removed is left. Returns how many were removed.
int sweepStaleTempFiles(const platform::Folder &folder);

// The same for the folder at `path` (through no symbolic link), which a run that writes sweeps
// before its first unit, whether or not it saves one there: 0 when it cannot be opened.
int sweepStaleTempFilesIn(const std::string &path);

}  // namespace quill
