#!/usr/bin/env python3
"""Summarises a run of scripts/check-real-units.sh: WORK_DIR TOTAL."""
import collections
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pascal_tokens import READINGS, tokens  # noqa: E402

BOM = b"\xef\xbb\xbf"


def lines_as_read(data: bytes):
    """The file's lines by the program's reading rules."""
    if data.startswith(BOM):
        data = data[3:]
    out = []
    for raw in data.split(b"\n"):
        if raw.startswith(b"\x1a"):
            return out
        out.append(raw.split(b"\x1a")[0].replace(b"\r", b""))
    if out and out[-1] == b"" and data.endswith(b"\n"):
        out.pop()
    if data == b"":
        return []
    return out


def body(lines):
    number = unit_line_number(lines)
    return lines[number - 1:] if number else []


GUARD_REFUSAL = re.compile(
    r"^Saving would (?:change the code on line|turn line|put a Ctrl-Z byte on line"
    r"|change the line ends inside the multi-line string on line) (\d+)")


def unit_line_number(lines):
    """The 1-based number of the unit line by the reading rules, 0 when there is none."""
    for index, line in enumerate(lines):
        number = index + 1
        if number == 3 and line.startswith(b"// "):
            continue
        if number == 5 and line.startswith(b"// Copyright (c) "):
            continue
        if b"UNIT" in line.upper():
            return number
    return 0


def guard_reason(text: str, original: bytes) -> str:
    """Why the save was refused for changing the code, told from the unit's own bytes."""
    line = int(GUARD_REFUSAL.match(text).group(1))
    lines = lines_as_read(original)
    if " as Free Pascal reads it:" in text:
        return "only as Free Pascal reads it, where a { or (* in a comment nests"
    if "multi-line string" in text:
        return "line ends inside a multi-line string"
    if text.startswith("Saving would turn line"):
        return "a comment opened in the head runs on below it: the rebuilt head leaves it code"
    if unit_line_number(lines) == 0:
        return "no unit line (a program or an include file): the save would rewrite it all"
    if b"\x1a" in original:
        return "a Ctrl-Z byte, after which a read drops the rest of the line or file"
    if re.search(rb"\r(?!\n)", original):
        return "a lone CR, which a read drops, joining two lines"
    if line in (3, 5):
        return f"line {line} holds code"
    return f"code on line {line} of the block"


def main():
    work, total = sys.argv[1], int(sys.argv[2])
    names = dict(line.split(" ", 1) for line in open(os.path.join(work, "names")).read().splitlines())
    saved, body_changed, code_changed = [], [], []
    changed_in = {name: [] for name, _ in READINGS}
    failures, guard_reasons, refused_but_changed = collections.Counter(), collections.Counter(), []
    for line in open(os.path.join(work, "results"), encoding="utf-8", errors="replace"):
        kind, rest = line.rstrip("\n").split(" ", 1)
        if kind == "saved":
            path = rest
        else:
            path, text = rest.split(": ", 1)
        before = open(path[:-4] + ".orig", "rb").read()
        after = open(path, "rb").read()
        if kind != "saved":
            if GUARD_REFUSAL.match(text):
                guard_reasons[guard_reason(text, before)] += 1
            else:
                failures[text] += 1
            if before != after:
                refused_but_changed.append(names[path])
            continue
        saved.append(path)
        if body(lines_as_read(before)) != body(lines_as_read(after)):
            body_changed.append(names[path])
        changed = [name for name, nested in READINGS
                   if tokens(before, nested) != tokens(after, nested)]
        for name in changed:
            changed_in[name].append(names[path])
        if changed:
            code_changed.append(names[path])

    refused = sum(failures.values()) + sum(guard_reasons.values())
    print(f"units: {total}, saved: {len(saved)}, refused: {refused}")
    print(f"  refused because the save would change the code: {sum(guard_reasons.values())}")
    for reason, count in guard_reasons.most_common():
        print(f"    {count}: {reason}")
    for text, count in failures.most_common():
        print(f"  refused {count}: {text}")
    print(f"refused units changed on disk: {len(refused_but_changed)}")
    for name in refused_but_changed[:10]:
        print(f"  {name}")
    print(f"saved units whose body differs from the original's: {len(body_changed)}")
    for name in body_changed[:10]:
        print(f"  {name}")
    print(f"saved units whose code (comments dropped) changed: {len(code_changed)}")
    for reading, names_changed in changed_in.items():
        print(f"  as {reading} reads it: {len(names_changed)}")
        for name in names_changed[:10]:
            print(f"    {name}")
    return 1 if code_changed or refused_but_changed else 0


if __name__ == "__main__":
    sys.exit(main())
