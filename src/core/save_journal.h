#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include "file_status.h"

namespace quill {

// The journal of a save that writes a unit in place, as a database's rollback journal: the
// unit's old bytes go to ".<unit name>.quillmark-journal" beside it and are flushed to disk,
// with the folder, before the first byte of the unit is overwritten; the journal goes once the
// unit is flushed. A save stopped in between leaves the journal behind, and the next open or
// save of the unit puts the old bytes back (settleInterruptedSave).
//
// A header in front of the old bytes holds the unit's identity, the size and checksum of the old
// bytes, and the size and a checksum of every 4 KiB block of the new content, so that
// - a journal cut short (the save stopped while writing it, before the unit was touched) is
//   never applied, only removed;
// - the old bytes go back only over a unit each of whose blocks is still the old or the new
//   content's: never over what another program wrote after the save stopped.

// The journal's name beside a unit file named `unitName`.
std::string journalNameFor(const std::string &unitName);

class SaveJournal {
public:
    // Writes the journal of the unit named `unitName` (whose status is `unit`) into `folder`,
    // and flushes it and the folder. No journal is left when this fails with "Cannot create
    // file "<unitPath>". <reason>" (it cannot be made, or one is there already) or "Stream
    // write error" (writing or flushing it stopped short).
    SaveJournal(int folder, const std::string &unitPath, const std::string &unitName,
                const struct stat &unit, std::string_view oldBytes,
                std::initializer_list<std::string_view> newParts);
    // Removes the journal, unless the unit was being written and finish() was not reached: then
    // the journal stays for the next open to put the old bytes back.
    ~SaveJournal();
    SaveJournal(const SaveJournal &) = delete;
    SaveJournal &operator=(const SaveJournal &) = delete;

    // The unit is about to be written in place.
    void beginWrite() { writing_ = true; }
    // The unit holds whole content again (new or old), flushed: the journal goes, and the
    // folder is flushed so that it does not come back after a crash.
    void finish();

private:
    int folder_;
    std::string name_;
    bool writing_ = false;
    bool done_ = false;
};

// Whether a journal stands beside the unit at `resolvedPath` (absolute, no symbolic links)
// whose status is `status`: under its own name, or, for a unit with more than one hard link,
// under any name in its folder. A quick look; settleInterruptedSave reads what it finds.
bool journalMayStandBeside(const struct stat &status, const std::string &resolvedPath);

// Settles a save of the unit open at `unit` that a kill or a crash stopped halfway, for a caller
// that holds the unit's lock (unit_lock.h) for writing. `writable` tells whether `unit` may
// write; `shownPath` is the path the user knows the unit by.
// - No journal, a journal cut short, or a unit that holds its whole old or its whole new
//   content: the journal goes; nothing is returned.
// - A unit left part new and part old: its old bytes are put back and flushed, the journal
//   goes, and the text for the user is returned: "<path> was being saved when Quillmark
//   stopped: its old content was put back from <journal path>."
// - A unit that another program has changed since: Refusal(interruptedSaveChangedSince), both
//   left as they are: "<path> was being saved when Quillmark stopped and has been changed by
//   another program since: nothing was written. Its content from before that save is in
//   <journal path>; take from it what you need, then remove it and open the unit again."
// - When the old bytes cannot go back: "Cannot create file "<path>". <reason>" for a unit this
//   user may not write, "Stream write error" when writing them stops short; the journal stays.
// Writes `oldBytes` over the unit again, cuts it to their size and flushes it; false when that
// stops short.
bool putBackOldBytes(int unit, std::string_view oldBytes);

std::optional<std::string> settleInterruptedSave(int unit, bool writable,
                                                 const struct stat &status,
                                                 const std::string &resolvedPath,
                                                 const std::string &shownPath);

}  // namespace quill
