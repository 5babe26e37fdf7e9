#include "file_replace.h"

#include "file_errors.h"
#include "platform.h"
#include "save_journal.h"
#include "temp_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace quill {

namespace {

using platform::Descriptor;

// The same file with the same bytes as far as its status tells: a program that wrote to it or
// put another file in its place changed its size, its modification time or its identity.
bool isUnchanged(const FileStatus &now, const FileStatus &then)
{
    return now.identity == then.identity && now.size == then.size
           && now.modified == then.modified;
}

// File times are coarse (a clock tick, a second or two on some file systems and network
// disks): a change made shortly after the read can carry the same time as the read found, and
// a change of the same size then shows in the bytes alone.
constexpr std::int64_t coarseTimeSeconds = 2;

bool mayHaveChangedUnseen(const FileStatus &status, const FileSnapshot &before)
{
    return status.modified.seconds + coarseTimeSeconds >= before.readStarted().seconds;
}

// Whether the file holds exactly `bytes`: read through `leased` when it is given (a leased file
// is never opened again, since an open breaks the lease), else opened by `name` in `folder`.
bool holdsBytes(const platform::Folder &folder, const std::string &name, std::string_view bytes,
                const Descriptor *leased = nullptr)
{
    Descriptor opened;
    if (!leased) {
        opened = platform::openAt(folder, name, false);
        if (!opened)
            return false;
    }
    const Descriptor &file = leased ? *leased : opened;
    // A piece at a time: the unit may be large, and is already held once. The read goes a byte
    // past the expected end, so that a file that grew shows.
    constexpr std::size_t pieceBytes = 256 * 1024;
    std::string piece(pieceBytes, '\0');
    for (std::int64_t offset = 0;;) {
        const std::int64_t read = platform::readAt(file, piece.data(), piece.size(), offset);
        if (read < 0) {
            if (leased)
                return false;
            throwReadFailure();
        }
        const auto got = std::size_t(read);
        if (got > bytes.size() || std::string_view(piece.data(), got) != bytes.substr(0, got))
            return false;
        bytes.remove_prefix(got);
        offset += std::int64_t(got);
        if (got < piece.size())
            return bytes.empty();
    }
}

// Right before the file is replaced or written in place: `name` still names the file `before`
// read, and that file is as it was read. Another program may have had all the time the new
// bytes took to be written and flushed. `existing` is the file open; with `leased`, it holds a
// lease, and is read through rather than opened again.
void confirmStillTheFileRead(const platform::Folder &folder, const std::string &name,
                             const Descriptor &existing, const FileSnapshot &before,
                             const std::string &path,
                             bool leased = false)
{
    FileStatus opened;
    if (!platform::statOf(existing, opened) || !isUnchanged(opened, before.status()))
        throwChangedMeanwhile(path);
    FileStatus named;
    if (!platform::statAt(folder, name, named)) {
        const platform::SystemError error = platform::lastError();
        if (error.kind == platform::ErrorKind::notFound)
            throwChangedMeanwhile(path);
        throwCannotCreate(path, error.number);
    }
    if (named.isLink())
        throwReplacedByLink(path);
    if (!isUnchanged(named, before.status()))
        throwChangedMeanwhile(path);
    if (mayHaveChangedUnseen(opened, before)
        && !holdsBytes(folder, name, before.bytes(), leased ? &existing : nullptr))
        throwChangedMeanwhile(path);
}

// Where the bytes have to go: through symbolic links to the file itself, or the path as given
// when there is no such file yet.
std::string resolvedTarget(const std::string &path)
{
    const std::string real = platform::realPathOf(path);
    return real.empty() ? path : real;
}

// Writes the parts from the file's start a mebibyte at a time, every write starting on a page
// boundary: a write stopped by a kill then leaves each page of the file old or new, never
// part of each, as the journal's check of a stopped save takes it.
bool writeFromStart(const Descriptor &file, std::initializer_list<std::string_view> parts)
{
    constexpr std::size_t chunkBytes = std::size_t(1) << 20;
    std::string chunk;
    chunk.reserve(chunkBytes);
    std::int64_t offset = 0;
    const auto writeChunk = [&] {
        const bool written = platform::writeAllAt(file, chunk, offset);
        offset += std::int64_t(chunk.size());
        chunk.clear();
        return written;
    };
    for (std::string_view part : parts) {
        while (!part.empty()) {
            const std::size_t taken = std::min(chunkBytes - chunk.size(), part.size());
            chunk.append(part.substr(0, taken));
            part.remove_prefix(taken);
            if (chunk.size() == chunkBytes && !writeChunk())
                return false;
        }
    }
    return chunk.empty() || writeChunk();
}

bool writeInPlace(const Descriptor &file, std::initializer_list<std::string_view> parts,
                  std::int64_t newSize, std::int64_t oldSize)
{
    // Claiming the room first makes a full disk show before a byte of the file is overwritten.
    return platform::claimRoom(file, std::max(newSize, oldSize)) && writeFromStart(file, parts)
           && platform::truncateTo(file, newSize) && platform::syncFile(file);
}

// Writes over the file itself, keeping its inode and so its hard links, owner and attributes,
// behind a journal of its old bytes. On a failure the old bytes go back at once; when even that
// fails, the journal stays and the next open puts them back.
void overwriteInPlace(const platform::Folder &folder, const std::string &name,
                      const Descriptor &unit,
                      const FileStatus &old,
                      std::initializer_list<std::string_view> parts, const FileSnapshot &before,
                      const std::string &path)
{
    SaveJournal journal(folder, path, name, old, before.bytes(), parts);
    confirmStillTheFileRead(folder, name, unit, before, path);
    std::int64_t newSize = 0;
    for (const std::string_view part : parts)
        newSize += std::int64_t(part.size());

    journal.beginWrite();
    if (writeInPlace(unit, parts, newSize, std::int64_t(before.bytes().size()))) {
        journal.finish();
        return;
    }
    if (putBackOldBytes(unit, before.bytes()))
        journal.finish();
    throwStreamWriteError();
}

}  // namespace

