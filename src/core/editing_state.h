#pragma once

#include "file_snapshot.h"
#include "head_form.h"
#include "interrupted_save.h"
#include "line_buffer.h"
#include "string_list.h"
#include "unit_encoding.h"
#include "unit_scan.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// Today's date in the local time zone.
std::chrono::year_month_day localToday();

// Everything the commands read and change: the unit, the head of its Copyright/ID block (its
// first five lines), the project and the copyright's year and company that a save writes into
// that head, the comment and date of the next change-log entry, and the change log (the block's
// lines after the head). The whole saved unit a window shows after a save is no part of it: it
// is the window's (saved_unit_view.h).
struct EditingState {
    std::string unitPath;
    StringList head;
    std::string project;
    std::string year;
    std::string company;
    std::string comment;
    std::chrono::year_month_day entryDate = localToday();
    LineBuffer changeLog;

    // The file unitPath led to when the unit was opened (absolute, no symbolic links), set
    // by a successful readUnit: the save reads and writes that file and no other, whatever
    // link takes the place of it or of a folder on its way; empty when no read succeeded.
    std::string unitTarget;

    // The block (every line before the unit line) as it stood on disk after the last read or
    // save: a save refuses to write over a block that another program has changed since.
    BlockFingerprint blockOnDisk;

    // What the last open or save did by itself that the user must hear of: a save of the unit
    // that was stopped halfway and whose old content it put back. The window shows it in the
    // status bar, the command line on stderr.
    std::vector<Message> notices;
    // A journal of a stopped save that the last open found and left alone, since an open only
    // reads (save_journal.h): what it is; its message is among the notices too.
    std::optional<InterruptedSave> interruptedSave;
    // Set when the unit was opened with a head in another form: its line 3 or 5 is not the
    // tool's own. The state then holds the default block in place of that head, as adopt
    // puts it in front, and a save is refused until the unit has a block of the tool's own.
    std::optional<ForeignHeadLine> foreignHead;

    // The code page the user or the team named for 8-bit units (empty: none, windows-1252):
    // set before a read, which decides the unit's encoding with it.
    std::string codePageSetting;
    // The unit's encoding as the last read decided it from all its bytes; none before a read.
    // The fields and the change log above hold text in it (UTF-8 for a UTF-16 unit), and a
    // save refuses a unit whose encoding another program changed since.
    std::optional<UnitEncoding> encoding;

    // The file as the last open read it, for the save after it (snapshotForSave, save_transaction.h);
    // none once a save has taken it, and none in a copy of the state.
    KeptSnapshot openedFile;
};

}  // namespace quill
