#include "changelog_entry.h"
#include "editing_state.h"
#include "quill_error.h"
#include "test_support.h"
#include "unit_encoding.h"
#include "unit_reader.h"
#include "unit_writer.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

using test::failureOf;
using test::fixturePath;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// A save of `state` is refused, as the encoding its unit was opened in (`opened`) is no longer
// the one its bytes give (`now`).
void expectEncodingChangedRefusal(EditingState &state, const std::string &opened,
                                  const std::string &now)
{
    try {
        saveUnitFile(state);
        ADD_FAILURE() << "saved although the encoding changed from " << opened << " to " << now;
    } catch (const Refusal &refusal) {
        EXPECT_EQ(refusal.kind, RefusalKind::encodingChanged);
        EXPECT_EQ(std::string(refusal.what()),
                  "Another program changed the encoding of " + state.unitPath + " from " + opened
                      + " to " + now + " since it was opened: nothing was written. Open it again.");
    }
}

struct Decision {
    const char *fixture;
    const char *codePageSetting;
    const char *name;
    bool mixed;
};

// Each fixture unit as a read decides it, from all its bytes.
class DecidedEncoding : public ::testing::TestWithParam<Decision> {};

TEST_P(DecidedEncoding, ComesFromTheWholeUnit)
{
    const Decision &decision = GetParam();
    EditingState state;
    state.codePageSetting = decision.codePageSetting;
    openUnit(state, fixturePath(std::string("encodings/") + decision.fixture));
    ASSERT_TRUE(state.encoding.has_value());
    EXPECT_EQ(state.encoding->name(), decision.name);
    EXPECT_EQ(state.encoding->mixed, decision.mixed);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DecidedEncoding,
    ::testing::Values(
        Decision{"ascii.pas", "", "utf-8", false},
        Decision{"ascii.pas", "windows-1250", "windows-1250", false},
        Decision{"utf8.pas", "windows-1250", "utf-8", false},
        Decision{"utf8_bom.pas", "", "utf-8-bom", false},
        Decision{"utf16le_bom.pas", "", "utf-16le", false},
        Decision{"utf16be_bom.pas", "windows-1251", "utf-16be", false},
        // The block is plain ASCII: only the body's bytes tell.
        Decision{"ascii_block_cp1252_body.pas", "", "windows-1252", false},
        Decision{"cp1252_block.pas", "", "windows-1252", false},
        Decision{"cp1250.pas", "windows-1250", "windows-1250", false},
        Decision{"cp1251.pas", "windows-1251", "windows-1251", false},
        Decision{"mixed_utf8_block_cp1252_body.pas", "", "windows-1252", true}));

struct Evidence {
    std::string bytes;
    std::string setting;
    std::string name;
    bool mixed;
};

// The rules on small pieces of bytes, a UTF-8 sequence split between every two pieces.
TEST(UnitEncoding, RulesHoldWhereverThePiecesSplit)
{
    const Evidence cases[] = {
        {"", "", "utf-8", false},
        {"plain", "", "utf-8", false},
        {"plain", "koi8-r", "koi8-r", false},
        {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x96\x8B", "", "utf-8", false},
        {"Caf\xE9", "", "windows-1252", false},
        {"Caf\xE9", "iso-8859-2", "iso-8859-2", false},
        {"cut \xE2\x82", "", "windows-1252", false},
        {"overlong \xC0\xAF", "", "windows-1252", false},
        {"surrogate \xED\xA0\x80", "", "windows-1252", false},
        {"past U+10FFFF \xF4\x90\x80\x80", "", "windows-1252", false},
        {"\xC3\xA9 and \xE9", "", "windows-1252", true},
        {"\xEF\xBB\xBFok \xC3\xA9", "", "utf-8-bom", false},
        {"\xEF\xBB\xBFnot \xE9", "", "utf-8-bom", true},
        {"\xFF\xFEu\0", "", "utf-16le", false},
        {"\xFE\xFF\0u", "", "utf-16be", false},
    };
    for (const Evidence &c : cases) {
        for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
            EncodingEvidence evidence;
            evidence.add(std::string_view(c.bytes).substr(0, split));
            evidence.add(std::string_view(c.bytes).substr(split));
            const UnitEncoding decided = decideUnitEncoding(c.bytes, evidence, c.setting);
            EXPECT_EQ(decided.name(), c.name) << c.bytes << " split at " << split;
            EXPECT_EQ(decided.mixed, c.mixed) << c.bytes << " split at " << split;
        }
    }
}

TEST(UnitEncoding, Utf16ReadsAndWritesBackEveryCharacter)
{
    const std::string text = "ASCII, \xC3\xA9, \xE4\xB8\xAD, \xF0\x9F\x96\x8B\r\n";
    for (const bool bigEndian : {false, true}) {
        const std::string bytes = utf16FromUtf8(text, bigEndian);
        // Sixteen characters in seventeen units: the pen takes a surrogate pair.
        EXPECT_EQ(bytes.size(), 2 * 17u);
        EXPECT_EQ(utf8FromUtf16(bytes, bigEndian), text);
    }
    EXPECT_EQ(utf16FromUtf8("A\xC3\xA9", true), std::string("\0A\0\xE9", 4));
    EXPECT_EQ(utf16FromUtf8("A\xC3\xA9", false), std::string("A\0\xE9\0", 4));
    // An odd count of bytes, a low half alone, a high half with no low half behind it.
    for (const std::string &broken : {std::string("A\0B", 3), std::string("\x00\xDC", 2),
                                      std::string("\x00\xD8" "A\0", 4)})
        EXPECT_FALSE(utf8FromUtf16(broken, false).has_value());
}

