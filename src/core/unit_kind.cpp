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

constexpr std::array<std::string_view, 4> sourceWords = {"unit", "program", "library", "package"};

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

// Where the code starts: past blanks, // comments, { } and (* *) comments and directives (which
// are read as not nesting; the first word is all that is asked). The text's size when there is
// none; no value when a comment runs past the bytes at hand.
std::optional<std::size_t> codeStart(std::string_view text)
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
            end = text.find('}', pos);
            end = end == std::string_view::npos ? end : end + 1;
        } else if (c == '(' && pos + 1 < text.size() && text[pos + 1] == '*') {
            end = text.find("*)", pos + 2);
            end = end == std::string_view::npos ? end : end + 2;
        } else {
            return pos;
        }
        if (end == std::string_view::npos)
            return c == '/' ? text.size() : std::optional<std::size_t>();
        pos = end;
    }
    return text.size();
}

}  // namespace

bool refuseUnlessPascalSource(std::string_view bytes, bool whole, const std::string &path)
{
    if (isIncludeFileName(path))
        return true;
    std::optional<std::size_t> start = codeStart(bytes);
    if (!start && whole)
        start = bytes.size();
    if (!start || (*start == bytes.size() && !whole))
        return false;

    std::size_t wordEnd = *start;
    while (wordEnd < bytes.size() && isWordByte(bytes[wordEnd]))
        ++wordEnd;
    std::string word(bytes.substr(*start, wordEnd - *start));
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (std::find(sourceWords.begin(), sourceWords.end(), word) != sourceWords.end())
        return true;

    const std::size_t lineEnd = std::min(bytes.find_first_of("\r\n", *start), bytes.size());
    const std::string what =
        *start == bytes.size()
            ? "it holds no code"
            : "its code begins with \"" + quotedLine(bytes.substr(*start, lineEnd - *start))
                  + "\", not with unit, program, library or package";
    throw Refusal(RefusalKind::notPascalUnit,
                  path + " is not a Pascal unit: " + what
                      + ", so it gets no Copyright/ID block. An include file gets one when its"
                        " name ends in .inc.");
}

}  // namespace quill
