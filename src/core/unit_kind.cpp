#include "unit_kind.h"

#include "byte_order_mark.h"
#include "head_form.h"
#include "quill_error.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace quill {

namespace {

// A program's heading may be left out, so its uses clause can come first.
constexpr std::array<std::string_view, 5> sourceWords = {"unit", "program", "library", "package",
                                                         "uses"};

bool isIncludeFileName(const std::string &path)
{
    const std::string_view name = path;
    if (name.size() < 4)
        return false;
    std::string extension(name.substr(name.size() - 4));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".inc";
}

bool isWordByte(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Just past the end of a comment whose text starts at `from`, opened by `opener` and closed
// by `closer`; one more level for each opener inside when comments nest. npos when it runs on.
std::size_t commentEnd(std::string_view text, std::size_t from, std::string_view opener,
                       std::string_view closer, bool nested)
{
    long depth = 1;
    for (std::size_t pos = from; pos < text.size();) {
        if (text.substr(pos).starts_with(closer)) {
            pos += closer.size();
            if (--depth == 0)
                return pos;
        } else if (nested && text.substr(pos).starts_with(opener)) {
            pos += opener.size();
            ++depth;
        } else {
            ++pos;
        }
    }
    return std::string_view::npos;
}

// Where the code starts: past blanks, // comments, { } and (* *) comments and directives, read
// as nesting (Free Pascal's default) or not (Delphi's). The text's size when there is none; no
// value when a comment runs past the bytes at hand.
std::optional<std::size_t> codeStart(std::string_view text, bool nested)
{
    std::size_t pos = text.starts_with(utf8ByteOrderMark) ? utf8ByteOrderMark.size() : 0;
    while (pos < text.size()) {
        const char c = text[pos];
        std::size_t end = pos;
        if (static_cast<unsigned char>(c) <= 0x20) {
            end = pos + 1;
        } else if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '/') {
            end = text.find_first_of("\r\n", pos);
        } else if (c == '{') {
            end = commentEnd(text, pos + 1, "{", "}", nested);
        } else if (c == '(' && pos + 1 < text.size() && text[pos + 1] == '*') {
            end = commentEnd(text, pos + 2, "(*", "*)", nested);
        } else {
            return pos;
        }
        if (end == std::string_view::npos)
            return c == '/' ? text.size() : std::optional<std::size_t>();
        pos = end;
    }
    return text.size();
}

bool beginsWithSourceWord(std::string_view bytes, std::size_t start)
{
    std::size_t wordEnd = start;
    while (wordEnd < bytes.size() && isWordByte(bytes[wordEnd]))
        ++wordEnd;
    std::string word(bytes.substr(start, wordEnd - start));
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return std::find(sourceWords.begin(), sourceWords.end(), word) != sourceWords.end();
}

}  // namespace

bool refuseUnlessPascalSource(std::string_view bytes, bool whole, const std::string &path)
{
    if (isIncludeFileName(path))
        return true;
    // Either reading of the comments in front will do: the compilers differ there.
    std::optional<std::size_t> start;
    for (const bool nested : {true, false}) {
        std::optional<std::size_t> found = codeStart(bytes, nested);
        if (!found && whole)
            found = bytes.size();
        if (!found || (*found == bytes.size() && !whole))
            return false;
        if (beginsWithSourceWord(bytes, *found))
            return true;
        start = start ? std::min(*start, *found) : *found;
    }

    const std::size_t lineEnd = std::min(bytes.find_first_of("\r\n", *start), bytes.size());
    FailureFields fields;
    fields.path = path;
    fields.holdsCode = *start != bytes.size();
    if (fields.holdsCode)
        fields.quoted = quotedLine(bytes.substr(*start, lineEnd - *start));
    throw Refusal(RefusalKind::notPascalUnit, fields);
}

}  // namespace quill
