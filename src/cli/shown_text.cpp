/*
 * Makes text from outside fit for one line of terminal output by escaping control characters and
 * malformed UTF-8. escapeInto does the work: it walks the text by whole sequences, as measured by
 * utf8SequenceAt, and either copies a sequence or escapes its bytes. shownText is that alone,
 * shownPath adds the decision whether to quote, and lineAbout joins the two into a message line.
 */
#include "shown_text.h"

#include <cctype>

namespace cli {

namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0 where there is none.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead < 0x80)
        return 1;
    // 0x80 to 0xbf are continuation bytes and 0xc0 and 0xc1 could only start overlong forms, so
    // none of them counts as a lead byte.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;  // no overlong forms
        high = lead == 0xed ? 0x9f : 0xbf;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        // After 0xf0 a second byte below 0x90 would be overlong; after 0xf4 one above 0x8f would
        // pass U+10FFFF, the last code point.
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    // Must come before the reads below, as a sequence may be cut off by the end of the text.
    if (at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf)
            return 0;
    }
    return length;
}

// Three digits even for small values, so that a digit following in the text is not read as part of
// the escape: ESC, 27, gives \033.
void appendOctal(std::string &out, unsigned char byte)
{
    out += '\\';
    out += char('0' + (byte >> 6));
    out += char('0' + ((byte >> 3) & 7));
    out += char('0' + (byte & 7));
}

void appendEscaped(std::string &out, unsigned char byte)
{
    switch (byte) {
    case '\a': out += "\\a"; break;
    case '\b': out += "\\b"; break;
    case '\t': out += "\\t"; break;
    case '\n': out += "\\n"; break;
    case '\v': out += "\\v"; break;
    case '\f': out += "\\f"; break;
    case '\r': out += "\\r"; break;
    default: appendOctal(out, byte);
    }
}

// `text` escaped; with `quoted`, " and \ too, as inside git's quotes. Returns whether anything
// had to be escaped besides those two.
bool escapeInto(std::string &out, std::string_view text, bool quoted)
{
    bool escaped = false;
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const std::size_t length = utf8SequenceAt(text, at);
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F in UTF-8.
        const bool c1 = length == 2 && byte == 0xc2
                        && static_cast<unsigned char>(text[at + 1]) <= 0x9f;
        if (length == 0 || byte < 0x20 || byte == 0x7f || c1) {
            // A malformed sequence gives up one byte only, and the search starts afresh at the
            // next, so good text after it survives: byte E9 followed by "a" becomes \351a.
            const std::size_t count = length == 0 ? 1 : length;
            for (std::size_t i = 0; i < count; ++i)
                appendEscaped(out, static_cast<unsigned char>(text[at + i]));
            at += count;
            escaped = true;
            continue;
        }
        if (quoted && (byte == '"' || byte == '\\'))
            out += '\\';
        out.append(text.substr(at, length));
        at += length;
    }
    return escaped;
}

bool safeFirstCharacter(std::string_view path)
{
    if (path.empty())
        return false;
    const auto first = static_cast<unsigned char>(path.front());
    if (first >= 0x80)
        return true;  // a letter beyond ASCII; a control of C1 is escaped anyway
    if (std::isalnum(first))
        return true;
    constexpr std::string_view safe = "./\\_~-+@";
    return safe.find(char(first)) != std::string_view::npos;
}

}  // namespace

std::string shownText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    escapeInto(out, text, false);
    return out;
}

std::string shownPath(std::string_view path)
{
    std::string plain;
    if (!escapeInto(plain, path, false) && safeFirstCharacter(path))
        return plain;
    std::string quoted = "\"";
    escapeInto(quoted, path, true);
    return quoted + "\"";
}

std::string lineAbout(std::string_view path, std::string_view text)
{
    return shownPath(path) + ": " + shownText(text) + "\n";
}

}  // namespace cli
