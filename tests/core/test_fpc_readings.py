#!/usr/bin/env python3
"""Holds the code guard against the real Free Pascal compiler.

Each fixture in tests/data/fpc_readings is a unit `probe` whose initialization prints what it
was compiled with, a program `probe` that prints it, or an include file (*.inc) that a unit
`probe` includes before it prints. It is compiled with fpc in mode fpc (comments nest, as Free
Pascal reads a unit's first lines whatever mode it asks for) and in mode delphi (comments do not
nest, as Delphi reads them), and run (a unit from a small program that uses it).

- Pairs: quillmark_code_diff must give the expected verdict, and every pair it calls "same code"
  must compile to the same result in both modes; a pair the guard refuses must compile to
  different results in the modes named (which shows that the refusal is needed).
- Saves: quillmark_resave opens the unit, adds the entry if any, and saves; the result must be
  the expected one, a saved unit compiles in both modes as the original did, and a refused one
  is left as it was.

Usage: test_fpc_readings.py CODE_DIFF RESAVE FIXTURE_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

MODES = ("fpc", "delphi")

# (before, after, the guard's verdict, the modes in which the two compile differently)
PAIRS = [
    ("paren_star_paren", "paren_star_paren.closed", "same code", ()),
    ("brace_in_paren", "brace_in_paren.no_brace", "same code", ()),
    ("paren_in_brace", "paren_in_brace.no_paren", "same code", ()),
    ("closed_as_deep", "closed_as_deep.no_brace", "same code", ()),
    ("line_comment_closes", "line_comment_closes.no_brace",
     "code differs as Free Pascal reads it on line 7 of before: // c } {$DEFINE X}\n"
     "a comment opens inside another on line 6 of before", ("fpc",)),
    # What the saves before the Free Pascal reading wrote, each reported as a fault.
    ("nested_copyright_line", "nested_copyright_line.old_save",
     "code differs as Free Pascal reads it on line 8 of before: unit probe;\n"
     "a comment opens inside another on line 5 of after", ("fpc",)),
    ("history_define", "history_define.old_save",
     "code differs as Free Pascal reads it on line 7 of after: {$DEFINE LEGACY} // }\n"
     "a comment opens inside another on line 6 of before", ("fpc",)),
    ("brace_change_log", "brace_change_log.old_save",
     "code differs as Free Pascal reads it on line 9 of before: unit probe;\n"
     "a comment opens inside another on line 7 of after", ("fpc",)),
    # Free Pascal 3.2.2 has no multi-line strings: this one is Delphi's alone.
    ("multi_line_string", "multi_line_string.old_save",
     "line ends differ inside the multi-line string on line 12 of after: Greeting = '''",
     None),
    # Units crafted so that an older guard found the same code in both texts, and a save said
    # "saved" while Free Pascal then compiled EVIL where it had compiled clean.
    # ^{ is a character to Free Pascal where no pointer's mark can stand, not a comment.
    ("caret_brace", "caret_brace.old_save",
     "code differs on line 6 of after: program probe; const c = ^{; (*", ("fpc", "delphi")),
    # A string in a branch {$IFDEF} skips ends at its line end.
    ("skipped_apostrophe", "skipped_apostrophe.old_save",
     "code differs on line 7 of after: // 16/12/2026 x } {$ENDIF} {$define EVIL}"
     " {$IFDEF NEVER} {", ("fpc", "delphi")),
    # A Ctrl-Z ends an included file for Free Pascal; the save dropped it.
    ("ctrl_z_include.inc", "ctrl_z_include.old_save.inc",
     "code differs as Free Pascal reads it on line 8 of after: {$define EVIL}", ("fpc", "delphi")),
    # {$mode delphi} stops the nesting of comments where it stands.
    ("mode_switch", "mode_switch.old_save",
     "code differs as Free Pascal reads it on line 7 of after: // 16/12/2026 x }"
     " {$define EVIL} {\na comment opens inside another on line 2 of after", ("fpc",)),
]

NESTED_IN_SAVED_BLOCK = (
    " as Free Pascal reads it: nothing was written. Free Pascal nests { } and (* *) comments,"
    " and the { or (* on line {open} of the saved unit opens one inside another: take it out"
    " of its comment, or make every line of the block a // comment.")

NOT_PLAIN = (
    "Line {line} of {{path}} is not a // comment line ({text}): a save writes only below //"
    " comment lines, so nothing was written. Give the unit a Copyright/ID block in front of it"
    " first (quillmark-cli adopt puts one there).")

FOREIGN_LINE_3 = (
    "Line 3 of {{path}} is not this tool's project line ({line}): saving would overwrite it, so"
    " nothing was written. Give the unit a Copyright/ID block in front of its own header first.")

# (unit, the entry's comment or None, "saved" or the refusal's text; {path} is the unit's path)
SAVES = [
    # Line 3 closes the licence comment: it is not the tool's project line, so nothing is written
    # over it at all.
    ("nested_copyright_line", "x", FOREIGN_LINE_3.format(line="}")),
    ("nested_copyright_line", None, FOREIGN_LINE_3.format(line="}")),
    ("history_define", None, "saved"),
    # An entry goes in below line 6, which is no // comment line: whatever the code guard reads,
    # nothing is written below it.
    ("history_define", "Checked", NOT_PLAIN.format(line=6, text="{ History { see notes }")),
    ("brace_change_log", "Handle { in names",
     "Saving would change the code on line 9 (unit probe;)"
     + NESTED_IN_SAVED_BLOCK.replace("{open}", "7")),
    ("brace_change_log", "Handle names", NOT_PLAIN.format(line=6, text="{ Change log:")),
    # The body is copied byte for byte, line ends inside the string included.
    ("multi_line_string", None, "saved"),
    ("paren_star_paren", "x", NOT_PLAIN.format(line=6, text="(* a (*) {$DEFINE X}")),
    ("brace_in_paren", "x", NOT_PLAIN.format(line=6, text="(* { *) {$DEFINE X}")),
    ("paren_in_brace", "x", NOT_PLAIN.format(line=6, text="{ (* } {$DEFINE X}")),
    ("closed_as_deep", "x", NOT_PLAIN.format(line=6, text="{ a { b }")),
    ("line_comment_closes", "x", NOT_PLAIN.format(line=6, text="{ a { b }")),
    # Saved without an entry, only the head's lines are written, below // comment lines.
    ("paren_star_paren", None, "saved"),
    ("closed_as_deep", None, "saved"),
    # The same units saved with the entries that made them compile EVIL.
    ("caret_brace", "x *) (*$define EVIL*) (*",
     "Saving would turn line 6 (program probe; const c = ^{; (*) of the Copyright/ID"
     " block into code: nothing was written. Make every line of the block a // comment."),
    ("skipped_apostrophe", "x } {$ENDIF} {$define EVIL} {$IFDEF NEVER} {",
     "Saving would turn line 7 (// 12/16/2026 x } {$ENDIF} {$define EVIL} {$IFDEF"
     " NEVER} {) of the Copyright/ID block into code: nothing was written. Make every line of"
     " the block a // comment."),
    ("ctrl_z_include.inc", "x",
     "Line 6 of the Copyright/ID block holds a Ctrl-Z byte, where Free Pascal ends the"
     " unit: a save would drop it and what a read skips behind it, so nothing was written."
     " Remove it first."),
    ("mode_switch", "x } {$define EVIL} {",
     "Saving would turn line 7 (// 12/16/2026 x } {$define EVIL} {) of the Copyright/ID"
     " block into code as Free Pascal reads it: nothing was written. Free Pascal nests { } and"
     " (* *) comments, and the { or (* on line 2 of the saved unit opens one inside another:"
     " take it out of its comment, or make every line of the block a // comment."),
    # Without the entry, a save writes only the head's lines, below // comment lines.
    ("caret_brace", None, "saved"),
    ("mode_switch", None, NOT_PLAIN.format(line=2, text="{ x { y } (* }")),
]

DRIVER = b"program driver;\nuses probe;\nbegin\nend.\n"
INCLUDER = (b"unit probe;\ninterface\nimplementation\ninitialization\n{$I part.inc}\n"
            b"{$IFDEF EVIL} writeln('EVIL') {$ELSE} writeln('clean') {$ENDIF};\nend.\n")


def fixture_file(name):
    """A fixture's file name: include files carry their extension, units and programs .pas."""
    return name if name.endswith(".inc") else name + ".pas"

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


