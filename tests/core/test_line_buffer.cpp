/*
 * Checks the line rules of LineBuffer and the bounds check of StringList::replace. The buffer has
 * two notions of a line: count goes by CR LF alone, while splitLines and appendLinesOf also break
 * at a lone CR or LF and stop at the first NUL. The tests mostly compare the whole text, so a
 * stray or missing break shows up as well as a wrong line.
 */
#include "line_buffer.h"
#include "quill_error.h"
#include "string_list.h"

#include <gtest/gtest.h>

using quill::LineBuffer;
using quill::StringList;
using Lines = std::vector<std::string>;

namespace {

LineBuffer bufferWith(const std::string &text)
{
    LineBuffer buffer;
    buffer.setText(text);
    return buffer;
}

TEST(LineBuffer, CountLeavesOutAnEmptyLastLine)
{
    // A lone CR or LF does not divide lines here, so "a\rb\nc" counts as 1. "\r\n\r\n" has three
    // physical lines, of which the empty last one is left out, giving 2.
    const struct {
        std::string text;
        std::size_t count;
    } cases[] = {
        {"", 0},           {"a", 1},         {"a\r\n", 1},    {"a\r\nb", 2},
        {"a\r\nb\r\n", 2}, {"\r\n", 1},      {"\r\n\r\n", 2}, {"a\rb\nc", 1},
        {"a\r\r\n", 1},    {"\r\n\r\nx", 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bufferWith(c.text).count(), c.count) << testing::PrintToString(c.text);
}

TEST(LineBuffer, InsertFollowsItsThreeCases)
{
    const struct {
        std::string before;
        std::size_t index;
        std::string after;
    } cases[] = {
        // physical line `index` exists: the line and CR LF go in at its start
        {"", 0, "s\r\n"},
        {"x", 0, "s\r\nx"},
        {"x\r\n", 1, "x\r\ns\r\n"},
        {"a\r\nb\r\nc\r\n", 1, "a\r\ns\r\nb\r\nc\r\n"},
        {"a\r\nb", 1, "a\r\ns\r\nb"},
        // only the line before exists and is not empty: CR LF and the line at its end
        {"x", 1, "x\r\ns"},
        {"a\r\nb", 2, "a\r\nb\r\ns"},
        // otherwise nothing happens
        {"", 1, ""},
        {"x\r\n", 3, "x\r\n"},
        {"x", 2, "x"},
    };
    for (const auto &c : cases) {
        LineBuffer buffer = bufferWith(c.before);
        buffer.insert(c.index, "s");
        EXPECT_EQ(buffer.text(), c.after) << testing::PrintToString(c.before) << " at " << c.index;
    }
}

TEST(LineBuffer, AppendIsInsertAtTheCount)
{
    // The result depends on the ending: "a" becomes "a\r\ns" with no final break, whereas "a\r\n"
    // becomes "a\r\ns\r\n".
    for (const std::string text : {"", "a", "a\r\n", "a\r\nb", "\r\n", "a\r", "a\r\n\r\n"}) {
        LineBuffer appended = bufferWith(text);
        LineBuffer inserted = bufferWith(text);
        appended.append("s");
        inserted.insert(inserted.count(), "s");
        EXPECT_EQ(appended.text(), inserted.text()) << testing::PrintToString(text);
    }
    LineBuffer buffer;
    // An empty line appended to an empty buffer still counts: the text becomes "\r\n" and the
    // count 1, so "b" lands on the second line.
    buffer.append("");
    buffer.append("b");
    EXPECT_EQ(buffer.text(), "\r\nb\r\n");
    EXPECT_EQ(buffer.count(), 2u);
}

TEST(LineBuffer, SplitAndAppendLinesOfBreakAtEveryKindOfLineBreakUpToTheFirstNul)
{
    // In "a\r\r\n" the first CR ends "a" and the CR LF ends an empty line. Texts holding a NUL are
    // built with an explicit length, because a plain literal would be cut there.
    const struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a\r\r\n", {"a", ""}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"\r\n", {""}},
        {std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
        {std::string("\0a", 2), {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(bufferWith(c.text).splitLines(), c.lines) << testing::PrintToString(c.text);

        // Another text's lines, appended, come out split the same way, each with its CR LF.
        LineBuffer appended = bufferWith("head\r\n");
        appended.appendLinesOf(c.text);
        std::string expected = "head\r\n";
        for (const auto &line : c.lines)
            expected += line + "\r\n";
        EXPECT_EQ(appended.text(), expected) << testing::PrintToString(c.text);
    }
}

TEST(LineBuffer, AssignReplacesTheTextWithTheListsLines)
{
    StringList list;
    list.append("one");
    list.append("");
    list.append("three");
    LineBuffer buffer = bufferWith("old text");
    buffer.assign(list);
    EXPECT_EQ(buffer.text(), "one\r\n\r\nthree\r\n");
    EXPECT_EQ(buffer.splitLines(), (Lines{"one", "", "three"}));

    // An empty list leaves no text at all, not a single CR LF.
    buffer.assign(StringList{});
    EXPECT_EQ(buffer.text(), "");
}

TEST(StringList, ReplaceOutsideTheListFailsAndChangesNothing)
{
    StringList list;
    for (const char *line : {"one", "two", "three"})
        list.append(line);
    const StringList before = list;

    // Three lines allow indexes 0 to 2. Index 3 is the first one past the end, and -1 must be
    // reported as it was passed.
    for (const long index : {3L, 4L, -1L}) {
        try {
            list.replace(index, "new");
            ADD_FAILURE() << "index " << index << " was accepted";
        } catch (const quill::QuillError &error) {
            EXPECT_EQ(std::string(error.what()),
                      "List index out of bounds (" + std::to_string(index) + ")");
        }
        EXPECT_EQ(list, before);
    }

    list.replace(2, "new");
    EXPECT_EQ(list.lines(), (Lines{"one", "two", "new"}));
}

}  // namespace