TEST(UnitEncoding, BrokenUtf16UnitIsRefusedAtTheOpen)
{
    TempDir dir;
    const std::string path = dir.file("broken.pas");
    writeBytes(path, std::string("\xFF\xFE/\0/\0\x00\xDC", 8));
    EditingState state;
    EXPECT_EQ(failureOf([&] { openUnit(state, path); }),
              "This file starts with a UTF-16 byte-order mark but holds no UTF-16 text: it is "
              "not a Pascal text unit");
    EXPECT_FALSE(state.encoding.has_value());
}

// An entry saved into a UTF-16 unit: the same form and mark, and the body's bytes as they were.
TEST(UnitEncoding, Utf16UnitTakesAnEntryAndKeepsItsForm)
{
    for (const char *fixture : {"utf16le_bom.pas", "utf16be_bom.pas"}) {
        TempDir dir;
        const std::string path = dir.file("unit.pas");
        const std::string before = readBytes(fixturePath(std::string("encodings/") + fixture));
        writeBytes(path, before);
        EditingState state;
        openUnit(state, path);
        EXPECT_EQ(state.company, "M\xC3\xBCller GmbH");
        state.comment = "\xC3\x9C" "bernahme \xE4\xB8\xAD";
        state.entryDate = std::chrono::year{2026} / 12 / 17;
        ShortDateFormat format;
        format.pattern = "yyyy-mm-dd";
        addChangeLogEntry(state, format);
        saveUnitFile(state);

        const bool bigEndian = std::string_view(fixture).starts_with("utf16be");
        const std::string after = readBytes(path);
        ASSERT_EQ(after.substr(0, 2), before.substr(0, 2));
        const std::string entry = utf16FromUtf8("// 2026-12-17 \xC3\x9C" "bernahme \xE4\xB8\xAD\r\n",
                                                bigEndian);
        const std::string unitLine = utf16FromUtf8(
            bigEndian ? "unit Utf16Be;" : "unit Utf16Le;", bigEndian);
        const std::size_t bodyBefore = before.find(unitLine);
        const std::size_t bodyAfter = after.find(unitLine);
        ASSERT_NE(bodyBefore, std::string::npos);
        ASSERT_NE(bodyAfter, std::string::npos);
        EXPECT_EQ(after.substr(bodyAfter), before.substr(bodyBefore)) << fixture;
        EXPECT_EQ(after.size(), before.size() + entry.size()) << fixture;
        EXPECT_NE(after.find(entry), std::string::npos) << fixture;
        EXPECT_EQ(state.encoding->name(), bigEndian ? "utf-16be" : "utf-16le");
    }
}

// Fields given for one encoding are not written into a unit another program has since turned
// into another.
TEST(UnitEncoding, SaveRefusesAUnitWhoseEncodingChangedSinceTheOpen)
{
    TempDir dir;
    const std::string path = dir.file("unit.pas");
    const std::string before = readBytes(fixturePath("encodings/ascii.pas"));
    writeBytes(path, before);
    EditingState state;
    openUnit(state, path);
    ASSERT_EQ(state.encoding->name(), "utf-8");
    state.company = "M\xC3\xBCller";

    std::string changed = before;
    changed.replace(changed.find("'plain'"), 7, "'Gr\xF6\xDF" "e'");
    writeBytes(path, changed);
    expectEncodingChangedRefusal(state, "utf-8", "windows-1252");
    EXPECT_EQ(readBytes(path), changed);
}

// The save of a file the open read, unchanged since, takes the encoding the open decided only
// under the code page setting it was decided with: under another it is decided anew.
TEST(UnitEncoding, SaveDecidesAnewUnderAnotherCodePageSetting)
{
    TempDir dir;
    const std::string path = dir.file("unit.pas");
    const std::string before = readBytes(fixturePath("encodings/ascii.pas"));
    writeBytes(path, before);
    EditingState state;
    state.codePageSetting = "windows-1250";
    openUnit(state, path);
    ASSERT_EQ(state.encoding->name(), "windows-1250");
    state.company = "Zenith";

    state.codePageSetting = "windows-1251";
    expectEncodingChangedRefusal(state, "windows-1250", "windows-1251");
    EXPECT_EQ(readBytes(path), before);

    // Opened again under the new setting, it is saved.
    openUnit(state, path);
    state.company = "Zenith";
    saveUnitFile(state);
    EXPECT_EQ(state.encoding->name(), "windows-1251");
    EXPECT_NE(readBytes(path).find("Zenith"), std::string::npos);
}

TEST(UnitEncoding, BytesThatAreNoUtf8AreNotWrittenIntoAUtf8Unit)
{
    TempDir dir;
    const std::string path = dir.file("unit.pas");
    const std::string before = readBytes(fixturePath("encodings/utf8.pas"));
    writeBytes(path, before);
    EditingState state;
    openUnit(state, path);
    state.company = "M\xFCller";
    EXPECT_EQ(failureOf([&] { saveUnitFile(state); }),
              "Line 5 would hold bytes that are no utf-8 text: nothing was written.");
    EXPECT_EQ(readBytes(path), before);
}

// A unit whose UTF-8 byte-order mark stands before bytes that are no UTF-8 (found by the
// fuzzer: a Windows-1252 letter in its company) keeps those bytes through a save.
TEST(UnitEncoding, UnitThatMixesEncodingsKeepsItsOwnBytes)
{
    TempDir dir;
    const std::string path = dir.file("unit.pas");
    const std::string before = readBytes(fixturePath("encodings/utf8_bom_cp1252_company.pas"));
    writeBytes(path, before);
    EditingState state;
    openUnit(state, path);
    EXPECT_EQ(state.encoding->name(), "utf-8-bom");
    EXPECT_TRUE(state.encoding->mixed);
    saveUnitFile(state);
    EXPECT_EQ(readBytes(path), before);
}

}  // namespace
}  // namespace quill
