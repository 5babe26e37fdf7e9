#pragma once

#include "file_snapshot.h"
#include "platform.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <cstdint>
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
// about when it was read, the same bytes. `heldUnit`, the file open under the unit's lock
// (unit_lock.h), is given a write lease on Linux from that check through the rename where the
// system grants one (the file is this user's or the user is root, on a local file system): any
// other program's open of the unit meanwhile breaks it, and the save writes nothing ("... was
// changed by another program during the save ..."). The new file is swapped with the old one
// rather than renamed over it, so that an open that reached the old file in that instant is
// answered by swapping back. Without a lease, the check alone stands.
//
// Failures, after which the old file holds its old bytes:
// - "Cannot create file "<full path>". <system text>" when the file may not be written or no
//   new file (or journal) can be made beside it;
// - "Stream write error" when writing or flushing stops short (full disk, file size limit);
// - with `before`: "<path> was replaced by a symbolic link since it was opened: nothing was
//   written. Open it again."; "<path> was changed by another program during the save: nothing
//   was written. Save it again." when the file is no longer the one `before` read.
void replaceFileContents(const std::string &path, std::initializer_list<std::string_view> parts,
                         const FileSnapshot *before = nullptr,
                         const platform::Descriptor *heldUnit = nullptr);
void replaceFileContents(const std::string &path, std::string_view bytes,
                         const FileSnapshot *before = nullptr,
                         const platform::Descriptor *heldUnit = nullptr);

class TempFile;

// A new file written beside the file it is to replace, waiting for its rename: the second half
// of replaceFileContents, for a caller that flushes many new files at once (save_batch.h).
// Dropped before renameIntoPlace, it removes the new file and the old one stays as it is.
class PendingReplacement {
public:
    PendingReplacement(std::string path, std::string name, platform::Folder folder,
                       platform::Descriptor existing, std::unique_ptr<TempFile> replacement);
    PendingReplacement(PendingReplacement &&) noexcept;
    ~PendingReplacement();

    // The folder the file stands in, open.
    const platform::Folder &folder() const { return folder_; }
    // Flushes the new file by itself; false when a write to it failed.
    bool flushNewFile();
    // Checks once more that the file is the one `before` read, then renames the new file over
    // it, under a lease on `heldUnit` as replaceFileContents takes one; the folder is not
    // flushed. Throws as replaceFileContents does.
    void renameIntoPlace(const FileSnapshot *before,
                         const platform::Descriptor *heldUnit = nullptr);

private:
    std::string path_;
    std::string name_;
    platform::Folder folder_;
    platform::Descriptor existing_;
    std::unique_ptr<TempFile> replacement_;
};

enum class Flush { now, later };

// The folders a run has swept of stale temporary files already: a run that saves many units of
// one folder sweeps it once, not once a unit over its own waiting files.
class SweptFolders {
public:
    // True the first time it is asked about a folder.
    bool firstVisit(const platform::Folder &folder);

private:
    std::set<FileIdentity> seen_;
};

// replaceFileContents up to the rename: the new file written, given the old one's permissions,
// owner and attributes, and (with Flush::now) flushed. Empty when the file had to be written
// in place instead (hard links, or an owner or attribute the new file could not be given):
// then it is written and flushed already, and nothing is pending.
// With `swept`, the folder is swept only on its first visit.
std::optional<PendingReplacement> writeReplacement(
    const std::string &path, std::initializer_list<std::string_view> parts,
    const FileSnapshot *before, Flush flush, SweptFolders *swept = nullptr);

}  // namespace quill
