#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

class StringList;

// The change-log editor's text, seen through the line rules the commands rely on.
// The text holds lines separated by CR LF; every line a command adds brings its own CR LF.
class LineBuffer {
public:
    const std::string &text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    // Hands the text over, leaving the buffer empty.
    std::string takeText() { return std::move(text_); }

    // Physical lines less a trailing empty one: "" has 0 lines, "a\r\n" 1, "a\r\nb" 2.
    std::size_t count() const;

    void clear() { text_.clear(); }
    // Room for `bytes` characters in all, so that a long text is not copied again as it grows.
    void reserve(std::size_t bytes);
    void append(std::string_view line);
    // Appends text whose lines already end in CR LF, as it stands.
    void appendLineBrokenText(std::string_view text) { text_.append(text); }

    // Inserts at the start of physical line `index`; when that line does not exist but the one
    // before it does and is not empty, adds a line break and the line after it; otherwise does
    // nothing at all.
    void insert(std::size_t index, std::string_view line);

    // Splits the text up to its first NUL at CR LF, lone CR or lone LF; a final break starts
    // no further line.
    std::vector<std::string> splitLines() const;

    // Where the first line for which `test` holds starts (lines numbered from 1, split as
    // splitLines() splits them); the text's size when no line passes.
    std::size_t offsetOfFirstLine(
        const std::function<bool(std::string_view line, long number)> &test) const;

    // Appends the lines of `text`, split as splitLines() splits the editor's own text.
    void appendLinesOf(std::string_view text);

    void assign(const StringList &list);

private:
    std::string text_;
};

}  // namespace quill
