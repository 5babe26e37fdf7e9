#!/usr/bin/env python3
"""Summarises a run of scripts/check-real-units.sh: WORK_DIR TOTAL."""
import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pascal_tokens import tokens  # noqa: E402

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
    for index, line in enumerate(lines):
        if b"UNIT" in line.upper():
            return lines[index:]
    return []


def with_lines_3_and_5_of(saved: bytes, original: bytes) -> bytes:
    """The saved file with its lines 3 and 5 put back as they were in the original."""
    saved_lines = saved.split(b"\n")
    original_lines = original.split(b"\n")
    for index in (2, 4):
        if index < len(saved_lines) and index < len(original_lines):
            saved_lines[index] = original_lines[index]
    return b"\n".join(saved_lines)


def main():
    work, total = sys.argv[1], int(sys.argv[2])
    names = dict(line.split(" ", 1) for line in open(os.path.join(work, "names")).read().splitlines())
    saved, body_changed, code_changed, code_changed_elsewhere = [], [], [], []
    failures, refused_but_changed = collections.Counter(), []
    for line in open(os.path.join(work, "results"), encoding="utf-8", errors="replace"):
        kind, rest = line.rstrip("\n").split(" ", 1)
        if kind == "saved":
            path = rest
        else:
            path, text = rest.split(": ", 1)
            failures[text] += 1
        before = open(path[:-4] + ".orig", "rb").read()
        after = open(path, "rb").read()
        if kind != "saved":
            if before != after:
                refused_but_changed.append(names[path])
            continue
        saved.append(path)
        if body(lines_as_read(before)) != body(lines_as_read(after)):
            body_changed.append(names[path])
        if tokens(before) != tokens(after):
            code_changed.append(names[path])
            if tokens(before) != tokens(with_lines_3_and_5_of(after, before)):
                code_changed_elsewhere.append(names[path])

    print(f"units: {total}, saved: {len(saved)}, refused: {sum(failures.values())}")
    for text, count in failures.most_common():
        print(f"  refused {count}: {text}")
    print(f"refused units changed on disk: {len(refused_but_changed)}")
    print(f"saved units whose body differs from the original's: {len(body_changed)}")
    for name in body_changed[:10]:
        print(f"  {name}")
    print(f"saved units whose code (comments dropped) changed: {len(code_changed)}")
    print(f"  of them changed by more than the rewritten lines 3 and 5: {len(code_changed_elsewhere)}")
    for name in code_changed_elsewhere[:10]:
        print(f"  {name}")


if __name__ == "__main__":
    main()
