#!/usr/bin/env python3
"""Prints whether two Pascal sources differ in the code a compiler sees.

Comments ({ }, (* *), //) are dropped, compiler directives ({$...}, (*$...*)) and string
literals are kept as tokens, white space separates tokens. A leading UTF-8 byte-order mark is
nothing; LF, CR LF and a lone CR end a line (and a // comment) and are alike, except inside a
multi-line string (Delphi 12: an odd number of quotes, three or more, ending a line, closed by as
many at the start of a later line), whose line ends are part of it; a Ctrl-Z byte is a blank,
so code after it still counts.

Each source is read twice: as Delphi reads it, where comments do not nest, and as Free Pascal
reads it in its default modes, where a { inside a { } comment or a {$ directive and a (* inside
a (* *) comment open one more level (a (*$ directive still ends at its first *)).

Written apart from the program's own check, to check that one. Used to check that saving a real
unit leaves its code alone. Usage: pascal_tokens.py BEFORE AFTER  (exit 0 same code, 1 different)
"""
import re
import sys

BLANKS = b" \t\r\n\x0c\x1a"
READINGS = (("Delphi", False), ("Free Pascal", True))
BRACES = re.compile(rb"[{}]")
QUOTES = re.compile(rb"'+")
PLAIN = re.compile(rb"[^{('/ \t\r\n\x0c\x1a]+")
LINE_END = re.compile(rb"[\r\n]")
LINE_START = re.compile(rb"(?:\r\n|\r|\n)([ \t]*)('*)")
# In Free Pascal a (* followed by ) is the *) that closes a level, not an opener.
PARENS = re.compile(rb"\(\*(?!\))|\*\)")


def line_ends_alike(data: bytes) -> bytes:
    return data.replace(b"\r\n", b"\n").replace(b"\r", b"\n")


def brace_end(data: bytes, i: int, nested: bool) -> int:
    """Just past the } closing a { comment or directive whose text starts at i."""
    if not nested:
        end = data.find(b"}", i)
        return len(data) if end < 0 else end + 1
    depth = 1
    for match in BRACES.finditer(data, i):
        depth += 1 if match.group() == b"{" else -1
        if depth == 0:
            return match.end()
    return len(data)


def paren_end(data: bytes, i: int, nested: bool) -> int:
    """Just past the *) closing a (* comment whose text starts at i."""
    if not nested:
        end = data.find(b"*)", i)
        return len(data) if end < 0 else end + 2
    depth = 1
    while True:
        match = PARENS.search(data, i)
        if not match:
            return len(data)
        depth += 1 if match.group() == b"(*" else -1
        i = match.end()
        if depth == 0:
            return i


def multi_line_string_end(data: bytes, i: int):
    """Just past a multi-line string starting at i, or None when none starts there."""
    quotes = len(QUOTES.match(data, i).group())
    line_end = i + quotes
    while line_end < len(data) and data[line_end] <= 0x20 and data[line_end] not in b"\r\n":
        line_end += 1
    if quotes < 3 or quotes % 2 == 0 or line_end == len(data) or data[line_end] not in b"\r\n":
        return None
    for line in LINE_START.finditer(data, line_end):
        if len(line.group(2)) == quotes:
            return line.end(2)
    return len(data)


def tokens(data: bytes, nested: bool = False):
    """The tokens of a source, read as Delphi does or, with `nested`, as Free Pascal does."""
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    out = []
    i, n = 0, len(data)
    word = bytearray()

    def flush():
        if word:
            out.append(bytes(word))
            word.clear()

    while i < n:
        c = data[i:i + 1]
        if c == b"{":
            end = brace_end(data, i + 1, nested)
            flush()
            if data[i + 1:i + 2] == b"$":
                out.append(line_ends_alike(data[i:end]))
            i = end
        elif data.startswith(b"(*", i):
            flush()
            if data[i + 2:i + 3] == b"$":
                end = paren_end(data, i + 3, False)
                out.append(line_ends_alike(data[i:end]))
            else:
                end = paren_end(data, i + 2, nested)
            i = end
        elif data.startswith(b"//", i):
            match = LINE_END.search(data, i)
            i = match.start() if match else n
            flush()
        elif c == b"'":
            flush()
            end = multi_line_string_end(data, i)
            if end is not None:
                # Kept with its own line ends, marked so that it never equals a plain token.
                out.append(b"\0multi-line " + data[i:end])
                i = end
                continue
            end = i + 1
            while end < n and data[end:end + 1] not in (b"'", b"\n", b"\r"):
                end += 1
            out.append(line_ends_alike(data[i:end + 1]))
            i = end + 1
        elif c in BLANKS:
            flush()
            i += 1
        else:
            # The run of bytes up to the next one that could start something else.
            run = PLAIN.match(data, i)
            end = run.end() if run else i + 1
            word += data[i:end]
            i = end
    flush()
    return out


def readings_changed(before: bytes, after: bytes):
    """The names of the readings in which the two sources differ."""
    return [name for name, nested in READINGS
            if tokens(before, nested) != tokens(after, nested)]


def main():
    before = open(sys.argv[1], "rb").read()
    after = open(sys.argv[2], "rb").read()
    changed = readings_changed(before, after)
    print("code differs as " + " and ".join(changed) + " read it" if changed else "same code")
    return 1 if changed else 0


if __name__ == "__main__":
    sys.exit(main())
