#include "code_page.h"
#include "quill_error.h"
#include "unit_codec.h"
#include "unit_encoding.h"

#include <gtest/gtest.h>

namespace unit_text {
namespace {

quill::UnitEncoding codePage(const std::string &name)
{
    return {quill::EncodingForm::codePage, name};
}

std::string allBytes()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(char(value));
    return bytes;
}

// The system's converter has these code pages, by their usual names and the others they go by.
TEST(CodePage, NamesTakeTheirUsualForm)
{
    const std::pair<const char *, const char *> names[] = {
        {"windows-1252", "windows-1252"}, {"CP1250", "windows-1250"},
        {"Windows_1251", "windows-1251"}, {"cp1258", "windows-1258"},
        {"ISO-8859-2", "iso-8859-2"},     {"iso8859-15", "iso-8859-15"},
        {"KOI8-R", "koi8-r"},             {"cp850", "cp850"},
        {"IBM866", "cp866"},
    };
    for (const auto &[given, usual] : names) {
        const std::optional<CodePage> page = CodePage::named(given);
        ASSERT_TRUE(page.has_value()) << given;
        EXPECT_EQ(page->name(), usual);
    }
}

// Multi-byte code pages can hide a quote or a brace in a character's second byte; the rest is
// no code page at all.
TEST(CodePage, OnlySingleByteCodePagesOverAsciiAreTaken)
{
    for (const char *name : {"cp932", "cp936", "cp949", "cp950", "shift_jis", "utf-8",
                             "utf-16", "windows-1249", "cp1252x", "latin-1", "", "cp037"})
        EXPECT_FALSE(CodePage::named(name).has_value()) << name;
    EXPECT_FALSE(isKnownCodePage("cp932"));
    EXPECT_EQ(unknownCodePageText("cp932"),
              "The code page \"cp932\" is not known here: Quillmark writes the single-byte code "
              "pages over ASCII (windows-1250 to windows-1258, iso-8859-1 to iso-8859-16, "
              "koi8-r, koi8-u, cp437, cp850, cp852, cp866)");
}

// Every byte of every code page reads as one character and that character writes the same
// byte, undefined bytes included.
TEST(UnitCodec, EveryByteComesBackInEveryCodePage)
{
    for (const char *name : {"windows-1250", "windows-1251", "windows-1252", "windows-1253",
                             "windows-1255", "iso-8859-2", "iso-8859-3", "koi8-r", "cp850"}) {
        const UnitCodec codec(codePage(name));
        const std::u16string text = codec.decode(allBytes());
        EXPECT_EQ(text.size(), 256u) << name;
        EXPECT_EQ(codec.encode(text), allBytes()) << name;
    }
}

struct Reading {
    const char *codePage;
    std::string bytes;
    std::u16string text;
};

TEST(UnitCodec, CodePagesReadAsTheirCharacters)
{
    const Reading readings[] = {
        {"windows-1252", "M\xFCller \x80 \x93x\x94", u"M\u00FCller \u20AC \u201Cx\u201D"},
        // The bytes windows-1252 leaves undefined read as the C1 controls of their value.
        {"windows-1252", "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
        {"windows-1250", "\x8A" "koda \xF8", u"\u0160koda \u0159"},
        {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
    };
    for (const Reading &reading : readings) {
        const UnitCodec codec(codePage(reading.codePage));
        EXPECT_EQ(codec.decode(reading.bytes), reading.text) << reading.codePage;
        EXPECT_EQ(codec.encode(reading.text), reading.bytes) << reading.codePage;
    }
}

// A UTF-8 unit's bytes that are no UTF-8 (only a unit with a byte-order mark can hold them)
// come back as they were; they print as U+FFFD.
TEST(UnitCodec, Utf8UnitKeepsBytesThatAreNoUtf8)
{
    const UnitCodec codec(quill::UnitEncoding{quill::EncodingForm::utf8WithByteOrderMark, {}});
    const std::string bytes = "ok \xC3\xA9 cut \xE4\xB8 alone \xFF";
    EXPECT_EQ(codec.encode(codec.decode(bytes)), bytes);
    EXPECT_EQ(codec.toUtf8(bytes), "ok \xC3\xA9 cut \xEF\xBF\xBD\xEF\xBF\xBD alone \xEF\xBF\xBD");
}

struct Unencodable {
    quill::UnitEncoding encoding;
    std::string utf8;
    long line;
    std::string text;
};

TEST(UnitCodec, CharacterTheEncodingCannotHoldIsRefusedByName)
{
    const Unencodable cases[] = {
        {codePage("windows-1252"), "\xE4\xB8\xAD\xE6\x96\x87", 5,
         "The character \"\xE4\xB8\xAD\" cannot be saved in this unit's encoding (windows-1252) "
         "on line 5: nothing was written."},
        {codePage("windows-1250"), "M\xC3\xBCller \xE2\x82\xAC \xC3\xA5", 3,
         "The character \"\xC3\xA5\" cannot be saved in this unit's encoding (windows-1250) on "
         "line 3: nothing was written."},
        {codePage("windows-1251"), "\xF0\x9F\x96\x8B", 0,
         "The character \"\xF0\x9F\x96\x8B\" cannot be saved in this unit's encoding "
         "(windows-1251): nothing was written."},
    };
    for (const Unencodable &c : cases) {
        try {
            UnitCodec(c.encoding).fromUtf8(c.utf8, c.line);
            ADD_FAILURE() << "no refusal for " << c.utf8;
        } catch (const quill::Refusal &refusal) {
            EXPECT_EQ(refusal.kind, quill::RefusalKind::unencodableCharacter);
            EXPECT_EQ(refusal.line, c.line);
            EXPECT_EQ(std::string(refusal.what()), c.text);
        }
    }
    EXPECT_EQ(UnitCodec(codePage("windows-1250")).fromUtf8("\xC5\xA0koda"), "\x8Akoda");
}

TEST(UnitCodec, UnknownCodePageIsNamed)
{
    try {
        UnitCodec codec(codePage("cp932"));
        FAIL() << "a codec for a multi-byte code page";
    } catch (const quill::QuillError &error) {
        EXPECT_EQ(std::string(error.what()), unknownCodePageText("cp932"));
    }
}

}  // namespace
}  // namespace unit_text
