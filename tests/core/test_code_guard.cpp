/*
 * Holds findCodeChange to tables of text pairs: a pair that differs in comments, blanks or line
 * ends between tokens must pass, and otherwise the answer names the line where code first differs.
 * Rows of Case go through check(), which compares the answer as a whole. The tests move from plain
 * comments and blanks to bytes that compilers read in more than one way, such as nested comments,
 * carets, Ctrl-Z and multi-line strings. The last ones put changes around a large shared body and
 * hold the form that is given only the new head to the answers of the whole check.
 */
#include "code_guard.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace quill {

// GoogleTest finds this printer by argument-dependent lookup, so it must stand in CodeChange's own
// namespace. Without it a failed comparison would not show the line and cause in readable form.
void PrintTo(const CodeChange &change, std::ostream *out)
{
    // The cause's numeric value is the index here, so the order must follow that of ChangeCause,
    // and a new cause needs its own entry.
    static const char *const causes[] = {"code", "nested comments", "string line ends"};
    *out << "line " << change.line << " of " << (change.inSavedText ? "after" : "before")
         << ": \"" << change.lineText << "\" (" << causes[int(change.cause)];
    // Line numbers start at 1, so 0 means that no nested comment is to blame and the second half
    // is left out.
    if (change.nestedOpenLine != 0)
        *out << ", nested on line " << change.nestedOpenLine << " of "
             << (change.nestedOpenInSavedText ? "after" : "before");
    *out << ")";
}

}  // namespace quill

using namespace quill;

