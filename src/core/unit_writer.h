#pragma once

#include <string>

namespace quill {

struct EditingState;

// "Save Unit": rebuilds changeLog as the whole unit (head with the project and copyright
// lines made from the fields, the change log, then the body read again from disk from its first
// unit line on) and writes it over unitPath: the block in the unit's line ends (LF when
// every line break is a lone LF, CR LF otherwise) behind the UTF-8 byte-order mark the file
// had, then the body byte for byte as the file holds it. Then stores the company in the
// settings file at `settingsPath`. A failure stops the command where it
// arises; the unit on disk is either written whole or left as it was. A unit whose line 3 or 5
// is not the tool's own is refused (RefusalKind::foreignHead): a save rewrites those two lines.
// A save of the unit that was stopped halfway and whose old content this one put back first is
// told in state.notices.
void saveUnit(EditingState &state, const std::string &settingsPath);

// The unit file's part of the save, without the company setting: rebuilds
// changeLog and writes the unit. With `preview`, nothing is written: `preview` receives exactly the
// bytes the save would have written, and the checks that can refuse a save still run.
// The unit's lock (unit_lock.h) is held from the read to the write; what taking it did by
// itself replaces state.notices.
void saveUnitFile(EditingState &state, std::string *preview = nullptr);

// Refuses a save or an adopt over a block that another program changed since the unit was
// opened (RefusalKind::blockChangedElsewhere).
[[noreturn]] void refuseChangedBlock(const EditingState &state);

// saveUnitFile for a tool that leaves alone what needs no change: the file is written only when
// the saved bytes differ from it. True when they did and it was written.
bool saveUnitFileIfChanged(EditingState &state);

}  // namespace quill
