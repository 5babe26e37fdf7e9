#!/usr/bin/env python3
"""Summarises a run of scripts/check-real-units.sh.

    summarise_resave.py WORK TOTAL            open, entry and save through quillmark_resave
    summarise_resave.py --adopt WORK TOTAL    quillmark-cli adopt, then entry twice

Every check here is written apart from the program: the reading rules, the tool's own lines
and the code (tools/pascal_tokens.py) are worked out again from the bytes, so that a fault of
the program's own rules shows instead of being repeated.
"""
import collections
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pascal_tokens import READINGS, tokens  # noqa: E402

BOM = b"\xef\xbb\xbf"
# The tool's own head lines: line 3 and line 5 in the form a save writes them.
OWN_LINE_PREFIX = {3: b"// ", 5: b"// Copyright (c) "}


def is_own_line(number, line):
    prefix = OWN_LINE_PREFIX.get(number)
    return prefix is not None and line.startswith(prefix)


def lines_with_offsets(data: bytes):
    """The file's lines by the program's reading rules, each with the offset of its first byte."""
    start = len(BOM) if data.startswith(BOM) else 0
    out = []
    pos = start
    while pos < len(data):
        end = data.find(b"\n", pos)
        raw = data[pos:] if end < 0 else data[pos:end]
        if raw.startswith(b"\x1a"):
            break
        out.append((pos, raw.split(b"\x1a")[0].replace(b"\r", b"")))
        if end < 0:
            break
        pos = end + 1
    return out


def lines_as_read(data: bytes):
    return [line for _, line in lines_with_offsets(data)]


def unit_line_number(lines):
    """The 1-based number of the unit line by the reading rules, 0 when there is none."""
    for index, line in enumerate(lines):
        number = index + 1
        if line == b"// The unit's own header follows.":
            return number
        if line.lstrip(b" \t").startswith(b"//"):
            continue
        if b"UNIT" in line.upper():
            return number
    return 0


def body_bytes(data: bytes):
    """The unit's bytes from its unit line on, as they stand; None when it has no unit line."""
    numbered = lines_with_offsets(data)
    number = unit_line_number([line for _, line in numbered])
    return data[numbered[number - 1][0]:] if number else None


def is_subsequence(wanted, lines, start=0):
    """Where `wanted` first stops being found in order in `lines` from `start`: None when all
    of it is there."""
    at = start
    for index, line in enumerate(wanted):
        while at < len(lines) and lines[at] != line:
            at += 1
        if at == len(lines):
            return index
        at += 1
    return None


def foreign_line_changed(before: bytes, after: bytes):
    """The first line of `before` that a save changed though it is not the tool's own, as
    (line number, what it is), or None. A save may rewrite lines 3 and 5 in the tool's form and
    add lines to the change log (the block's lines after line 5); every other line stays, lines
    compared as read (a line end is no line's content)."""
    old, new = lines_as_read(before), lines_as_read(after)
    unit_line = unit_line_number(old)
    block_size = unit_line - 1 if unit_line else len(old)
    body = old[block_size:]
    if body and new[len(new) - len(body):] != body:
        for index in range(len(body)):
            if new[len(new) - len(body) + index] != body[index]:
                return block_size + index + 1, "body"
    block, new_block = old[:block_size], new[:len(new) - len(body)]
    for index in range(min(5, block_size)):
        number = index + 1
        if is_own_line(number, block[index]):
            if not is_own_line(number, new_block[index] if index < len(new_block) else b""):
                return number, f"line {number}"
            continue
        if index >= len(new_block) or new_block[index] != block[index]:
            return number, f"line {number}" if number in OWN_LINE_PREFIX else "head line 1, 2 or 4"
    missing = is_subsequence(block[5:], new_block, 5)
    if missing is not None:
        return 6 + missing, "change log"
    return None


def raw_lines(data: bytes):
    return (data[len(BOM):] if data.startswith(BOM) else data).splitlines(keepends=True)


def original_lines_kept(before: bytes, after: bytes):
    """Whether every line of `before`, its line end included, is still in `after`, in order,
    so that a diff shows lines added only: None when so, else the first line's number. Lines 3
    and 5 in the tool's form are the tool's to rewrite. A leading byte-order mark stays first."""
    if before.startswith(BOM) != after.startswith(BOM):
        return 1
    old, new = raw_lines(before), raw_lines(after)
    at = 0
    for index, line in enumerate(old):
        number = index + 1
        if is_own_line(number, line):
            continue
        while at < len(new) and new[at] != line:
            at += 1
        if at == len(new):
            return number
        at += 1
    return None


GUARD_REFUSAL = re.compile(
    r"^Saving would (?:change the code on line|turn line|put a Ctrl-Z byte on line"
    r"|change the line ends inside the multi-line string on line) (\d+)")
