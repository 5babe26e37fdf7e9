#pragma once

#include "file_snapshot.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace quill {

// Gives the file at `path` exactly the bytes of `parts`, one after the other, without ever
// leaving it cut. First the temporary files that stopped saves left in the folder go
// (sweepStaleTempFiles). The new bytes go to a new file in the same folder and are flushed to
// disk. Then, as a rule, that file gets the old file's permission bits, owner, group and
// extended attributes (POSIX ACLs among them) and is renamed over it.
//
// Without `before`, a `path` that is a symbolic link has its target replaced, so the link stays
// a link; the owner and the attributes are kept where the system allows it.
//
// With `before`, a snapshot of the file at `path` taken for this write under the unit's lock
// (unit_lock.h), `path` is a settled path (Links::refuse) and the file is kept whole in every
// respect: a file with more than one hard link, or whose owner, group or attributes the new
// file cannot be given, is written in place instead, behind a journal of its old bytes
// (save_journal.h), so that a save stopped at any point leaves the old bytes to be put back by
// the next open. If writing in place fails, the old bytes are written back at once. Right
// before the rename or the first byte written in place, the file is checked once more to be
// the one `before` read: the same file, size and modification time, and for a file changed
// about when it was read, the same bytes.
//
// Failures, after which the old file holds its old bytes:
// - "Cannot create file "<full path>". <system text>" when the file may not be written or no
//   new file (or journal) can be made beside it;
// - "Stream write error" when writing or flushing stops short (full disk, file size limit);
// - with `before`: "<path> was replaced by a symbolic link since it was opened: nothing was
//   written. Open it again."; "<path> was changed by another program during the save: nothing
//   was written. Save it again." when the file is no longer the one `before` read.
void replaceFileContents(const std::string &path, std::initializer_list<std::string_view> parts,
                         const FileSnapshot *before = nullptr);
void replaceFileContents(const std::string &path, std::string_view bytes,
                         const FileSnapshot *before = nullptr);

}  // namespace quill
