#!/usr/bin/env python3
"""Writes the finished translations of a Qt Linguist .ts file as a C++ table.

The Win32 window has no Qt to read .qm files; it reads the same .ts files, turned into a table
at build time: python3 translation_table.py <file.ts> <variable> <out.cpp>
"""
import sys
import xml.etree.ElementTree as ElementTree


def literal(text):
    # Octal escapes end after three digits, so that a following digit stays a digit.
    out = []
    for byte in text.encode("utf-8"):
        char = chr(byte)
        if char in '"\\?' or byte < 0x20 or byte >= 0x7F:
            out.append("\\%03o" % byte)
        else:
            out.append(char)
    return '"' + "".join(out) + '"'


def main():
    source, variable, output = sys.argv[1:4]
    rows = []
    for context in ElementTree.parse(source).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            if translation is None or translation.get("type") in ("unfinished", "vanished",
                                                                   "obsolete"):
                continue
            if message.get("numerus") == "yes" or not translation.text:
                continue
            rows.append((name, message.findtext("source"), translation.text))
    with open(output, "w", encoding="utf-8") as out:
        out.write("// Made from %s by translation_table.py; not to be edited.\n" %
                  source.rsplit("/", 1)[-1])
        out.write('#include "translation_table.h"\n\n')
        out.write("namespace window_win32 {\n\n")
        out.write("extern const Translation %s[] = {\n" % variable)
        for context, text, translation in rows:
            out.write("    {%s, %s, %s},\n" % (literal(context), literal(text),
                                             literal(translation)))
        out.write("    {nullptr, nullptr, nullptr},\n};\n\n}  // namespace window_win32\n")


if __name__ == "__main__":
    main()
