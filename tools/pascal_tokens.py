#!/usr/bin/env python3
"""Prints whether two Pascal sources differ in the code a compiler sees.

Comments ({ }, (* *), //) are dropped, compiler directives ({$...}, (*$...*)) and string
literals are kept as tokens, white space separates tokens. A leading UTF-8 byte-order mark is
nothing; LF, CR LF and a lone CR end a line (and a // comment); a Ctrl-Z byte is a blank, so
code after it still counts. Written apart from the program's own check, to check that one. Used to check that saving a real unit
leaves its code alone. Usage: pascal_tokens.py BEFORE AFTER  (exit 0 same code, 1 different)
"""
import sys


def tokens(data: bytes):
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    # Line ends are normalised on purpose when a unit is saved; they separate tokens alike.
    data = data.replace(b"\r\n", b"\n").replace(b"\r", b"\n")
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
            end = data.find(b"}", i + 1)
            end = n if end < 0 else end + 1
            if data[i + 1:i + 2] == b"$":
                flush()
                out.append(data[i:end])
            else:
                flush()
            i = end
        elif data.startswith(b"(*", i):
            end = data.find(b"*)", i + 2)
            end = n if end < 0 else end + 2
            flush()
            if data[i + 2:i + 3] == b"$":
                out.append(data[i:end])
            i = end
        elif data.startswith(b"//", i):
            end = data.find(b"\n", i)
            i = n if end < 0 else end
            flush()
        elif c == b"'":
            end = i + 1
            while end < n and data[end:end + 1] not in (b"'", b"\n"):
                end += 1
            flush()
            out.append(data[i:end + 1])
            i = end + 1
        elif c in (b" ", b"\t", b"\r", b"\n", b"\x0c", b"\x1a"):
            flush()
            i += 1
        else:
            word += c
            i += 1
    flush()
    return out


def main():
    before = open(sys.argv[1], "rb").read()
    after = open(sys.argv[2], "rb").read()
    same = tokens(before) == tokens(after)
    print("same code" if same else "code differs")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