_compiled = {}


def compile_and_run(unit: bytes, mode: str, include: bool = False):
    """What fpc makes of the unit, program or include file in `mode`: the program's output, or
    that it did not compile."""
    key = (unit, mode, include)
    if key not in _compiled:
        program = not include and re.search(rb"^\s*program\b", unit, re.M | re.I)
        files = ({"part.inc": unit, "probe.pas": INCLUDER, "driver.pas": DRIVER} if include
                 else {"probe.pas": unit} if program
                 else {"probe.pas": unit, "driver.pas": DRIVER})
        main = "probe" if program else "driver"
        with tempfile.TemporaryDirectory() as folder:
            for name, data in files.items():
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(data)
            built = subprocess.run(["fpc", "-M" + mode, main + ".pas"], cwd=folder,
                                   capture_output=True, text=True)
            if built.returncode != 0:
                _compiled[key] = "does not compile"
            else:
                ran = subprocess.run([os.path.join(folder, main)], capture_output=True,
                                     text=True, timeout=60)
                _compiled[key] = f"prints {ran.stdout!r}, exit {ran.returncode}"
    return _compiled[key]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check_pairs(code_diff, fixtures):
    for before, after, verdict, differing in PAIRS:
        name = f"{before} -> {after}"
        before_path = os.path.join(fixtures, fixture_file(before))
        after_path = os.path.join(fixtures, fixture_file(after))
        include = before.endswith(".inc")
        diff = subprocess.run([code_diff, before_path, after_path], capture_output=True,
                              text=True)
        said = diff.stdout.rstrip("\n")
        if said != verdict or diff.returncode != (0 if verdict == "same code" else 1):
            fail(f"{name}: the guard says {said!r} (exit {diff.returncode}), not {verdict!r}")
        if differing is None:
            continue
        for mode in MODES:
            was = compile_and_run(read(before_path), mode, include)
            now = compile_and_run(read(after_path), mode, include)
            if said == "same code" and was != now:
                fail(f"{name}: same code to the guard, but in mode {mode} {was} against {now}")
            if (was != now) != (mode in differing):
                fail(f"{name}: in mode {mode} the fixture {was} against {now}")