PendingReplacement::PendingReplacement(std::string path, std::string name, platform::Folder folder,
                                       Descriptor existing,
                                       std::unique_ptr<TempFile> replacement)
    : path_(std::move(path)), name_(std::move(name)), folder_(std::move(folder)),
      existing_(std::move(existing)), replacement_(std::move(replacement))
{
}

PendingReplacement::PendingReplacement(PendingReplacement &&) noexcept = default;
PendingReplacement::~PendingReplacement() = default;

bool PendingReplacement::flushNewFile()
{
    return platform::syncFile(replacement_->file());
}

// A lease on the unit held from the last check through the rename: any other program's open of
// the unit breaks it, and the save then writes nothing.
class UnitLease {
public:
    explicit UnitLease(const Descriptor *unit) : unit_(unit)
    {
        // Another program that has the unit open for a moment (an append: open, write, close)
        // is waited for a little; one that keeps it open (an editor) leaves the check alone.
        for (int attempt = 0; unit_ && attempt < leaseAttempts; ++attempt) {
            const platform::LeaseResult result = platform::takeWriteLease(*unit_);
            held_ = result == platform::LeaseResult::taken;
            if (result != platform::LeaseResult::openElsewhere)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~UnitLease()
    {
        if (held_)
            platform::releaseLease(*unit_);
    }
    UnitLease(const UnitLease &) = delete;
    UnitLease &operator=(const UnitLease &) = delete;

    bool held() const { return held_; }
    bool unbroken() const { return platform::leaseUnbroken(*unit_); }

private:
    static constexpr int leaseAttempts = 20;
    const Descriptor *unit_;
    bool held_ = false;
};

void PendingReplacement::renameIntoPlace(const FileSnapshot *before,
                                         const Descriptor *heldUnit)
{
    // Closing can be the first moment a delayed write error shows.
    if (!replacement_->close())
        throwStreamWriteError();
    // A lease is granted only to the one open of the file: the lock's.
    if (before && heldUnit)
        existing_.reset();
    const UnitLease lease(before ? heldUnit : nullptr);
    if (before) {
        const Descriptor none;
        const Descriptor *unit = lease.held() || !existing_ ? heldUnit : &existing_;
        confirmStillTheFileRead(folder_, name_, unit ? *unit : none, *before, path_,
                                lease.held());
    }
    existing_.reset();  // no longer needed, and on Windows it would stand in the rename's way
    if (lease.held()) {
        if (!lease.unbroken())
            throwChangedMeanwhile(path_);
        // Swapped rather than renamed, so that an open that reached the old file in the
        // instant of the swap can be answered by swapping back: what it writes then goes into
        // the unit, and this save writes nothing.
        if (replacement_->exchangeWith(name_)) {
            if (lease.unbroken()) {
                replacement_->discard();  // the old file, now under the temporary name
                return;
            }
            if (replacement_->exchangeWith(name_))
                throwChangedMeanwhile(path_);
            throwCannotCreate(path_, platform::lastError().number);
        }
    }
    if (!replacement_->renameOver(name_))
        throwCannotCreate(path_, platform::lastError().number);
}

void replaceFileContents(const std::string &path, std::string_view bytes,
                         const FileSnapshot *before, const Descriptor *heldUnit)
{
    replaceFileContents(path, {bytes}, before, heldUnit);
}

void replaceFileContents(const std::string &path, std::initializer_list<std::string_view> parts,
                         const FileSnapshot *before, const Descriptor *heldUnit)
{
    std::optional<PendingReplacement> pending = writeReplacement(path, parts, before, Flush::now);
    if (!pending)
        return;
    pending->renameIntoPlace(before, heldUnit);
    platform::syncFolder(pending->folder());
}

bool SweptFolders::firstVisit(const platform::Folder &folder)
{
    FileStatus status;
    if (!platform::statOf(folder.handle(), status))
        return true;
    return seen_.insert(status.identity).second;
}

std::optional<PendingReplacement> writeReplacement(
    const std::string &path, std::initializer_list<std::string_view> parts,
    const FileSnapshot *before, Flush flush, SweptFolders *swept)
{
    const auto [folderPath, name] = platform::folderAndName(before ? path : resolvedTarget(path));

    const platform::Folder folder = platform::openFolder(folderPath, before != nullptr);
    if (!folder) {
        const platform::SystemError error = platform::lastError();
        if (before && error.kind == platform::ErrorKind::throughLink)
            throwReplacedByLink(path);
        throwCannotCreate(path, error.number);
    }
    if (!swept || swept->firstVisit(folder))
        sweepStaleTempFiles(folder);

    // Renaming needs only the folder's permission: ask the file itself whether it may be
    // written, without truncating it, so that a read-only file stays read-only. Never through
    // a symbolic link: one standing here now was not there when the target was settled.
    FileStatus old;
    Descriptor existing = platform::openForWritingAt(folder, name);
    if (!existing) {
        const platform::SystemError error = platform::lastError();
        if (before && platform::statAt(folder, name, old) && old.isLink())
            throwReplacedByLink(path);
        const bool missing = error.kind == platform::ErrorKind::notFound;
        if (before && missing)
            throwChangedMeanwhile(path);
        if (!missing)
            throwCannotCreate(path, error.number);
    } else {
        if (!platform::statOf(existing, old))
            throwCannotCreate(path, platform::lastError().number);
        // Devices and pipes cannot be replaced by a renamed file.
        if (!old.isRegular())
            throwCannotCreate(path, EINVAL);
        if (before && !isUnchanged(old, before->status()))
            throwChangedMeanwhile(path);
    }

    // A new file can carry neither the old one's other names nor an owner, group or attribute
    // this user may not give; with the old bytes at hand the file is written in place instead.
    const bool hardLinked = before && existing && old.linkCount > 1;
    std::unique_ptr<TempFile> replacement;
    bool inPlace = hardLinked || (before && existing && !platform::renamesOverOpenFiles());
    if (!inPlace) {
        replacement = std::make_unique<TempFile>(folder);
        if (!replacement->created())
            throwCannotCreate(path, platform::lastError().number);
        if (existing && !platform::copyOwner(replacement->file(), old)) {
            if (before)
                inPlace = true;
            else
                platform::keepGroup(replacement->file(), old);
        }
        if (existing && !inPlace && !platform::copyAttributes(existing, replacement->file())
            && before)
            inPlace = true;
    }
    if (inPlace) {
        replacement.reset();
        overwriteInPlace(folder, name, existing, old, parts, *before, path);
        return std::nullopt;
    }

    // After the attributes: an ACL set there also sets the permission bits.
    const std::uint32_t permissions =
        existing ? old.permissions : 0666 & ~platform::currentUmask();
    if (!platform::setMode(replacement->file(), permissions))
        throwCannotCreate(path, platform::lastError().number);
    for (const std::string_view part : parts) {
        if (!platform::writeAll(replacement->file(), part))
            throwStreamWriteError();
    }
    if (flush == Flush::now && !platform::syncFile(replacement->file()))
        throwStreamWriteError();
    return PendingReplacement(path, name, folder, std::move(existing),
                              std::move(replacement));
}

}  // namespace quill
