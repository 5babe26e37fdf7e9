#include "save_journal.h"

#include "byte_checksum.h"
#include "file_errors.h"
#include "journal_key.h"
#include "platform.h"
#include "quill_error.h"
#include "refusal_catalogue.h"
#include "temp_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

namespace quill {

namespace {

constexpr std::string_view journalSuffix = ".quillmark-journal";
constexpr std::string_view magic = "QuillmarkJrnl02\n";
constexpr std::size_t blockBytes = 4096;
// The fixed fields after the magic: header size, device, inode, old size, old checksum, new
// size, block size, block count; the block checksums and the header's keyed checksum follow.
constexpr std::size_t fixedFields = 8;
constexpr std::size_t fixedHeaderBytes = magic.size() + 8 * fixedFields;
constexpr std::size_t keyedChecksumBytes = 32;

void putNumber(std::string &out, std::uint64_t value)
{
    for (int index = 0; index < 8; ++index)
        out.push_back(char((value >> (8 * index)) & 0xff));
}

std::uint64_t numberAt(std::string_view bytes, std::size_t offset)
{
    std::uint64_t value = 0;
    for (int index = 0; index < 8; ++index)
        value |= std::uint64_t(static_cast<unsigned char>(bytes[offset + index])) << (8 * index);
    return value;
}

std::size_t blockCountFor(std::uint64_t size)
{
    return std::size_t((size + blockBytes - 1) / blockBytes);
}

// The checksum of every block of the new content, which comes in parts of any size.
std::vector<std::uint64_t> blockChecksums(std::initializer_list<std::string_view> parts)
{
    std::vector<std::uint64_t> sums;
    std::string straddling;
    for (std::string_view part : parts) {
        if (!straddling.empty()) {
            const std::size_t taken = std::min(blockBytes - straddling.size(), part.size());
            straddling.append(part.substr(0, taken));
            part.remove_prefix(taken);
            if (straddling.size() < blockBytes)
                continue;
            sums.push_back(checksum64(straddling));
            straddling.clear();
        }
        for (; part.size() >= blockBytes; part.remove_prefix(blockBytes))
            sums.push_back(checksum64(part.substr(0, blockBytes)));
        straddling.assign(part);
    }
    if (!straddling.empty())
        sums.push_back(checksum64(straddling));
    return sums;
}

// A journal as read back: whole when it is as long as its header says and its old bytes check
// out; keyed when its header carries this user's keyed checksum.
struct Journal {
    bool whole = false;
    bool keyed = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t newSize = 0;
    std::vector<std::uint64_t> newBlocks;
    std::string_view oldBytes;

    bool isOf(const FileStatus &unit) const
    {
        return FileIdentity{device, inode} == unit.identity;
    }

    bool isNewBlock(std::string_view block, std::size_t index) const
    {
        const std::uint64_t start = std::uint64_t(index) * blockBytes;
        return index < newBlocks.size()
               && block.size() == std::min<std::uint64_t>(blockBytes, newSize - start)
               && checksum64(block) == newBlocks[index];
    }

    bool isWhollyNew(std::string_view unit) const
    {
        if (unit.size() != newSize)
            return false;
        for (std::size_t offset = 0; offset < unit.size(); offset += blockBytes) {
            if (!isNewBlock(unit.substr(offset, blockBytes), offset / blockBytes))
                return false;
        }
        return true;
    }

    // The block that holds the new content's end, with old bytes after that end: a shorter
    // unit written whole and not yet cut to its size.
    bool isNewEndThenOld(std::string_view block, std::size_t offset) const
    {
        if (newSize <= offset || newSize >= offset + block.size()
            || offset + block.size() > oldBytes.size())
            return false;
        const std::size_t newPart = std::size_t(newSize - offset);
        const std::string_view oldPart = block.substr(newPart);
        return isNewBlock(block.substr(0, newPart), offset / blockBytes)
               && oldPart == oldBytes.substr(offset + newPart, oldPart.size());
    }

