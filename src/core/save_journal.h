#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include "file_status.h"
#include "interrupted_save.h"
#include "platform.h"

namespace quill {

// The journal of a save that writes a unit in place, as a database's rollback journal: the
// unit's old bytes go to ".<unit name>.quillmark-journal" beside it and are flushed to disk,
// with the folder, before the first byte of the unit is overwritten; the journal goes once the
// unit is flushed. It is written whole under a temporary name first, so that the journal's name
// never holds one cut short. A save stopped in between leaves the journal behind; the next save
// of the unit puts the old bytes back (settleInterruptedSave), an open that only reads tells of
// it and writes nothing (lookAtInterruptedSave).
//
// A header in front of the old bytes holds the unit's device and inode, the size and checksum
// of the old bytes, the size and a checksum of every 4 KiB block of the new content, and a
// checksum of the header keyed with this user's journal key (journal_key.h), so that
// - a journal is put back only by the user who wrote it, on the machine it was written on, and
//   only over the file it was written for: one from a clone, a copy, another user or another
//   machine is never put back, only named;
// - the old bytes go back only over a unit each of whose blocks is still the old or the new
//   content's, changed no earlier than the journal was written: never over what another
//   program wrote after the save stopped.
// A journal is trusted only when it is a regular file of the user running the program, who
// also owns the unit (or is root), in a folder no other user may put files into or take them
// out of (a sticky folder aside).

// The journal's name beside a unit file named `unitName`.
std::string journalNameFor(const std::string &unitName);

class SaveJournal {
public:
    // Writes the journal of the unit named `unitName` (whose status is `unit`) into `folder`,
    // and flushes it and the folder. No journal is left when this fails with "Cannot create
    // file "<unitPath>". <reason>" (it cannot be made, or one is there already) or "Stream
    // write error" (writing or flushing it stopped short).
    SaveJournal(platform::Folder folder, const std::string &unitPath, const std::string &unitName,
                const FileStatus &unit, std::string_view oldBytes,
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
    platform::Folder folder_;
    std::string name_;
    bool writing_ = false;
    bool done_ = false;
};

// Whether a journal stands beside the unit at `resolvedPath` (absolute, no symbolic links)
// whose status is `status`: under its own name, or, for a unit with more than one hard link,
// under any name in its folder. A quick look; settleInterruptedSave reads what it finds.
bool journalMayStandBeside(const FileStatus &status, const std::string &resolvedPath);

// Writes `oldBytes` over the unit again, cuts it to their size and flushes it; false when that
// stops short.
bool putBackOldBytes(const platform::Descriptor &unit, std::string_view oldBytes);

// Settles a save of the unit open at `unit` that a kill or a crash stopped halfway, for a caller
// that holds the unit's lock (unit_lock.h) for writing. `writable` tells whether `unit` may
// write; `shownPath` is the path the user knows the unit by.
// - No journal, or a unit that holds its whole old or its whole new content: the journal goes;
//   nothing is returned.
// - A unit left part new and part old: its old bytes are put back and flushed, the journal
//   goes, and the message for the user is returned: "<path> was being saved when Quillmark
//   stopped: its old content was put back from <journal path>."
// - A unit that another program has changed since: Refusal(interruptedSaveChangedSince), both
//   left as they are: "<path> was being saved when Quillmark stopped and has been changed by
//   another program since: nothing was written. Its content from before that save is in
//   <journal path>; take from it what you need, then remove it and open the unit again."
// - A journal that is not trusted (above): Refusal(untrustedJournal), both left as they are:
//   "<path> has a journal beside it, <journal path>, that is not put back: <reason>. Nothing
//   was written; look at it, remove it, then save again."
// - When the old bytes cannot go back: "Cannot create file "<path>". <reason>" for a unit this
//   user may not write, "Stream write error" when writing them stops short; the journal stays.
std::optional<Message> settleInterruptedSave(const platform::Descriptor &unit, bool writable,
                                             const FileStatus &status,
                                             const std::string &resolvedPath,
                                             const std::string &shownPath);

// What settleInterruptedSave would do, for a caller that holds the unit's lock for reading and
// writes nothing: the first journal found for the unit, and the message that tells of it:
// - oldBytesWaiting: "<path> was being saved when Quillmark stopped and holds part of the new
//   content: its old content in <journal path> was not put back here. The next save of the
//   unit puts it back."
// - leftOver: "<path>: <journal path> is left from a save that Quillmark stopped, and the unit
//   is whole; the next save of the unit removes it."
// - changedSince: the text of the refusal above;
// - notTrusted: "<path> has a journal beside it, <journal path>, that is not put back:
//   <reason>. It is left as it is; remove it once you have looked at it."
std::optional<InterruptedSave> lookAtInterruptedSave(const platform::Descriptor &unit,
                                                     const FileStatus &status,
                                                     const std::string &resolvedPath,
                                                     const std::string &shownPath);

}  // namespace quill