namespace {

// `before` is the text as it stood and `after` the text to be saved; `expected` is empty where the
// check must find no change of code.
struct Case {
    const char *name;
    std::string before;
    std::string after;
    std::optional<CodeChange> expected;
};

// An expected change in the old text. The fields after the text are left at their defaults, which
// stand for a plain change of code with no nested comment named.
std::optional<CodeChange> inBefore(long line, std::string text)
{
    return CodeChange{line, false, std::move(text)};
}

// The same for a line of the saved text; the flag decides which of the two texts the line number
// counts in.
std::optional<CodeChange> inAfter(long line, std::string text)
{
    return CodeChange{line, true, std::move(text)};
}

// Lets a table row say `same` where no change is expected; it converts to the empty optional in
// Case.
constexpr std::nullopt_t same = std::nullopt;

// The name goes into the message because the failure's line number is this one for each row of
// each table.
void check(const Case &c)
{
    EXPECT_EQ(findCodeChange(c.before, c.after), c.expected) << c.name;
}

TEST(CodeGuard, CommentsAreNotCode)
{
    // A comment parts two tokens as a blank does, so a{c}b equals a b, though not ab. Only the
    // closer of a comment's own kind ends it: in "{ (* } x;" the brace closes and x is code. In
    // "x; (*) y;" the star belongs to the opener, so the comment stays open and hides y.
    const Case cases[] = {
        {"identical", "unit A;\r\n", "unit A;\r\n", same},
        {"both empty", "", "", same},
        {"only comments against nothing", "{ a }(* b *)// c\r\n", "", same},
        {"brace comment added", "x := 1;", "x := 1; { note }", same},
        {"paren comment removed", "a (* c *) b", "a b", same},
        {"line comment changed", "x; // old\ny;", "x; // a new text\ny;", same},
        {"comment in place of a blank", "a{c}b", "a b", same},
        {"comment over several lines", "a{\n\n}b", "a\n\n\nb", same},
        {"head of line comments replaced", "// A\n// B\nunit A;", "//***\n//\n// C\n//\nunit A;",
         same},
        {"brace inside a line comment", "x; // {\ny;", "x;\ny;", same},
        {"paren opener inside a brace comment", "{ (* } x;", "x;", same},
        {"closing paren of no comment after a brace comment", "{ (* } x; *)", "x; *)", same},
        {"brace closer inside a paren comment", "(* } *)x", "x", same},
        {"paren closer inside a brace comment", "{ *) }x", "x", same},
        {"line comment opener inside a brace comment", "{ // }x", "x", same},
        {"unclosed brace comment runs to the end", "x; { open\n y; z;", "x;", same},
        {"unclosed paren comment runs to the end", "x; (* open\n y;", "x;", same},
        {"paren star paren opens a comment", "x; (*) y;", "x;", same},
        {"line comment at the very end", "x; // end", "x;", same},
        {"string holding a brace opens no comment", "s := '{'; x;", "s := '{'; x; // c", same},
    };
    for (const auto &c : cases)
        check(c);
}

TEST(CodeGuard, BlanksAndLineEndsAreNotCode)
{
    // In a[1..2] the number must stop before the two dots; read as the real "1." it would not
    // match 1 .. 2. The string with a NUL is given its length, 5, since it would otherwise end at
    // the NUL. Some literals are split in two because a hex escape would take a following b as one
    // more digit.
    const Case cases[] = {
        {"LF to CR LF", "unit A;\ninterface\n", "unit A;\r\ninterface\r\n", same},
        {"CR LF to LF", "unit A;\r\ninterface\r\n", "unit A;\ninterface\n", same},
        {"lone CR to CR LF", "unit A;\rinterface\r", "unit A;\r\ninterface\r\n", same},
        {"line ends inside a directive", "{$IF A or\nB}", "{$IF A or\r\nB}", same},
        {"line ends inside an unclosed string", "s := 'a\nb\n", "s := 'a\r\nb\r\n", same},
        {"tabs, form feeds and NUL", "a b", std::string("a\t\f\0b", 5), same},
        {"Ctrl-Z is a blank to Delphi, the end to Free Pascal, where both hold it",
         "a\x1A" "b", "a \x1A" "b", same},
        {"Ctrl-Z at the end", "end.\x1A", "end.", same},
        {"byte-order mark added", "unit A;", "\xEF\xBB\xBFunit A;", same},
        {"byte-order mark removed", "\xEF\xBB\xBFunit A;", "unit A;", same},
        {"range written with blanks", "a[1..2]", "a[1 .. 2]", same},
        {"symbols written with blanks", "a:=b+c;", "a := b + c ;", same},
    };
    for (const auto &c : cases)
        check(c);
}

TEST(CodeGuard, ChangedCodeIsFound)
{
    const Case cases[] = {
        {"directive changed", "{$mode objfpc}", "{$mode delphi}", inAfter(1, "{$mode delphi}")},
        {"paren directive changed", "(*$H+*)", "(*$H-*)", inAfter(1, "(*$H-*)")},
        {"directive made a comment",
         "//\n//\n// P\n//\n{$mode objfpc}\nunit A;",
         "//\n//\n// P\n//\n// {$mode objfpc}\nunit A;",
         inBefore(5, "{$mode objfpc}")},
        {"text typed into the change log without slashes",
         "// head\n//\n// P\n//\n// (c)\n// 1/2/2024 a\n// 1/1/2024 b\nunit A;",
         "// head\n//\n// P\n//\n// (c)\n// 1/2/2024 a\nblah\n// 1/1/2024 b\nunit A;",
         inAfter(7, "blah")},
        {"string content changed", "s := 'a b';", "s := 'a  b';", inAfter(1, "s := 'a  b';")},
        {"escaped quote split in two strings", "s := 'it''s';", "s := 'it' 's';",
         inAfter(1, "s := 'it' 's';")},
        {"control character moved off its string", "s := 'a'#13#10;", "s := 'a' #13#10;",
         inAfter(1, "s := 'a' #13#10;")},
        {"control character written in hex", "c := #13;", "c := #$0D;", inAfter(1, "c := #$0D;")},
        {"a quote left open ends at its line end", "s := 'abc\n// x\ny", "s := 'abc\n// y\ny",
         same},
        {"the rest of a line with a quote left open", "s := 'abc // x\ny", "s := 'abc // y\ny",
         inAfter(1, "s := 'abc // y")},
        {"letter case", "Begin", "begin", inAfter(1, "begin")},
        {"assignment split by blanks", "a:=b", "a : = b", inAfter(1, "a : = b")},
        {"not-equal split by a blank", "a <> b", "a < > b", inAfter(1, "a < > b")},
        {"tokens glued by removing a comment", "a{c}b", "ab", inAfter(1, "ab")},
        {"real number split by blanks", "x := 1.5;", "x := 1 . 5;", inAfter(1, "x := 1 . 5;")},
        {"exponent split by blanks", "x := 1e+5;", "x := 1e + 5;", inAfter(1, "x := 1e + 5;")},
        {"hex number split by a blank", "x := $FF;", "x := $ FF;", inAfter(1, "x := $ FF;")},
        {"lone CR ends a line comment", "x; // c\ry := 1;", "x; // cy := 1;",
         inBefore(2, "y := 1;")},
        {"text after a Ctrl-Z dropped", "end.\r\n\x1A\r\nextra", "end.\r\n",
         inBefore(3, "extra")},
        {"everything dropped", "\n  unit A;  \n", "", inBefore(2, "unit A;")},
        {"code added to nothing", "// c", "\n\n\tx := 1; ", inAfter(3, "x := 1;")},
        {"byte-order mark inside the code", "unit A;", "unit \xEF\xBB\xBF" "A;",
         inAfter(1, "unit \xEF\xBB\xBF" "A;")},
        {"second byte-order mark", "\xEF\xBB\xBFunit A;", "\xEF\xBB\xBF\xEF\xBB\xBFunit A;",
         inAfter(1, "\xEF\xBB\xBFunit A;")},
        {"earlier line of the two is named", "a;\nb;\nc;", "a;\n\n\nc;", inBefore(2, "b;")},
        {"same line number names the saved text", "a;\nb;", "a;\nx;", inAfter(2, "x;")},
        {"line counted after a lone CR in a comment", "{\r}\rx", "{\r}\ry", inAfter(3, "y")},
        {"line counted across CR LF in a directive", "{$I a\r\n}\r\nx", "{$I a\r\n}\r\ny",
         inAfter(3, "y")},
    };
    for (const auto &c : cases)
        check(c);
}

// Free Pascal, in its default modes fpc and objfpc, reads a { inside a { } comment or a {$
// directive and a (* inside a (* *) comment as one more level to close; Delphi does not. What
// each case holds was tried with fpc 3.2.2.
TEST(CodeGuard, FreePascalsNestedCommentsAreReadToo)
{
    const auto nested = [](long line, bool inSaved, std::string text, long openLine,
                           bool openInSaved) {
        return CodeChange{line,          inSaved,  std::move(text), ChangeCause::nestedComments,
                          openLine,      openInSaved};
    };
    const Case cases[] = {
        {"brace comment with a brace inside, closed as deep", "{ a { b }\n// c }\nx;",
         "{ a  b }\n// c }\nx;", same},
        {"paren comment with a paren inside, closed as deep", "(* a (* b *)\n// c *)\nx;",
         "(* a  b *)\n// c *)\nx;", same},
        {"brace inside a paren comment counts for nothing", "(* { *) x;", "x;", same},
        {"paren inside a brace comment counts for nothing", "{ (* } x;", "x;", same},
        {"paren star paren inside a paren comment closes it", "(* a (*) x;", "x;", same},
        {"empty paren comment inside a paren comment", "(* a (**)\nx;", "(* a *)\nx;",
         nested(2, true, "x;", 1, false)},
        {"paren directive ends at its first closer", "(*$H+ (* *) x", "(*$H+ (* *)x", same},
        {"a line's comment made a line comment: a directive comes out of a comment",
         "{ History { see notes }\n{$DEFINE LEGACY} // }\nx;",
         "// History // see notes\n{$DEFINE LEGACY} // }\nx;",
         nested(2, true, "{$DEFINE LEGACY} // }", 1, false)},
        {"brace opened in a line comment inside a comment hides the rest",
         "{\nx\n}\n// t\n{\n a\n}\nunit A;",
         "{\nx\n// \n// t\n// Copyright (c) { \n a\n}\nunit A;",
         nested(8, false, "unit A;", 5, true)},
        {"paren opened inside a paren comment hides the rest", "(* a *)\n(* b *) x;",
         "(* a (*\n(* b *) x;", nested(2, false, "(* b *) x;", 1, true)},
        {"brace inside a directive", "{$DEFINE X {y} } z", "{$DEFINE X {y}} z",
         nested(1, true, "{$DEFINE X {y}} z", 1, true)},
        {"a unit's own mode does not spare the lines above it",
         "{ a { b }\n{$mode delphi}\nx;", "// a // b\n{$mode delphi}\nx;",
         nested(2, true, "{$mode delphi}", 1, false)},
        {"below its {$mode delphi} a unit's comments do not nest",
         "{$mode delphi}\n{ a { b }\nx;", "{$mode delphi}\n// a // b\nx;", same},
        {"nor below a (*$mode delphi*)", "(*$mode delphi*)\n{ a { b }\nx;",
         "(*$mode delphi*)\n// a // b\nx;", same},
        {"a change both readings find is named as Delphi finds it", "{ a { b } y;", "x; y;",
         inAfter(1, "x; y;")},
    };
    for (const auto &c : cases)
        check(c);
}

// A caret is a pointer's mark after a name, a closing bracket or in a type, and elsewhere the
// character made of the byte behind it, whatever that is (Free Pascal 3.2.2: `const c = ^{;`
// compiles). Where that byte would open a comment or a string, only the parser knows which: the
// texts must then be the same bytes from there on.
TEST(CodeGuard, CaretCharactersAreReadBothWays)
{
    // In "c := ^'; { ' }" the quote may be the caret's character, which leaves { ' } a comment, or
    // it may open the string '; { ' and leave the brace as code. Both readings cannot be followed
    // at once, so the added y counts as a change. A line added above the caret is still free, as
    // the row with the same bytes to the end shows.
    const Case cases[] = {
        {"control character", "c := ^M;", "c := ^M ;", same},
        {"the blank behind a caret is its character", "c := ^ ;", "c := ^;",
         inAfter(1, "c := ^;")},
        {"a caret at a line end takes the line end", "c := ^\r\n;", "c := ^\n;",
         inAfter(1, "c := ^")},
        {"a character and the string behind it are one", "s := ^M'a';", "s := ^M 'a';",
         inAfter(1, "s := ^M 'a';")},
        {"a brace behind a caret, the same bytes to the end", "// a\nc := ^{; (*\n*) x",
         "// b\n// c\nc := ^{; (*\n*) x", same},
        {"a brace behind a caret, an entry below it", "c := ^{; (*\n*) // }\nx",
         "c := ^{; (*\n// y *) (*$define E*) (*\n*) // }\nx", inAfter(1, "c := ^{; (*")},
        {"a quote behind a caret", "c := ^'; { ' }\nx", "c := ^'; { ' } y\nx",
         inAfter(1, "c := ^'; { ' } y")},
        {"a caret inside a string", "s := 'a'^{ x }", "s := 'a'^{ y }",
         inAfter(1, "s := 'a'^{ y }")},
    };
    for (const auto &c : cases)
        check(c);
}

// Free Pascal ends a string at its line end, in code with an error and in a branch that
// {$IFDEF} skips without one; what stands on the next lines is read as ever.
TEST(CodeGuard, AQuoteLeftOpenEndsAtTheLineEnd)
{
    const Case cases[] = {
        {"an apostrophe in a skipped branch", "{$IFDEF N} it's\n{ ' (*\n//\n} *) {$ENDIF}\nx;",
         "{$IFDEF N} it's\n{ ' (*\n// y } {$ENDIF} {$define E} {$IFDEF N} {\n} *) {$ENDIF}\nx;",
         inAfter(3, "// y } {$ENDIF} {$define E} {$IFDEF N} {")},
        {"a comment on the next line", "{$IFDEF N} it's\n{ a }\n{$ENDIF}",
         "{$IFDEF N} it's\n{$ENDIF}", same},
    };
    for (const auto &c : cases)
        check(c);
}

// Free Pascal ends a file at a Ctrl-Z (an included one too), Delphi reads it as a blank: what
// stands behind it counts in the one reading and not in the other.
TEST(CodeGuard, ACtrlZEndsTheTextForFreePascal)
{
    // The nesting cause also stands for what the Free Pascal reading alone finds at a Ctrl-Z. The
    // opener's line stays at its default, as there is no nested comment to name.
    const auto asFreePascal = [](long line, bool inSaved, std::string text) {
        return CodeChange{line, inSaved, std::move(text), ChangeCause::nestedComments};
    };
    // In the first row Delphi reads a and b on both sides, while Free Pascal stops the old text
    // after a and finds b new in the saved one. Where the text behind the Ctrl-Z itself changes,
    // Delphi's reading finds it too, and the plain cause is expected.
    const Case cases[] = {
        {"dropped between two tokens", "a\x1A" "b", "a b", asFreePascal(1, true, "a b")},
        {"dropped from a line comment", "// c\x1A\n{$define E}", "// c\n{$define E}",
         asFreePascal(2, true, "{$define E}")},
        {"text behind it changed", "end.\x1A junk", "end.\x1A other",
         inAfter(1, "end.\x1A other")},
        {"at the very end", "end.\x1A", "end.", same},
        {"the same bytes behind it", "a\x1A" "b", "// c\na\x1A" "b", same},
    };
    for (const auto &c : cases)
        check(c);
}

// {$mode} and {$modeswitch nestedcomments} switch Free Pascal's nesting of comments where they
// stand: a unit's first lines nest (its default mode), the lines below a {$mode delphi} do not.
TEST(CodeGuard, ModeSwitchesTakeEffectWhereTheyStand)
{
    // Line, cause and opener are named in the saved text here, as the tables below change nothing
    // but the entry, which is an empty // line in the old text.
    const auto nested = [](long line, std::string text, long openLine) {
        return CodeChange{line, true, std::move(text), ChangeCause::nestedComments, openLine,
                          true};
    };
    const std::string head = "{ x { y } (* }\n";
    // Behind the switch stand two open braces. If they nest, this line closes one level and opens
    // it again twice over, and stays hidden. If they do not, its first brace ends the comment and
    // {$define E} becomes code.
    const std::string entry = "// c } {$define E} {\n";
    const struct {
        const char *switchText;
        bool nestsAfter;
    } switches[] = {
        {"{$mode delphi}", false},
        {"{$MODE TP}", false},
        {"{$mode macpas}", false},
        {"{$modeswitch nestedcomments-}", false},
        {"{$modeswitch nestedcomments off}", false},
        {"{$H+,MODE ISO}", false},
        {"{$mode objfpc}", true},
        {"{$modeswitch nestedcomments}", true},
        {"{$mode unknown}", true},
    };
    for (const auto &s : switches) {
        const std::string before = head + s.switchText + " { {\n//\n} // *) }\nx;";
        const std::string after = head + s.switchText + " { {\n" + entry + "} // *) }\nx;";
        EXPECT_EQ(findCodeChange(before, after),
                  s.nestsAfter ? std::nullopt
                               : std::optional(nested(3, "// c } {$define E} {", 1)))
            << s.switchText;
    }
}

// A multi-line string opens with an odd number of quotes, three or more, at the end of a line,
// and closes with as many at the start of a later line; the line ends inside are its own.
TEST(CodeGuard, LineEndsInsideAMultiLineStringArePartOfIt)
{
    // The line is that of the opening quotes, not of the line end that changed, because the whole
    // string is one token.
    const auto inString = [](long line, std::string text) {
        return CodeChange{line, true, std::move(text), ChangeCause::stringLineEnds};
    };
    const Case cases[] = {
        {"LF to CR LF inside", "s := '''\nab\n''';", "s := '''\r\nab\r\n''';",
         inString(1, "s := '''")},
        {"CR LF to LF inside", "x;\r\ns := '''\r\nab\r\n  ''';", "x;\r\ns := '''\nab\n  ''';",
         inString(2, "s := '''")},
        {"line ends outside it", "x;\ns := '''\nab\n''';\ny;",
         "x;\r\ns := '''\nab\n''';\r\ny;", same},
        {"blanks after the opening quotes", "s := '''  \nab\n''';", "s := '''  \r\nab\r\n''';",
         inString(1, "s := '''")},
        {"five quotes hold three", "s := '''''\n'''\nab\n''''';", "s := '''''\n'''\r\nab\n''''';",
         inString(1, "s := '''''")},
        {"more quotes than opened do not close it", "s := '''\n''''\n{ c }\n''';",
         "s := '''\n''''\n\n''';", inAfter(1, "s := '''")},
        {"comment inside is text", "s := '''\n{ c }\n''';", "s := '''\n\n''';",
         inAfter(1, "s := '''")},
        {"never closed: runs to the end", "s := '''\na\n", "s := '''\r\na\r\n",
         inString(1, "s := '''")},
        {"three quotes before text open a plain string", "s := ''' a';\n", "s := ''' a';\r\n",
         same},
        {"four quotes are a quote", "c := ''''\n;", "c := ''''\r\n;", same},
    };
    for (const auto &c : cases)
        check(c);
}

TEST(CodeGuard, LineTextIsTrimmedAndCut)
{
    // 78 bytes long, so it is cut; in its row it has two blanks before it, and the 60 bytes are
    // counted from the x, after the trimming.
    const std::string longLine = "x := '" + std::string(70, 'a') + "';";
    // An e-acute (two bytes in UTF-8) whose second byte would be the 61st.
    const std::string accented = std::string(59, 'b') + "\xC3\xA9" + "cccc";
    // The same place in 8-bit text: E9 followed by E9 is not the start of a whole UTF-8 character,
    // so the cut keeps the first one as the 60th byte.
    const std::string latin1 = std::string(59, 'b') + "\xE9\xE9" + "cccc";
    // Trimming happens again after the cut: 58 z, four blanks and zz are cut to 60 bytes, of which
    // the last two are blanks, so 58 z and the dots remain. Control bytes go the same way, which
    // leaves just the bracket in its row.
    const Case cases[] = {
        {"blanks trimmed", "a;", "a;\n\t  b; \x1A \n", inAfter(2, "b;")},
        {"60 bytes kept whole", "a;", "a;\n" + std::string(60, 'z'),
         inAfter(2, std::string(60, 'z'))},
        {"61 bytes cut", "a;", "a;\n" + std::string(61, 'z'),
         inAfter(2, std::string(60, 'z') + "...")},
        {"long line cut", "a;", "a;\n  " + longLine, inAfter(2, longLine.substr(0, 60) + "...")},
        {"blanks before the cut trimmed", "a;", "a;\n" + std::string(58, 'z') + "    zz",
         inAfter(2, std::string(58, 'z') + "...")},
        {"control bytes before the cut trimmed", "a;",
         "a;\n[" + std::string(59, '\x15') + "; rest", inAfter(2, "[...")},
        {"UTF-8 character kept whole", "a;", "a;\n" + accented,
         inAfter(2, std::string(59, 'b') + "...")},
        {"8-bit bytes cut where they fall", "a;", "a;\n" + latin1,
         inAfter(2, std::string(59, 'b') + "\xE9...")},
    };
    for (const auto &c : cases)
        check(c);
}

// A body of ordinary lines with comments of every kind, large enough that a check reading it
// token by token and one that compares it at once could be told apart in a benchmark.
std::string body(int lines)
{
    // The result has 2 * lines + 2 lines: the unit line, two for each n and the end line. The
    // tests below count their expected line numbers from this, so a change here must be carried
    // over there.
    std::string text = "unit A;\r\n";
    for (int n = 0; n < lines; ++n) {
        text += "  x := x + " + std::to_string(n) + "; // step\r\n";
        text += "  { keep } s := 'it''s' + #13#10; (* done *)\r\n";
    }
    return text + "end.\r\n";
}

TEST(CodeGuard, SharedBodyAfterAChangedHead)
{
    const std::string shared = body(20'000);
    const long bodyLine = 2 + 1 + 1 + 2 * 10'000;  // "x := x + 10000;" in `before`
    std::string changedInBody = shared;
    const std::string step = "x := x + 10000;";
    // The new step is as long as the old one, so the bytes behind it lie at the same distance from
    // the end in both texts.
    changedInBody.replace(changedInBody.find(step), step.size(), "x := x + 10001;");

    const Case cases[] = {
        {"head comments changed", "// a\r\n// b\r\n" + shared,
         "//***\r\n//\r\n// Project\r\n//\r\n" + shared, same},
        {"head code changed", "// a\r\n{$H+}\r\n" + shared, "// a\r\n{$H-}\r\n" + shared,
         inAfter(2, "{$H-}")},
        {"head code removed", "// a\r\n{$H+}\r\n" + shared, "// a\r\n// {$H+}\r\n" + shared,
         inBefore(2, "{$H+}")},
        {"change in the body below a longer head", "//\r\n//\r\n" + shared,
         "//\r\n//\r\n//\r\n//\r\n" + changedInBody, inBefore(bodyLine, step + " // step")},
        {"change in the last line", "// a\r\n" + shared + "x", "// b\r\n" + shared + "y",
         inAfter(2 + 2 * 20'000 + 2, "y")},
        // The shared bytes begin right after a comment opener on one side only: the lexers
        // stand at the same distance from the end, but not in the same state.
        {"line comment opener before the shared part", "a// b\r\n" + shared,
         "a   b\r\n" + shared, inAfter(1, "a   b")},
        {"brace opener before the shared part", "a{ b } c\r\n" + shared,
         "a  b } c\r\n" + shared, inAfter(1, "a  b } c")},
        {"quote before the shared part", "a' b' c\r\n" + shared, "a  b' c\r\n" + shared,
         inAfter(1, "a  b' c")},
    };
    for (const auto &c : cases)
        check(c);
}

// The save's form of the check reads the new head and only the start of the old body; cut
// anywhere, with or without a line end added at the end, it answers as the check of the whole
// texts.
TEST(CodeGuard, TheHeadCheckAnswersAsTheWholeCheck)
{
    // This string hides the function body() inside the test. It holds a directive, a string with a
    // blank, a paren comment and a two-character symbol, so that the cuts below fall inside tokens
    // of several kinds.
    const std::string body = "unit A;\r\n{$H+}\r\nconst S = 'a b';\r\n(* x *) y := 1 <= 2;";
    // The quote is still open where the text stops, so a line end added behind it must not become
    // part of the string.
    const std::string openString = body + " z := 'open";
    const std::string multiLine = body + "\r\nconst M = \'\'\'\r\n  x\r\n  \'\'\';";
    const struct {
        const char *name;
        std::string oldHead;
        std::string newHead;
        // A reference, so each row must name one of the strings above, which live as long as the
        // table; a temporary would be gone before the loop.
        const std::string &shared;
        std::string end;
        std::optional<CodeChange> expected;
    } cases[] = {
        {"comments changed", "// a\r\n", "//***\r\n// b\r\n", body, "", same},
        {"line end added", "// a\r\n", "// b\r\n", body, "\r\n", same},
        {"comment opened in the head runs to the end", "// a\r\n", "{ a\r\n", body, "",
         inBefore(2, "unit A;")},
        {"comment opened in the head closes in the body", "// a\r\n", "{ a\r\n", body,
         "}\r\n", inBefore(2, "unit A;")},
        {"string left open at the end ends before the added line end", "// a\r\n", "// b\r\n",
         openString, "\r\n", same},
        {"code added to the head", "// a\r\n", "x\r\n", body, "", inAfter(1, "x")},
        {"comment nested in the head runs to the end", "// a\r\n", "{ a\r\n{ b }\r\n", body,
         "", CodeChange{2, false, "unit A;", ChangeCause::nestedComments, 2, true}},
        {"multi-line string in the body", "// a\r\n", "// b\r\n", multiLine, "", same},
    };
    for (const auto &c : cases) {
        const std::string before = c.oldHead + c.shared;
        const std::string after = c.newHead + c.shared + c.end;
        // The check of the whole texts is held to the same expected answer first, so a failure
        // below points at the shorter form alone.
        EXPECT_EQ(findCodeChange(before, after), c.expected) << c.name;
        // Runs from no shared bytes to the whole shared part, both ends included, so the cut also
        // falls inside a CR LF pair, a string, a comment and the symbol <=.
        for (std::size_t window = 0; window <= c.shared.size(); ++window) {
            // This form gets the old text whole and the saved text in parts: its new head, where
            // the old head ends, and what is added at the end. The answer must not depend on the
            // window.
            EXPECT_EQ(findCodeChange(before, c.newHead, c.oldHead.size(), c.end, window),
                      c.expected)
                << c.name << ", window " << window;
        }
    }
}

}  // namespace