    // Whether every block of the unit is the old content's or the new content's, as a write in
    // place (or a putting back) that stopped leaves it; a block beyond the old end may also
    // still be zeros, as a crash can leave room the file had claimed.
    bool isOldAndNewMixed(std::string_view unit) const
    {
        const std::uint64_t shortest = std::min<std::uint64_t>(oldBytes.size(), newSize);
        const std::uint64_t longest = std::max<std::uint64_t>(oldBytes.size(), newSize);
        if (unit.size() < shortest || unit.size() > longest)
            return false;
        for (std::size_t offset = 0; offset < unit.size(); offset += blockBytes) {
            const std::string_view block = unit.substr(offset, blockBytes);
            const bool old =
                offset < oldBytes.size() && block == oldBytes.substr(offset, blockBytes);
            const bool zeros = offset >= oldBytes.size()
                               && block.find_first_not_of('\0') == std::string_view::npos;
            if (!old && !zeros && !isNewBlock(block, offset / blockBytes)
                && !isNewEndThenOld(block, offset))
                return false;
        }
        return true;
    }
};

std::string keyedChecksum(const std::string &key, std::string_view header)
{
    unsigned char digest[keyedChecksumBytes] {};
    if (!platform::keyedDigest(key, header, digest))
        return {};
    return std::string(reinterpret_cast<const char *>(digest), sizeof digest);
}

// The journal in `bytes`, its header checked against `key` (none: never keyed).
Journal parseJournal(std::string_view bytes, const std::optional<std::string> &key)
{
    Journal journal;
    if (bytes.size() < fixedHeaderBytes + keyedChecksumBytes || !bytes.starts_with(magic))
        return journal;
    const auto field = [&bytes](std::size_t index) {
        return numberAt(bytes, magic.size() + 8 * index);
    };
    const std::uint64_t headerBytes = field(0);
    const std::uint64_t oldSize = field(3);
    const std::uint64_t newSize = field(5);
    const std::uint64_t blockCount = field(7);
    if (field(6) != blockBytes || blockCount != blockCountFor(newSize)
        || headerBytes != fixedHeaderBytes + 8 * blockCount + keyedChecksumBytes
        || headerBytes > bytes.size() || bytes.size() - headerBytes != oldSize)
        return journal;
    journal.oldBytes = bytes.substr(headerBytes);
    journal.device = field(1);
    journal.inode = field(2);
    journal.newSize = newSize;
    for (std::size_t index = 0; index < blockCount; ++index)
        journal.newBlocks.push_back(numberAt(bytes, fixedHeaderBytes + 8 * index));
    journal.whole = checksum64(journal.oldBytes) == field(4);
    const std::size_t signedBytes = std::size_t(headerBytes) - keyedChecksumBytes;
    if (key) {
        const std::string expected = keyedChecksum(*key, bytes.substr(0, signedBytes));
        journal.keyed = !expected.empty()
                        && bytes.substr(signedBytes, keyedChecksumBytes) == expected;
    }
    return journal;
}

std::string journalHeader(const std::string &key, const FileStatus &unit,
                          std::string_view oldBytes,
                          std::initializer_list<std::string_view> newParts)
{
    std::uint64_t newSize = 0;
    for (const std::string_view part : newParts)
        newSize += part.size();
    const std::vector<std::uint64_t> newBlocks = blockChecksums(newParts);
    std::string header(magic);
    putNumber(header, fixedHeaderBytes + 8 * newBlocks.size() + keyedChecksumBytes);
    putNumber(header, unit.identity.device);
    putNumber(header, unit.identity.inode);
    putNumber(header, oldBytes.size());
    putNumber(header, checksum64(oldBytes));
    putNumber(header, newSize);
    putNumber(header, blockBytes);
    putNumber(header, newBlocks.size());
    for (const std::uint64_t sum : newBlocks)
        putNumber(header, sum);
    const std::string keyed = keyedChecksum(key, header);
    if (keyed.empty())
        throwStreamWriteError();
    return header + keyed;
}

bool readWhole(const platform::Descriptor &file, std::string &bytes)
{
    FileStatus status;
    if (!platform::statOf(file, status))
        return false;
    bytes.resize(std::size_t(status.size));
    return platform::readAllAt(file, bytes.data(), bytes.size(), 0);
}

// The names a journal of the unit may stand under in its folder: its own, and for a unit with
// more than one hard link any journal's, since the save may have gone through another name.
std::vector<std::string> journalCandidates(const platform::Folder &folder,
                                           const std::string &unitName,
                                           const FileStatus &status)
{
    std::vector<std::string> names{journalNameFor(unitName)};
    if (status.linkCount > 1) {
        for (std::string &name : platform::namesIn(folder)) {
            if (name.ends_with(journalSuffix) && name != names.front())
                names.push_back(std::move(name));
        }
    }
    return names;
}

void removeJournal(const platform::Folder &folder, const std::string &name)
{
    if (platform::removeAt(folder, name))
        platform::syncFolder(folder);
}

FailureFields journalFields(const std::string &shownPath, const std::string &journal)
{
    FailureFields fields;
    fields.path = shownPath;
    fields.journalPath = journal;
    return fields;
}

// What a journal found beside a unit is to a save of it.
struct Verdict {
    enum class Kind { notThisUnits, notTrusted, leftOver, oldBytesWaiting, changedSince };
    Kind kind = Kind::notThisUnits;
    JournalDistrust reason = JournalDistrust::notRegular;  // why it is not trusted
};

// Reads the journal `name` in `folder` into `bytes` and `journal` and judges it: whether it is
// the unit's, whether it may be trusted, and what the unit's bytes say about the stopped save.
// Only a journal under the unit's own name is taken for the unit's without saying so.
Verdict judgeJournal(const platform::Folder &folder, const std::string &name, bool ownName,
                     const platform::Descriptor &unit, const FileStatus &status,
                     const std::optional<std::string> &key,
                     std::string &bytes, Journal &journal)
{
    using Kind = Verdict::Kind;
    FileStatus found;
    if (!platform::statAt(folder, name, found))
        return {};
    const platform::Descriptor file = platform::openAt(folder, name, false);
    if (file && readWhole(file, bytes))
        journal = parseJournal(bytes, key);
    // A journal under another name is this unit's only when it says so.
    const bool namesUnit = journal.isOf(status);
    if (!ownName && !namesUnit)
        return {};
    const auto refuse = [](JournalDistrust reason) { return Verdict{Kind::notTrusted, reason}; };
    if (!found.isRegular())
        return refuse(JournalDistrust::notRegular);
    if (!platform::isThisUsersFile(folder, name, found))
        return refuse(JournalDistrust::othersJournal);
    if (!platform::ownsOrAdministers(status))
        return refuse(JournalDistrust::othersUnit);
    if (platform::othersMayReplaceFilesIn(folder))
        return refuse(JournalDistrust::othersMayAddFiles);
    if (!file)
        return refuse(JournalDistrust::unreadable);
    if (!journal.whole)
        return refuse(JournalDistrust::notWhole);
    if (!journal.keyed)
        return refuse(JournalDistrust::notThisUsersKey);
    if (!namesUnit)
        return refuse(JournalDistrust::otherFile);

    std::string current;
    if (!readWhole(unit, current))
        throwReadFailure();
    if (current == journal.oldBytes || journal.isWhollyNew(current))
        return {Kind::leftOver};
    // The stopped save wrote the unit only once its journal was whole on disk.
    if (journal.isOldAndNewMixed(current) && status.modified >= found.modified)
        return {Kind::oldBytesWaiting};
    return {Kind::changedSince};
}

}  // namespace

bool putBackOldBytes(const platform::Descriptor &unit, std::string_view oldBytes)
{
    FileStatus status;
    return platform::writeAllAt(unit, oldBytes, 0) && platform::statOf(unit, status)
           && (status.size == std::int64_t(oldBytes.size())
               || platform::truncateTo(unit, std::int64_t(oldBytes.size())))
           && platform::syncFile(unit);
}

std::string journalNameFor(const std::string &unitName)
{
    return "." + unitName + std::string(journalSuffix);
}

SaveJournal::SaveJournal(platform::Folder folder, const std::string &unitPath,
                         const std::string &unitName, const FileStatus &unit, std::string_view oldBytes,
                         std::initializer_list<std::string_view> newParts)
    : folder_(std::move(folder)), name_(journalNameFor(unitName))
{
    const std::string header = journalHeader(journalKeyForWriting(), unit, oldBytes, newParts);
    // Written whole under a name of its own first: the journal's name never holds one cut short.
    TempFile file(folder_);
    if (!file.created())
        throwCannotCreate(unitPath, platform::lastError().number);
    // It holds what the unit held, so it may be read by whoever may read the unit.
    const bool written = platform::setMode(file.file(), unit.permissions & 0666)
                         && platform::writeAll(file.file(), header)
                         && platform::writeAll(file.file(), oldBytes)
                         && platform::syncFile(file.file()) && file.close();
    if (!written)
        throwStreamWriteError();
    if (!file.renameUnlessTaken(name_))
        throwCannotCreate(unitPath, platform::lastError().number);
    platform::syncFolder(folder_);
}

SaveJournal::~SaveJournal()
{
    if (!done_ && !writing_)
        platform::removeAt(folder_, name_);
}

void SaveJournal::finish()
{
    removeJournal(folder_, name_);
    done_ = true;
}

bool journalMayStandBeside(const FileStatus &status, const std::string &resolvedPath)
{
    const auto [folderPath, unitName] = platform::folderAndName(resolvedPath);
    const platform::Folder folder = platform::openFolder(folderPath, false);
    if (!folder)
        return false;
    FileStatus journal;
    if (platform::statAt(folder, journalNameFor(unitName), journal))
        return true;
    if (status.linkCount <= 1)
        return false;
    const std::vector<std::string> names = platform::namesIn(folder);
    return std::any_of(names.begin(), names.end(),
                       [](const std::string &name) { return name.ends_with(journalSuffix); });
}

namespace {

// A journal found beside a unit that is, or may be, the unit's.
struct JudgedJournal {
    const platform::Folder &folder;
    const std::string &name;
    const std::string &path;
    const Verdict &verdict;
    const Journal &journal;
};

// Judges each journal in the unit's folder that may be the unit's, and hands every one that is
// not plainly another file's to `act`, until `act` returns false.
template <typename Act>
void judgeJournalsOf(const platform::Descriptor &unit, const FileStatus &status,
                     const std::string &resolvedPath, Act act)
{
    const auto [folderPath, unitName] = platform::folderAndName(resolvedPath);
    const platform::Folder folder = platform::openFolder(folderPath, false);
    if (!folder)
        return;
    const std::optional<std::string> key = journalKeyForReading();
    for (const std::string &name : journalCandidates(folder, unitName, status)) {
        std::string bytes;
        Journal journal;
        const Verdict verdict = judgeJournal(folder, name, name == journalNameFor(unitName),
                                             unit, status, key, bytes, journal);
        if (verdict.kind == Verdict::Kind::notThisUnits)
            continue;
        const std::string journalPath = folderPath + "/" + name;
        if (!act(JudgedJournal{folder, name, journalPath, verdict, journal}))
            return;
    }
}

}  // namespace

std::optional<Message> settleInterruptedSave(const platform::Descriptor &unit, bool writable,
                                             const FileStatus &status,
                                             const std::string &resolvedPath,
                                             const std::string &shownPath)
{
    using Kind = Verdict::Kind;
    std::optional<Message> notice;
    judgeJournalsOf(unit, status, resolvedPath, [&](const JudgedJournal &found) {
        const std::string &journalPath = found.path;
        const Verdict &verdict = found.verdict;
        switch (verdict.kind) {
        case Kind::notThisUnits:
            break;
        case Kind::notTrusted: {
            FailureFields fields = journalFields(shownPath, journalPath);
            fields.distrust = verdict.reason;
            throw Refusal(RefusalKind::untrustedJournal, fields);
        }
        case Kind::changedSince:
            throw Refusal(RefusalKind::interruptedSaveChangedSince,
                          journalFields(shownPath, journalPath));
        case Kind::leftOver:
            removeJournal(found.folder, found.name);
            break;
        case Kind::oldBytesWaiting:
            if (!writable)
                throwCannotCreate(shownPath, EACCES);
            if (!putBackOldBytes(unit, found.journal.oldBytes))
                throwStreamWriteError();
            removeJournal(found.folder, found.name);
            notice = putBackNotice(shownPath, journalPath);
            break;
        }
        return true;
    });
    return notice;
}

std::optional<InterruptedSave> lookAtInterruptedSave(const platform::Descriptor &unit,
                                                     const FileStatus &status,
                                                     const std::string &resolvedPath,
                                                     const std::string &shownPath)
{
    using Kind = Verdict::Kind;
    std::optional<InterruptedSave> seen;
    judgeJournalsOf(unit, status, resolvedPath, [&](const JudgedJournal &found) {
        const std::string &journalPath = found.path;
        switch (found.verdict.kind) {
        case Kind::notThisUnits:
            return true;
        case Kind::notTrusted:
            seen = InterruptedSave{
                InterruptedSave::Kind::notTrusted,
                untrustedJournalNotice(shownPath, journalPath, found.verdict.reason)};
            break;
        case Kind::changedSince:
            seen = InterruptedSave{InterruptedSave::Kind::changedSince,
                                   journalChangedSinceNotice(shownPath, journalPath)};
            break;
        case Kind::leftOver:
            seen = InterruptedSave{InterruptedSave::Kind::leftOver,
                                   leftOverJournalNotice(shownPath, journalPath)};
            break;
        case Kind::oldBytesWaiting:
            seen = InterruptedSave{InterruptedSave::Kind::oldBytesWaiting,
                                   oldBytesWaitingNotice(shownPath, journalPath)};
            break;
        }
        return false;
    });
    return seen;
}

}  // namespace quill