FOREIGN_REFUSAL = re.compile(r"^(?:Line (\d+) of .*? is not this tool's|Line (\d+) of .*? starts"
                             r" the unit's body|.* ends at line (\d+), before this tool's)")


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
    return f"code on line {line} of the block"


def foreign_reason(text: str) -> str:
    if "ends at line" in text:
        return "the unit ends before line 3 or 5"
    if "starts the unit's body" in text:
        return "the unit line stands before line 3 or 5"
    line = FOREIGN_REFUSAL.match(text).group(1)
    return f"line {line} is not the tool's own"


def read_names(work):
    return dict(line.split(" ", 1)
                for line in open(os.path.join(work, "names")).read().splitlines())


def print_names(title, names):
    print(f"{title}: {len(names)}")
    for name in names[:10]:
        print(f"  {name}")


def summarise_resave(work, total):
    names = read_names(work)
    saved, body_changed, code_changed = [], [], []
    changed_in = {name: [] for name, _ in READINGS}
    foreign_changed, foreign_kinds = [], collections.Counter()
    failures, guard_reasons, foreign_reasons = (collections.Counter(), collections.Counter(),
                                                collections.Counter())
    refused_but_changed = []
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
            elif FOREIGN_REFUSAL.match(text):
                foreign_reasons[foreign_reason(text)] += 1
            else:
                failures[text] += 1
            if before != after:
                refused_but_changed.append(names[path])
            continue
        saved.append(path)
        body = body_bytes(before)
        if body is not None and not after.endswith(body):
            body_changed.append(names[path])
        changed = foreign_line_changed(before, after)
        if changed:
            foreign_changed.append(f"{names[path]}: line {changed[0]} ({changed[1]})")
            foreign_kinds[changed[1]] += 1
        code_changed_in = [name for name, nested in READINGS
                           if tokens(before, nested) != tokens(after, nested)]
        for name in code_changed_in:
            changed_in[name].append(names[path])
        if code_changed_in:
            code_changed.append(names[path])

    refused = sum(failures.values()) + sum(guard_reasons.values()) + sum(foreign_reasons.values())
    print(f"units: {total}, saved: {len(saved)}, refused: {refused}")
    print(f"  refused because the head is in another form: {sum(foreign_reasons.values())}")
    for reason, count in foreign_reasons.most_common():
        print(f"    {count}: {reason}")
    print(f"  refused because the save would change the code: {sum(guard_reasons.values())}")
    for reason, count in guard_reasons.most_common():
        print(f"    {count}: {reason}")
    for text, count in failures.most_common():
        print(f"  refused {count}: {text}")
    print_names("refused units changed on disk", refused_but_changed)
    print_names("saved units whose body bytes differ from the original's", body_changed)
    print_names("saved units with a line changed that is not the tool's own", foreign_changed)
    for kind, count in foreign_kinds.most_common():
        print(f"    {count}: the first such line is {kind}")
    print_names("saved units whose code (comments dropped) changed", code_changed)
    for reading, names_changed in changed_in.items():
        print(f"  as {reading} reads it: {len(names_changed)}")
        for name in names_changed[:10]:
            print(f"    {name}")
    broken = code_changed or refused_but_changed or foreign_changed or body_changed
    return 1 if broken else 0


def summarise_adopt(work, total):
    names = read_names(work)
    lines_lost, code_changed, foreign_changed, adopted, in_form = [], [], [], 0, 0
    for path, name in names.items():
        before = open(path[:-4] + ".orig", "rb").read()
        after = open(path, "rb").read()
        after_adopt = open(path[:-4] + ".adopted", "rb").read()
        if after_adopt != before:
            adopted += 1
        else:
            in_form += 1
        lost = original_lines_kept(before, after)
        if lost is not None:
            lines_lost.append(f"{name}: line {lost}")
        # The two entries are saves of a unit in the tool's form: they too may change nothing
        # but the tool's own lines and add to the change log.
        changed = foreign_line_changed(after_adopt, after)
        if changed:
            foreign_changed.append(f"{name}: line {changed[0]} ({changed[1]})")
        if any(tokens(before, nested) != tokens(after, nested) for _, nested in READINGS):
            code_changed.append(name)
    print(f"units: {total}, adopted: {adopted}, not changed by adopt (in form, or refused): "
          f"{in_form}")
    print_names("units missing an original line (with its line end) after adopt and two "
                "entries", lines_lost)
    print_names("units with a line changed by the entries that is not the tool's own",
                foreign_changed)
    print_names("units whose code (comments dropped) changed", code_changed)
    return 1 if lines_lost or code_changed or foreign_changed else 0


def main():
    arguments = sys.argv[1:]
    if arguments and arguments[0] == "--adopt":
        return summarise_adopt(arguments[1], int(arguments[2]))
    return summarise_resave(arguments[0], int(arguments[1]))


if __name__ == "__main__":
    sys.exit(main())