def check_saves(resave, fixtures):
    with tempfile.TemporaryDirectory() as folder:
        for number, (unit, comment, expected) in enumerate(SAVES):
            name = f"{unit} saved with {comment!r}"
            include = unit.endswith(".inc")
            original = read(os.path.join(fixtures, fixture_file(unit)))
            path = os.path.join(folder, f"{number}" + (".inc" if include else ".pas"))
            shutil.copyfile(os.path.join(fixtures, fixture_file(unit)), path)
            command = [resave] + (["--comment", comment] if comment is not None else [])
            command += [os.path.join(folder, "settings.INI"), path]
            said = subprocess.run(command, capture_output=True, text=True).stdout.rstrip("\n")
            wanted = ("saved " + path if expected == "saved"
                      else f"failed {path}: " + expected.replace("{path}", path))
            if said != wanted:
                fail(f"{name}: {said!r}, not {wanted!r}")
            saved = read(path)
            if expected != "saved":
                if saved != original:
                    fail(f"{name}: refused, yet the unit changed")
                continue
            for mode in MODES:
                was = compile_and_run(original, mode, include)
                now = compile_and_run(saved, mode, include)
                if was != now:
                    fail(f"{name}: in mode {mode} the original {was}, the saved unit {now}")


def main():
    code_diff, resave, fixtures = sys.argv[1:4]
    if shutil.which("fpc") is None:
        print("FAIL: no fpc to compile with; scripts/install-deps.sh test installs fp-compiler")
        return 1
    check_pairs(code_diff, fixtures)
    check_saves(resave, fixtures)
    if failures:
        print(f"{len(failures)} failed")
        return 1
    print(f"{len(PAIRS)} pairs and {len(SAVES)} saves hold under fpc "
          f"({len(_compiled)} compiles)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
