#!/usr/bin/env python3
"""Runs the real quillmark-cli on small unit trees in a temporary folder and checks its exit
codes, its output lines and the bytes of every file afterwards."""

import json
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import unittest
from datetime import date

CLI = None
THIS_YEAR = date.today().year
RULE = b"//" + b"*" * 78

# A unit in the tool's form, as a save writes it.
FULL = (b"//****\r\n//\r\n// Proj\r\n//\r\n// Copyright (c) 2019 Acme Ltd\r\n//\r\n"
        b"// 1/1/2020 first\r\nunit A;\r\nend.\r\n")
NO_BLOCK_LF = b"unit B;\nend.\n"
SHORT_HEAD = b"// x\n//\nunit C;\n"
BINARY = b"x\0y\n"
# A program names no unit: all of it is block, and its lines 3 and 5 are code.
PROGRAM = b"program P;\r\n\r\nuses SysUtils;\r\n\r\nbegin\r\n  WriteLn('hi');\r\nend.\r\n"
# The line adopt puts between its block and a unit's own header: a read starts the body there.
HEADER_FOLLOWS = b"// The unit's own header follows."
FOREIGN_HEAD = ": the head is in another form, and a save would be refused (quillmark-cli " \
    "adopt puts a Copyright/ID block in front of it)"
DATA = os.environ.get("QUILLMARK_TEST_DATA", os.path.join(os.path.dirname(__file__), "..", "data"))


def fixture(name):
    with open(os.path.join(DATA, name), "rb") as file:
        return file.read()


def default_block(end, project=b"Project Name", year=None, company=b"", header_follows=False):
    year = str(THIS_YEAR).encode() if year is None else year
    lines = [RULE, b"//", b"// " + project, b"//", b"// Copyright (c) " + year + b" " + company,
             b"//", b"//", RULE] + ([HEADER_FOLLOWS] if header_follows else [])
    return b"".join(line + end for line in lines)


def default_block_as_read(end):
    """The default block a read gives and a save writes: line 5 ends in its blank."""
    return default_block(end)


class CliTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quillmark-cli-test-")
        # The user's configuration folder (the key a save's journal is bound by) of its own.
        self.config = tempfile.mkdtemp(prefix="quillmark-cli-config-")
        self.env = dict(os.environ, LC_ALL="C", LANG="C", XDG_CONFIG_HOME=self.config)

    def tearDown(self):
        shutil.rmtree(self.dir)
        shutil.rmtree(self.config)

    def write(self, relative, data):
        path = os.path.join(self.dir, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(data)
        return path

    def not_leak_checked(self):
        """The environment for a run under strace: in the sanitizer build, the leak check
        cannot work under ptrace and would end the run with an error of its own."""
        options = [option for option in self.env.get("ASAN_OPTIONS", "").split(":") if option]
        return dict(self.env, ASAN_OPTIONS=":".join(options + ["detect_leaks=0"]))

    def read(self, relative):
        with open(os.path.join(self.dir, relative), "rb") as file:
            return file.read()

    def tree(self):
        """Every file under the folder with its bytes."""
        files = {}
        for root, _, names in os.walk(self.dir):
            for name in names:
                path = os.path.join(root, name)
                with open(path, "rb") as file:
                    files[os.path.relpath(path, self.dir)] = file.read()
        return files

    def run_cli(self, *arguments, env=None):
        result = subprocess.run([CLI, *arguments], cwd=self.dir, capture_output=True,
                                env=env or self.env)
        return result.returncode, result.stdout.decode("utf-8", "replace"), \
            result.stderr.decode("utf-8", "replace")

    def git(self, *arguments, folder=""):
        subprocess.run(["git", *arguments], cwd=os.path.join(self.dir, folder), check=True,
                       capture_output=True,
                       env=dict(self.env, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@t",
                                GIT_COMMITTER_NAME="t", GIT_COMMITTER_EMAIL="t@t"))

    def listed(self, out):
        """The unit paths of show's text output."""
        return [line for line in out.splitlines() if not line.startswith(" ")]

    def small_tree(self):
        self.write("src/a.pas", FULL)
        self.write("src/sub/B.PAS", NO_BLOCK_LF)
        self.write("src/c.pas", SHORT_HEAD)
        self.write("src/bin.pas", BINARY)
        self.write("src/.git/hidden.pas", NO_BLOCK_LF)
        self.write("src/notes.txt", b"unit\n")
        self.write("src/extra.pp", NO_BLOCK_LF)


class Discovery(CliTest):
    def test_folders_are_searched_in_sorted_order_skipping_hidden_folders(self):
        self.small_tree()
        code, out, err = self.run_cli("show", "src")
        paths = [line for line in out.splitlines() if not line.startswith(" ")]
        # .pas and .pp, Free Pascal's own, in any letter case.
        self.assertEqual(paths, ["src/a.pas", "src/c.pas", "src/extra.pp", "src/sub/B.PAS"])
        self.assertIn("src/bin.pas: This file holds NUL bytes: it is not a Pascal text unit\n",
                      err)
        self.assertTrue(err.endswith("5 units: 4 read, 1 failed\n"), err)
        self.assertEqual(code, 1)

    def test_extra_extensions(self):
        self.small_tree()
        code, out, _ = self.run_cli("show", "--ext", "PP,.lpr", "src")
        self.assertIn("src/extra.pp\n", out)
        # Each --ext takes one value: the paths after it stay paths.
        self.write("more/m.lpr", FULL)
        for arguments in (["--ext", "pp,lpr", "src", "more"],
                          ["--ext", "pp", "--ext", "lpr", "src", "more"]):
            with self.subTest(arguments=arguments):
                code, out, _ = self.run_cli("show", *arguments)
                self.assertEqual([line for line in out.splitlines() if not line.startswith(" ")],
                                 ["more/m.lpr", "src/a.pas", "src/c.pas", "src/extra.pp",
                                  "src/sub/B.PAS"])

    def test_links_inside_folders_are_followed_only_when_asked(self):
        # A link in a tree may lead out of it: to a user's own files, or round in a loop.
        outside = self.write("outside/victim.pas", NO_BLOCK_LF)
        self.write("outside/folder/b.pas", NO_BLOCK_LF)
        self.write("repo/src/a.pas", NO_BLOCK_LF)
        os.symlink("../../outside/victim.pas", os.path.join(self.dir, "repo/src/evil.pas"))
        os.symlink("../../outside/folder", os.path.join(self.dir, "repo/src/linked"))
        os.symlink("..", os.path.join(self.dir, "repo/src/loop"))
        code, _, err = self.run_cli("adopt", "repo/src")
        self.assertEqual((code, err), (0, "1 unit: 1 adopted\n"))
        self.assertEqual(self.read("outside/victim.pas"), NO_BLOCK_LF)
        self.assertEqual(self.read("outside/folder/b.pas"), NO_BLOCK_LF)
        self.assertEqual(self.read("repo/src/a.pas"), default_block(b"\n") + NO_BLOCK_LF)

        code, out, err = self.run_cli("show", "--follow", "repo")
        paths = [line for line in out.splitlines() if not line.startswith(" ")]
        # Each file once, under its first name, and the loop searched once.
        self.assertEqual(paths, ["repo/src/a.pas", "repo/src/evil.pas",
                                 "repo/src/linked/b.pas"])
        self.assertEqual((code, err), (0, "3 units: 3 read\n"))

        # A link named on the command line is the user's choice.
        code, _, err = self.run_cli("adopt", "repo/src/evil.pas")
        self.assertEqual((code, err), (0, "1 unit: 1 adopted\n"))
        self.assertEqual(self.read("outside/victim.pas"), default_block(b"\n") + NO_BLOCK_LF)
        self.assertTrue(os.path.islink(os.path.join(self.dir, "repo/src/evil.pas")))
        self.assertEqual(outside, os.path.realpath(os.path.join(self.dir, "repo/src/evil.pas")))

    def test_a_file_reached_by_several_names_is_worked_on_once(self):
        self.write("src/a.pas", FULL)
        os.link(os.path.join(self.dir, "src/a.pas"), os.path.join(self.dir, "src/hard.pas"))
        os.symlink("a.pas", os.path.join(self.dir, "src/soft.pas"))
        entry = b"//\r\n// 2026-03-07 once\r\n// 1/1/2020"
        for jobs in ["1", "8"]:
            with self.subTest(jobs=jobs):
                self.write("src/a.pas", FULL)
                code, out, err = self.run_cli(
                    "entry", "--comment", "once", "--date", "2026-03-07", "-j", jobs,
                    "src", "src/soft.pas", "src/a.pas", "./src/hard.pas")
                self.assertEqual((code, out, err), (0, "", "1 unit: 1 changed\n"))
                self.assertEqual(self.read("src/a.pas"), FULL.replace(b"//\r\n// 1/1/2020",
                                                                      entry))
        code, out, _ = self.run_cli("show", "--follow", "src")
        self.assertEqual([line for line in out.splitlines() if not line.startswith(" ")],
                         ["src/a.pas"])

    def test_a_named_file_is_taken_whatever_its_name(self):
        self.write("notes.txt", FULL)
        code, out, err = self.run_cli("show", "notes.txt")
        self.assertEqual(code, 0)
        self.assertTrue(out.startswith("notes.txt\n  project: Proj\n"), out)
        self.assertEqual(err, "1 unit: 1 read\n")


class Show(CliTest):
    def test_text(self):
        self.write("a.pas", FULL)
        self.write("b.pas", NO_BLOCK_LF)
        code, out, err = self.run_cli("show", "a.pas", "b.pas")
        self.assertEqual(code, 0)
        self.assertEqual(out, "a.pas\n  project: Proj\n  year:    2019\n  company: Acme Ltd\n"
                              "  encoding: utf-8\n"
                              "  change log:\n    //\n    // 1/1/2020 first\n"
                              "b.pas\n  project: Project Name\n  year:    %d\n  company: \n"
                              "  encoding: utf-8\n"
                              # the default block's change log, which its first entry goes into
                              "  change log:\n    //\n    //\n    %s\n"
                              % (THIS_YEAR, RULE.decode()))
        self.assertEqual(err, "2 units: 2 read\n")

    def test_json_parses_and_carries_errors(self):
        self.write("a.pas", FULL)
        # Windows-1252 bytes come out as their characters.
        self.write("w.pas", FULL.replace(b"Acme Ltd", b"Caf\xe9 GmbH"))
        self.write("z.pas", BINARY)
        code, out, _ = self.run_cli("show", "--json", ".")
        self.assertEqual(code, 1)
        units = json.loads(out)
        self.assertEqual([unit["path"] for unit in units], ["./a.pas", "./w.pas", "./z.pas"])
        self.assertEqual(units[0], {"path": "./a.pas", "project": "Proj", "year": "2019",
                                    "company": "Acme Ltd", "encoding": "utf-8",
                                    "changelog": ["//", "// 1/1/2020 first"],
                                    "foreign_head": None, "error": None})
        self.assertEqual(units[1]["company"], "Caf\u00e9 GmbH")
        self.assertEqual(units[1]["encoding"], "windows-1252")
        self.assertEqual(units[2]["error"],
                         "This file holds NUL bytes: it is not a Pascal text unit")


class Check(CliTest):
    def test_findings_as_path_line_message(self):
        self.small_tree()
        self.write("src/empty.pas", b"")
        self.write("src/three.pas", b"// a\n// b\n// c\n")
        code, out, err = self.run_cli("check", "src")
        self.assertEqual(code, 1)
        expected = [
            "src/bin.pas:1: cannot be read: This file holds NUL bytes: it is not a Pascal "
            "text unit",
            "src/c.pas:3: line 3 is not this tool's project line (unit C;)" + FOREIGN_HEAD,
            "src/empty.pas:1: the unit is empty: no Copyright/ID block (quillmark-cli adopt "
            "puts one in front)",
            "src/extra.pp:1: no Copyright/ID block: the unit line is line 1 "
            "(quillmark-cli adopt puts one in front)",
            "src/sub/B.PAS:1: no Copyright/ID block: the unit line is line 1 "
            "(quillmark-cli adopt puts one in front)",
            "src/three.pas:1: not a Pascal unit: it holds no code, so it gets no Copyright/ID "
            "block. An include file gets one when its name ends in .inc",
        ]
        self.assertEqual(out.splitlines(), expected)
        self.assertEqual(err, "7 units: 1 in order, 5 with findings, 1 failed\n")

    def test_each_kind_of_refusal_has_its_own_rule(self):
        # What the core refuses, each under the rule of its kind, with the way out.
        self.write("d.pas", fixture("bom_after_lone_cr.pas"))
        self.write("s.pas", b"//****\r\n//\r\n// Demo\r\n//\r\n// Copyright (c) 2024 A\r\n"
                            b"const S = '''\n  a\n  ''';\r\nunit Demo;\r\nend.\r\n")
        self.write("z.pas", b"//****\r\n//\r\n// Demo\r\n//\r\n// Copyright (c) 2024 A\r\n//\r\n"
                            b"\x1a\r\nunit U;\r\nend.\r\n")
        code, out, err = self.run_cli("check", "--json", ".")
        self.assertEqual((code, err), (1, "3 units: 3 with findings\n"))
        self.assertEqual([(unit["path"], finding["line"], finding["rule"], finding["severity"])
                          for unit in json.loads(out) for finding in unit["findings"]], [
            ("./d.pas", 2, "dropped-bytes", "error"),
            ("./s.pas", 6, "string-line-ends", "error"),
            ("./z.pas", 7, "ctrl-z-on-disk", "error"),
        ])
        code, out, _ = self.run_cli("check", "--output-format", "gcc", "s.pas")
        self.assertEqual(out, "s.pas:6:1: error: a save would be refused: Saving would change the "
                              "line ends inside the multi-line string on line 6 (const S = '''): "
                              "nothing was written. They are part of the string, and a save "
                              "writes the unit's line ends anew; give the whole unit one kind of "
                              "line end first (quillmark-cli adopt puts a block in front that a "
                              "save can rebuild) [string-line-ends]\n")

    def test_files_that_are_no_units_and_lines_above_the_entries(self):
        # A Delphi form (a line of it mentions units), a PNG (its first line ends in a Ctrl-Z,
        # its NULs stand behind it) and a unit whose line 2 is no // comment, each with its rule.
        self.write("Form1.pas", fixture("form_file.pas"))
        self.write("logo.pas", fixture("logo_png.pas"))
        self.write("m.pas", b"//****\n{ History }\n// P\n//\n// Copyright (c) 2024 A\n//\n"
                            b"unit M;\nend.\n")
        code, out, err = self.run_cli("check", "--output-format", "gcc", ".")
        self.assertEqual(code, 1)
        self.assertEqual(out.splitlines(), [
            "./Form1.pas:1:1: error: not a Pascal unit: its code begins with \"object Form1: "
            "TForm1\", not with unit, program, library or package, so it gets no Copyright/ID "
            "block. An include file gets one when its name ends in .inc [not-a-unit]",
            "./logo.pas:1:1: error: cannot be read: This file holds NUL bytes: it is not a "
            "Pascal text unit [unreadable]",
            "./m.pas:2:1: error: a save would be refused: Line 2 of ./m.pas is not a // comment "
            "line ({ History }): a save writes only below // comment lines, so nothing was "
            "written. Give the unit a Copyright/ID block in front of it first (quillmark-cli "
            "adopt puts one there) [not-plain-comments]",
        ])
        self.assertEqual(err, "3 units: 2 with findings, 1 failed\n")

    def test_a_unit_in_order_exits_zero(self):
        self.write("a.pas", FULL)
        self.assertEqual(self.run_cli("check", "a.pas"), (0, "", "1 unit: 1 in order\n"))

    def test_year_and_company(self):
        cases = [  # year field, --year, expected finding or None
            (b"2019-2026", "2026", None),
            (b"2019", "2019", None),
            (b"2019", "2026", 'the year "2019" does not cover 2026 (quillmark-cli set '
                              '--extend-year extends it)'),
            (b"2018-2021", "2026", 'the year "2018-2021" does not cover 2026 '
                                   '(quillmark-cli set --extend-year extends it)'),
            (b"2021-2018", "2019", 'the year field "2021-2018" is not a year or a range of '
                                   'years (YYYY or YYYY-YYYY)'),
            (b"2019-20x1", "2019", 'the year field "2019-20x1" is not a year or a range '
                                   'of years (YYYY or YYYY-YYYY)'),
        ]
        for field, year, finding in cases:
            with self.subTest(field=field, year=year):
                self.write("u.pas", FULL.replace(b"2019 Acme Ltd", field + b" Acme Ltd"))
                code, out, _ = self.run_cli("check", "--year", year, "u.pas")
                self.assertEqual(out, "" if finding is None else "u.pas:5: %s\n" % finding)
                self.assertEqual(code, 0 if finding is None else 1)
        self.write("u.pas", FULL)
        code, out, _ = self.run_cli("check", "--company", "Other", "u.pas")
        self.assertEqual(out, 'u.pas:5: the company is "Acme Ltd", not "Other" '
                              '(quillmark-cli set --company changes it)\n')
        self.assertEqual(self.run_cli("check", "--company", "Acme Ltd", "u.pas")[0], 0)

    def test_json(self):
        self.small_tree()
        code, out, _ = self.run_cli("check", "--json", "--year", "2019", "src")
        units = json.loads(out)
        self.assertEqual(code, 1)
        self.assertEqual(units[0], {"path": "src/a.pas", "findings": [], "error": None})
        self.assertEqual(units[1]["error"],
                         "This file holds NUL bytes: it is not a Pascal text unit")
        self.assertEqual(units[2]["findings"][0]["line"], 3)

    def test_lines_3_or_5_holding_code_are_named(self):
        # Its line 3 is code, which a save would replace.
        self.write("p.pas", PROGRAM)
        code, out, _ = self.run_cli("check", "p.pas")
        self.assertEqual(code, 1)
        self.assertEqual(out, "p.pas:3: line 3 is not this tool's project line (uses SysUtils;)"
                              + FOREIGN_HEAD + "\n")


class Entry(CliTest):
    def test_entry_is_added_and_saved(self):
        self.write("a.pas", FULL)
        code, out, err = self.run_cli("entry", "--comment", "fixed it", "--date", "2026-03-07",
                                      "a.pas")
        self.assertEqual((code, out, err), (0, "", "1 unit: 1 changed\n"))
        self.assertEqual(self.read("a.pas"), FULL.replace(
            b"//\r\n// 1/1/2020", b"//\r\n// 2026-03-07 fixed it\r\n// 1/1/2020"))

    def test_date_text_follows_the_pattern_not_the_locale(self):
        cases = [  # locale, --date-format, date text
            # 1/1/2020, the unit's newest entry, could be either way round: ISO.
            ("de_DE.UTF-8", None, b"2026-03-07"),
            ("en_US.UTF-8", None, b"2026-03-07"),
            ("ar_EG.UTF-8", None, b"2026-03-07"),
            ("de_DE.UTF-8", "yyyy-mm-dd", b"2026-03-07"),
            ("de_DE.UTF-8", "d/m/yyyy", b"7/3/2026"),
            ("C", "dd mmm yyyy", b"07 Mar 2026"),
        ]
        for locale, pattern, text in cases:
            with self.subTest(locale=locale, pattern=pattern):
                self.write("a.pas", FULL)
                arguments = ["entry", "--comment", "x", "--date", "2026-03-07", "a.pas"]
                if pattern:
                    arguments[1:1] = ["--date-format", pattern]
                env = dict(self.env, LC_ALL=locale, LANG=locale)
                self.assertEqual(self.run_cli(*arguments, env=env)[0], 0)
                self.assertIn(b"//\r\n// " + text + b" x\r\n// 1/1/2020", self.read("a.pas"))

    def test_names_the_unit_encoding_cannot_hold_fail_that_unit(self):
        self.write("w.pas", FULL.replace(b"Acme Ltd", b"Caf\xe9"))
        self.write("x.pas", FULL)
        env = dict(self.env, LC_ALL="ru_RU.UTF-8")
        code, _, err = self.run_cli("entry", "--comment", "x", "--date-format", "d mmmm yyyy",
                                    "--date", "2026-03-07", ".", env=env)
        self.assertEqual(code, 1)
        # Sunday's name, the first the format carries, starts with a letter Windows-1252 lacks.
        self.assertIn('./w.pas:7: The character "\u0432" cannot be saved in this unit\'s '
                      'encoding (windows-1252) on line 7: nothing was written\n', err)
        self.assertEqual(self.read("w.pas"), FULL.replace(b"Acme Ltd", b"Caf\xe9"))
        march = "\u043c\u0430\u0440\u0442\u0430"
        self.assertIn(("// 7 %s 2026 x\r\n" % march).encode(), self.read("x.pas"))

    def test_entries_naming_a_unit_are_taken_and_read_back(self):
        # An entry is a // comment, which never ends the change log: the next entry goes in
        # below the change log's first line and the older ones stay in the change log.
        self.write("a.pas", FULL)
        cases = [  # comment, date format, entry line
            ("Fixed the unit tests", "m/d/yyyy", b"// 3/7/2026 Fixed the unit tests"),
            ("release", "'Community' d/m", b"// Community 7/3 release"),
            ("Help the COMMUNITY", "m/d/yyyy", b"// 3/7/2026 Help the COMMUNITY"),
        ]
        entries = b""
        for comment, pattern, line in cases:
            with self.subTest(comment=comment):
                code, out, err = self.run_cli("entry", "--date-format", pattern, "--comment",
                                              comment, "--date", "2026-03-07", "a.pas")
                self.assertEqual((code, out, err), (0, "", "1 unit: 1 changed\n"))
                entries = line + b"\r\n" + entries
                self.assertEqual(self.read("a.pas"),
                                 FULL.replace(b"//\r\n// 1/1/2020", b"//\r\n" + entries
                                              + b"// 1/1/2020"))
        code, out, _ = self.run_cli("show", "--json", "a.pas")
        self.assertEqual(code, 0)
        self.assertEqual(json.loads(out)[0]["changelog"],
                         ["//", "// 3/7/2026 Help the COMMUNITY", "// Community 7/3 release",
                          "// 3/7/2026 Fixed the unit tests", "// 1/1/2020 first"])

    def test_a_unit_without_a_block_gets_the_block_and_the_entry_in_one_save(self):
        self.write("b.pas", NO_BLOCK_LF)
        code, out, err = self.run_cli("entry", "--comment", "x", "--date", "2026-03-07",
                                      "b.pas")
        self.assertEqual((code, out, err), (0, "", "1 unit: 1 changed\n"))
        block = default_block_as_read(b"\n")
        at = block.index(b"//\n" + RULE)
        self.assertEqual(self.read("b.pas"),
                         block[:at] + b"// 2026-03-07 x\n" + block[at:] + NO_BLOCK_LF)
        self.assertEqual(self.run_cli("check", "b.pas")[0], 0)

    def test_a_block_with_no_change_log_line_gets_no_entry(self):
        # The unit line right below the copyright line: there is no line to put it below.
        unit = b"//****\n//\n// P\n//\n// Copyright (c) 2019 A\nunit U;\nend.\n"
        self.write("u.pas", unit)
        code, out, err = self.run_cli("entry", "--comment", "x", "u.pas")
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "u.pas: the entry was not added: the unit has no change-log line "
                              "to put it below\n1 unit: 1 without the entry\n")
        self.assertEqual(self.read("u.pas"), unit)

    def test_failures_name_the_unit_and_the_run_goes_on(self):
        self.small_tree()
        before = self.tree()
        # A link that leads nowhere, named: it is there, so the core reports on it.
        os.symlink("nowhere.pas", os.path.join(self.dir, "src/gone.pas"))
        code, _, err = self.run_cli("entry", "--comment", "x", "src", "src/gone.pas")
        self.assertEqual(code, 1)
        self.assertEqual(err.splitlines(), [
            "src/bin.pas: This file holds NUL bytes: it is not a Pascal text unit",
            "src/c.pas:3: line 3 is not this tool's project line (unit C;)" + FOREIGN_HEAD,
            "src/gone.pas: File not found",
            "6 units: 3 changed, 1 refused, 2 failed"])
        os.remove(os.path.join(self.dir, "src/gone.pas"))
        after = self.tree()
        for changed in ["src/a.pas", "src/extra.pp", "src/sub/B.PAS"]:
            self.assertNotEqual(after[changed], before[changed])
        for unchanged in ["src/bin.pas", "src/c.pas"]:
            self.assertEqual(after[unchanged], before[unchanged])


class Set(CliTest):
    def test_fields(self):
        self.write("a.pas", FULL)
        code, _, err = self.run_cli("set", "--project", "New", "--company", "Beta", "a.pas")
        self.assertEqual((code, err), (0, "1 unit: 1 changed\n"))
        self.assertEqual(self.read("a.pas"), FULL.replace(b"// Proj", b"// New")
                         .replace(b"Acme Ltd", b"Beta"))
        self.assertEqual(self.run_cli("set", "--company", "Beta", "a.pas")[2],
                         "1 unit: 1 unchanged\n")

    def test_extend_year(self):
        cases = [  # field, --year or None, field afterwards, report
            (b"2019", None, b"2019-%d" % THIS_YEAR, None),
            (b"2018-2021", None, b"2018-%d" % THIS_YEAR, None),
            (b"2019-%d" % THIS_YEAR, None, b"2019-%d" % THIS_YEAR, None),
            (b"2018-2021", "2024", b"2018-2024", None),
            (b"2019", "2019", b"2019", None),
            (b"20x9", None, b"20x9", 'u.pas:5: the year field "20x9" is not a year or a range '
                                     'of years (YYYY or YYYY-YYYY): left as it is\n'),
        ]
        for field, year, after, report in cases:
            with self.subTest(field=field, year=year):
                self.write("u.pas", FULL.replace(b"2019", field))
                arguments = ["set", "--extend-year", "u.pas"]
                if year:
                    arguments[1:1] = ["--year", year]
                code, _, err = self.run_cli(*arguments)
                self.assertEqual(self.read("u.pas"), FULL.replace(b"2019", after))
                if report:
                    self.assertEqual(code, 1)
                    self.assertTrue(err.startswith(report), err)
                else:
                    self.assertEqual(code, 0, err)

    def test_extend_year_alone_gives_no_unit_a_block(self):
        # The year hook runs set --extend-year on every staged unit: a unit without a block is
        # reported and left as it is, not given a block with an empty company.
        for name, data in (("none.pas", NO_BLOCK_LF), ("empty.pas", b"")):
            with self.subTest(name):
                self.write(name, data)
                code, _, err = self.run_cli("set", "--extend-year", name)
                self.assertEqual((code, err), (1, name + ":1: no Copyright/ID block, so no year "
                                               "to extend: left as it is (quillmark-cli adopt "
                                               "puts one in front)\n1 unit: 1 with the year not "
                                               "extended\n"))
                self.assertEqual(self.read(name), data)
        # Asked for a field too, the unit gets the block with it.
        code, _, err = self.run_cli("set", "--extend-year", "--company", "Acme", "none.pas")
        self.assertEqual((code, err), (0, "1 unit: 1 changed\n"))
        self.assertIn(b"// Copyright (c) %d Acme\n" % THIS_YEAR, self.read("none.pas"))

    def test_the_window_settings_file_is_never_touched(self):
        self.write("a.pas", FULL)
        program_dir = os.path.dirname(os.path.abspath(CLI))
        before = sorted(os.listdir(program_dir))
        self.run_cli("set", "--company", "Beta", "a.pas")
        self.assertEqual(sorted(os.listdir(program_dir)), before)


class Adopt(CliTest):
    def test_default_block_goes_in_front_in_the_units_line_ends(self):
        # A unit with a header of its own gets the line that keeps it out of the change log.
        cases = [  # name, unit, line end of the block, a header follows
            ("LF", b"{ header }\nunit A;\nend.\n", b"\n", True),
            ("CR LF", b"unit A;\r\nend.", b"\r\n", False),
            ("mixed", b"unit A;\r\nend.\n", b"\r\n", False),
            # A lone CR ends the line comment for a compiler: what follows it must be one too.
            ("lone CR kept", b"// a\r// b\nunit A;\n", b"\n", True),
        ]
        for name, unit, end, header_follows in cases:
            with self.subTest(name):
                self.write("u.pas", unit)
                code, out, err = self.run_cli("adopt", "u.pas")
                self.assertEqual((code, out, err), (0, "", "1 unit: 1 adopted\n"))
                self.assertEqual(self.read("u.pas"),
                                 default_block(end, header_follows=header_follows) + unit)

    def test_a_file_that_is_no_unit_gets_no_block(self):
        form = b"object Form1: TForm1\r\n  Caption = 'Form1'\r\nend\r\n"
        self.write("Form1.pas", form)
        code, out, err = self.run_cli("adopt", "Form1.pas")
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "Form1.pas:1: not a Pascal unit: its code begins with \"object "
                              "Form1: TForm1\", not with unit, program, library or package, so "
                              "it gets no Copyright/ID block. An include file gets one when its "
                              "name ends in .inc\n1 unit: 1 refused\n")
        self.assertEqual(self.read("Form1.pas"), form)

    def test_a_head_of_its_own_with_other_lines_above_the_entries(self):
        # The save of an entry is refused; adopt, the way out it names, puts a block in front,
        # and the entry goes into that one.
        unit = b"//****\n{ History }\n// P\n//\n// Copyright (c) 2024 A\n//\nunit M;\nend.\n"
        self.write("m.pas", unit)
        code, _, err = self.run_cli("entry", "--comment", "x", "m.pas")
        self.assertEqual(code, 1)
        self.assertEqual(err, "m.pas:2: a save would be refused: Line 2 of m.pas is not a // "
                              "comment line ({ History }): a save writes only below // comment "
                              "lines, so nothing was written. Give the unit a Copyright/ID block "
                              "in front of it first (quillmark-cli adopt puts one there)\n"
                              "1 unit: 1 refused\n")
        self.assertEqual(self.read("m.pas"), unit)
        self.assertEqual(self.run_cli("adopt", "m.pas")[0], 0)
        self.assertEqual(self.run_cli("entry", "--comment", "x", "m.pas")[0], 0)
        saved = self.read("m.pas")
        self.assertTrue(saved.endswith(HEADER_FOLLOWS + b"\n" + unit), saved)
        self.assertEqual(saved.count(b" x\n"), 1)

    def test_fields_and_byte_order_mark(self):
        self.write("u.pas", b"\xef\xbb\xbfunit A;\nend.\n")
        self.run_cli("adopt", "--project", "Tools", "--year", "2020-2026", "--company", "Acme",
                     "u.pas")
        self.assertEqual(self.read("u.pas"), b"\xef\xbb\xbf" + default_block(
            b"\n", b"Tools", b"2020-2026", b"Acme") + b"unit A;\nend.\n")

    def test_a_unit_in_the_tools_form_is_left_alone(self):
        self.write("a.pas", FULL)
        self.write("p.pas", PROGRAM)
        code, out, err = self.run_cli("adopt", ".")
        self.assertEqual(out, "")
        self.assertEqual(err, "2 units: 1 adopted, 1 already in the tool's form\n")
        self.assertEqual(self.read("a.pas"), FULL)
        self.assertEqual(self.read("p.pas"), default_block(b"\r\n", header_follows=True) + PROGRAM)
        # Adopted, the unit passes the check.
        self.assertEqual(self.run_cli("check", "p.pas")[0], 0)

    def test_any_project_and_company_can_be_given(self):
        # The tool's own project and copyright lines never end the block, and a line break in
        # a field stays on its line.
        self.write("u.pas", NO_BLOCK_LF)
        code, _, err = self.run_cli("adopt", "--project", "Unit tests", "--company",
                                    "United\nLtd", "u.pas")
        self.assertEqual((code, err), (0, "1 unit: 1 adopted\n"))
        self.assertEqual(self.read("u.pas"), default_block(
            b"\n", b"Unit tests", str(THIS_YEAR).encode(), b"United Ltd") + NO_BLOCK_LF)
        code, out, _ = self.run_cli("show", "--json", "u.pas")
        self.assertEqual((json.loads(out)[0]["project"], json.loads(out)[0]["company"]),
                         ("Unit tests", "United Ltd"))


class DryRun(CliTest):
    UNITS = {
        "crlf.pas": FULL,
        "lf.pas": FULL.replace(b"\r\n", b"\n"),
        "no-final-break.pas": FULL[:-2],
        "no-block.pas": NO_BLOCK_LF,
        "bom.pas": b"\xef\xbb\xbf" + FULL,
        "program.pas": PROGRAM,
    }
    RUNS = [
        ["entry", "--comment", "dry", "--date", "2026-03-07"],
        ["set", "--project", "Other", "--extend-year"],
        ["adopt", "--company", "Acme"],
    ]

    def test_dry_run_writes_nothing_and_its_diff_gives_the_real_save(self):
        for arguments in self.RUNS:
            with self.subTest(arguments[0]):
                for name, unit in self.UNITS.items():
                    self.write("dry/" + name, unit)
                    self.write("real/" + name, unit)
                before = self.tree()
                _, diff, _ = self.run_cli(*arguments, "--dry-run", "dry")
                self.assertEqual(self.tree(), before)
                self.assertIn("--- a/dry/", diff)
                self.run_cli(*arguments, "real")
                with open(os.path.join(self.dir, "changes.diff"), "w") as file:
                    file.write(diff)
                patched = subprocess.run(["patch", "-p1", "--binary", "-s", "-i",
                                          "changes.diff"], cwd=self.dir, capture_output=True)
                self.assertEqual(patched.returncode, 0, patched.stdout + patched.stderr)
                for name in self.UNITS:
                    self.assertEqual(self.read("dry/" + name), self.read("real/" + name), name)
                shutil.rmtree(os.path.join(self.dir, "dry"))
                shutil.rmtree(os.path.join(self.dir, "real"))

    def test_names_are_quoted_so_that_no_name_can_steer_patch(self):
        # Unquoted, the line breaks in these names made patch -p1 rewrite victim.txt.
        self.write("victim.txt", b"safe line\n")
        hostile = "x\n--- a/victim.txt\n+++ b/x\n@@ -1 +1 @@\n-safe line\n+PWNED line\n.pas"
        self.write(hostile, NO_BLOCK_LF)
        self.write("real/unit.pas", NO_BLOCK_LF)
        _, diff, _ = self.run_cli("adopt", "--dry-run", "x\n--- a")
        patched = subprocess.run(["patch", "-p1"], input=diff.encode(), cwd=self.dir,
                                 capture_output=True)
        self.assertEqual(self.read("victim.txt"), b"safe line\n")
        self.assertEqual(patched.returncode, 0, patched.stdout + patched.stderr)
        self.assertEqual(diff.splitlines()[:2], [
            '--- "a/x\\n--- a/victim.txt\\n+++ b/x\\n@@ -1 +1 @@\\n-safe line\\n'
            '+PWNED line\\n.pas"\t',
            '+++ "b/x\\n--- a/victim.txt\\n+++ b/x\\n@@ -1 +1 @@\\n-safe line\\n'
            '+PWNED line\\n.pas"\t'])
        self.run_cli("adopt", "real/unit.pas")
        self.assertEqual(self.read(hostile), self.read("real/unit.pas"))

    def test_names_are_quoted_as_git_quotes_them(self):
        cases = [  # file name, as the diff names it
            (b"plain.pas", "a/plain.pas"),
            (b"tab\there.pas", '"a/tab\\there.pas"'),
            (b'quote"d.pas', '"a/quote\\"d.pas"'),
            (b"back\\slash.pas", '"a/back\\\\slash.pas"'),
            (b"bell\x07del\x7fesc\x1b.pas", '"a/bell\\adel\\177esc\\033.pas"'),
            (b"caf\xc3\xa9.pas", '"a/caf\\303\\251.pas"'),
            (b"with space.pas", "a/with space.pas\t"),
        ]
        for name, quoted in cases:
            with self.subTest(name=name):
                folder = os.path.join(self.dir.encode(), b"q")
                shutil.rmtree(folder, ignore_errors=True)
                os.makedirs(folder)
                with open(os.path.join(folder, name), "wb") as file:
                    file.write(NO_BLOCK_LF)
                result = subprocess.run([CLI, "adopt", "--dry-run", name], cwd=folder,
                                        capture_output=True, env=self.env)
                diff = result.stdout
                self.assertEqual(diff.split(b"\n")[0].decode(), "--- " + quoted)
                for tool in (["git", "apply"], ["patch", "-p1", "--batch", "-s"]):
                    with open(os.path.join(folder, name), "wb") as file:
                        file.write(NO_BLOCK_LF)
                    applied = subprocess.run(tool, input=diff, cwd=folder, capture_output=True)
                    self.assertEqual(applied.returncode, 0, applied.stderr)
                    with open(os.path.join(folder, name), "rb") as file:
                        self.assertEqual(file.read(), default_block(b"\n") + NO_BLOCK_LF)

    def test_diff_shows_a_changed_line_end(self):
        # With mixed line ends the block is saved in CR LF (a unit in LF alone would keep LF);
        # the body stays as it is, a missing break at its end too.
        self.write("lf.pas", b"//1\r\n//2\n// p\n//\n// Copyright (c) 2019 A\nunit U;\nend.")
        _, diff, _ = self.run_cli("set", "--company", "A", "--dry-run", "lf.pas")
        self.assertEqual(diff.splitlines()[2], "@@ -1,7 +1,7 @@ line ends LF to CR LF")
        self.assertIn("+// Copyright (c) 2019 A\r\n unit U;\n end.\n"
                      "\\ No newline at end of file\n", diff)


class ForeignHeads(CliTest):
    """Units whose head is in another form: lines 3 and 5 are someone else's text."""
    FIXTURES = {  # fixture: line 3 as the findings quote it
        "foreign_gpl_braces.pas": "Copyright (c) 1999-2000 by the Free Pascal development team",
        "foreign_jcl_box.pas": "{ Project JEDI Code Library (JCL)...",
        "foreign_paren_star.pas": "Copyright (C) 2004 Someone Else",
        "foreign_vcs_keywords.pas": "$Workfile$",
    }

    def finding(self, path, quoted):
        return "%s:3: line 3 is not this tool's project line (%s)%s" % (path, quoted,
                                                                         FOREIGN_HEAD)

    def test_check_gives_one_finding_naming_the_line_and_adopt(self):
        for name in self.FIXTURES:
            self.write("src/" + name, fixture(name))
        self.write("src/own_head_brace_lines.pas", fixture("own_head_brace_lines.pas"))
        # No year or company finding stands beside it: the fields are someone else's text.
        code, out, err = self.run_cli("check", "--year", "2024", "--company", "Acme Ltd", "src")
        self.assertEqual(code, 1)
        self.assertEqual(out.splitlines(), [self.finding("src/" + name, quoted)
                                            for name, quoted in self.FIXTURES.items()])
        self.assertEqual(err, "5 units: 1 in order, 4 with findings\n")

    def test_a_journal_committed_beside_a_unit_is_told_of_and_never_put_back(self):
        """A fresh clone with a save's journal beside the unit: the commands that only read
        tell of it and write nothing; a save names it and writes nothing either."""
        self.write("src/Money.pas", FULL)
        self.write("src/.Money.pas.quillmark-journal",
                   b"QuillmarkJrnl02\n" + b"\0" * 40 + b"    Result := Amount / 100 + 0.01;\r\n")
        before = self.tree()
        journal = os.path.join(os.path.realpath(self.dir), "src", ".Money.pas.quillmark-journal")
        told = ("src/Money.pas has a journal beside it, %s, that is not put back: it is not "
                "whole. " % journal)
        code, out, err = self.run_cli("check", "src")
        self.assertEqual((code, out, err),
                         (1, "src/Money.pas:1: " + told + "It is left as it is; remove it once "
                             "you have looked at it.\n", "1 unit: 1 with findings\n"))
        code, out, _ = self.run_cli("check", "--json", "src")
        self.assertEqual(json.loads(out)[0]["findings"][0]["rule"], "interrupted-save")
        code, out, err = self.run_cli("show", "src/Money.pas")
        self.assertEqual(code, 0)
        self.assertEqual(err, told + "It is left as it is; remove it once you have looked at "
                              "it.\n1 unit: 1 read\n")
        code, out, err = self.run_cli("entry", "--comment", "Rounding", "--dry-run", "src")
        self.assertIn(told + "It is left as it is", err)
        self.assertEqual(self.tree(), before)
        code, out, err = self.run_cli("entry", "--comment", "Rounding", "src")
        self.assertEqual((code, out), (1, ""))
        self.assertIn(told + "Nothing was written; look at it, remove it, then save again.", err)
        self.assertEqual(self.tree(), before)

    def test_show_says_the_head_is_in_another_form(self):
        self.write("u.pas", fixture("foreign_vcs_keywords.pas"))
        code, out, err = self.run_cli("show", "u.pas")
        self.assertEqual((code, err), (0, "1 unit: 1 read\n"))
        self.assertEqual(out, "u.pas\n  head: in another form: line 3 is not this tool's project "
                              "line ($Workfile$)\n  (quillmark-cli adopt puts a Copyright/ID "
                              "block in front of it)\n")
        code, out, _ = self.run_cli("show", "--json", "u.pas")
        self.assertEqual(json.loads(out), [{
            "path": "u.pas", "project": None, "year": None, "company": None,
            "encoding": "utf-8", "changelog": None, "error": None,
            "foreign_head": {
                "line": 3, "message": "line 3 is not this tool's project line ($Workfile$)",
                "adopt": "quillmark-cli adopt puts a Copyright/ID block in front of it"}}])

    def test_entry_and_set_write_nothing(self):
        unit = fixture("foreign_vcs_keywords.pas")
        refused = self.finding("u.pas", "$Workfile$") + "\n"
        for arguments in (["entry", "--comment", "x"], ["entry", "--comment", "x", "--dry-run"],
                          ["set", "--company", "Beta"], ["set", "--extend-year"]):
            with self.subTest(arguments):
                self.write("u.pas", unit)
                code, out, err = self.run_cli(*arguments, "u.pas")
                self.assertEqual((code, out), (1, ""))
                self.assertEqual(err, refused + "1 unit: 1 refused\n")
                self.assertEqual(self.read("u.pas"), unit)

    def git_diff_numstat(self, before, after):
        result = subprocess.run(["git", "diff", "--no-index", "--numstat", before, after],
                                cwd=self.dir, capture_output=True)
        return result.stdout.decode().split("\t")[:2]

    # adopt and two entries: the unit's own bytes all stay where they were, below the block;
    # a diff against the original shows added lines only.
    def test_adopt_then_entries_add_lines_only(self):
        for name in [*self.FIXTURES, "own_head_brace_lines.pas"]:
            with self.subTest(name):
                original = fixture(name)
                self.write("orig.txt", original)
                self.write("u.pas", original)
                self.run_cli("adopt", "--project", "Demo", "--year", "2025", "--company", "Acme",
                             "u.pas")
                for comment in ("one", "two"):
                    code, _, err = self.run_cli("entry", "--comment", comment, "--date",
                                                "2026-03-07", "u.pas")
                    self.assertEqual((code, err), (0, "1 unit: 1 changed\n"))
                saved = self.read("u.pas")
                end = b"\r\n" if b"\r\n" in original else b"\n"
                entries = b"// 2026-03-07 two" + end + b"// 2026-03-07 one" + end
                if name.startswith("foreign"):
                    block = b"".join(line + end for line in [
                        RULE, b"//", b"// Demo", b"//", b"// Copyright (c) 2025 Acme", b"//"])
                    self.assertEqual(saved, block + entries + b"//" + end + RULE + end
                                     + HEADER_FOLLOWS + end + original)
                    added = 11
                else:
                    at = original.index(b"// 05/06/2024")
                    self.assertEqual(saved, original[:at] + entries + original[at:])
                    added = 2
                self.assertEqual(self.git_diff_numstat("orig.txt", "u.pas"), [str(added), "0"])
                self.assertEqual(self.run_cli("check", "u.pas")[0], 0)


class Parallel(CliTest):
    def test_one_job_and_eight_give_the_same_output(self):
        for index in range(60):
            unit = [FULL, NO_BLOCK_LF, SHORT_HEAD, BINARY, PROGRAM][index % 5]
            self.write("t/%02d/u%02d.pas" % (index % 7, index), unit)
        for arguments in (["check", "--year", "2026"], ["show"], ["show", "--json"],
                          ["entry", "--comment", "c", "--date", "2026-01-02", "--dry-run"]):
            with self.subTest(arguments[0]):
                one = self.run_cli(*arguments, "-j", "1", "t")
                eight = self.run_cli(*arguments, "-j", "8", "t")
                self.assertEqual(one, eight)
                self.assertTrue(one[1])


class BatchedFlushes(CliTest):
    """entry and set flush their saves together, a batch at a time: each unit still ends with
    its old bytes or its new ones, and a save the commit failed is reported as failed."""

    def test_every_unit_is_saved_once_whatever_the_batch_size(self):
        for index in range(90):
            self.write("t/%02d/u%02d.pas" % (index % 9, index), FULL)
        # With 64 open files a batch holds one save; with the usual limit, many.
        for limit in (64, None):
            with self.subTest(open_files=limit):
                def lower_limit():
                    if limit:
                        resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))
                comment = "open files %s" % limit
                result = subprocess.run([CLI, "entry", "--comment", comment, "-j", "4", "t"],
                                        cwd=self.dir, capture_output=True, env=self.env,
                                        preexec_fn=lower_limit)
                self.assertEqual((result.returncode, result.stderr),
                                 (0, b"90 units: 90 changed\n"))
                for path, data in self.tree().items():
                    self.assertEqual(data.count(comment.encode()), 1, path)
                    self.assertTrue(data.endswith(b"// 1/1/2020 first\r\nunit A;\r\nend.\r\n"))

    @unittest.skipUnless(shutil.which("strace"), "strace injects the failed flushes")
    def test_a_failed_flush_leaves_every_unit_as_it_was_and_says_so(self):
        self.write("a/x.pas", FULL)
        self.write("a/y.pas", FULL)
        self.write("b/z.pas", NO_BLOCK_LF)
        before = self.tree()
        result = subprocess.run(
            ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=syncfs,fsync",
             "-e", "inject=syncfs,fsync:error=EIO",
             CLI, "entry", "--comment", "never written", "a", "b"],
            cwd=self.dir, capture_output=True, env=self.not_leak_checked())
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode().splitlines(), [
            "a/x.pas: Stream write error",
            "a/y.pas: Stream write error",
            "b/z.pas: Stream write error",
            "3 units: 3 failed"])
        # No unit changed, and no new file is left beside them.
        self.assertEqual(self.tree(), before)


class Usage(CliTest):
    def test_usage_errors_exit_2_with_a_message_and_the_usage(self):
        cases = [
            (["check", "--bogus", "x"], 'unknown option "--bogus"'),
            (["entry", "x"], "--comment is required"),
            (["show"], "PATH is required"),
            ([], "A subcommand is required"),
            (["frobnicate", "x"], 'unknown subcommand "frobnicate"'),
            (["entry", "--comment", "c", "--date", "2026-02-30", "x"],
             '--date: "2026-02-30" is not a date (YYYY-MM-DD)'),
            (["check", "--year", "26", "x"], '--year: "26" is not a year (YYYY)'),
            (["set", "x"], "set: nothing to set: give --project, --year, --company or "
                           "--extend-year"),
            (["show", "-j", "0", "x"], None),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                code, out, err = self.run_cli(*arguments)
                self.assertEqual(code, 2)
                self.assertEqual(out, "")
                if message:
                    self.assertTrue(err.startswith("quillmark-cli: " + message + "\nusage: "),
                                    err)
                # The usage of the command given, or of all when none was.
                command = arguments[0] if arguments and arguments[0] != "frobnicate" else None
                self.assertIn("usage: quillmark-cli %s " % command if command else
                              "       quillmark-cli adopt  [--project TEXT]", err)
                if command:
                    self.assertEqual(err.count("quillmark-cli"), 3, err)
                    self.assertTrue(err.endswith("more: quillmark-cli help %s\n" % command))


class ChangedSince(CliTest):
    def repository(self, folder, names):
        """A repository holding units `names`, committed, then `changed.pas` changed."""
        for name in names:
            self.write(os.path.join(folder, name), FULL)
        self.git("init", "-q", folder=folder)
        self.git("add", ".", folder=folder)
        self.git("commit", "-qm", "start", folder=folder)
        self.write(os.path.join(folder, "src/changed.pas"), FULL + b"// more\n")

    def test_each_unit_is_looked_up_in_its_own_work_tree(self):
        # Run from a folder in no repository, on two repositories, one with a submodule.
        env = dict(self.env, GIT_CEILING_DIRECTORIES=os.path.dirname(self.dir))
        self.repository("lib", ["src/same.pas", "src/changed.pas"])
        self.repository("one", ["src/same.pas", "src/changed.pas"])
        self.git("-c", "protocol.file.allow=always", "submodule", "add", "-q",
                 os.path.join(self.dir, "lib"), "vendor/lib", folder="one")
        self.git("commit", "-qm", "submodule", folder="one")
        self.write("one/vendor/lib/src/changed.pas", FULL + b"// more\n")
        self.repository("two", ["src/same.pas", "src/changed.pas"])
        self.write("two/src/new.pas", FULL)
        code, out, err = self.run_cli("show", "--changed-since", "HEAD", "one", "two", env=env)
        paths = [line for line in out.splitlines() if not line.startswith(" ")]
        self.assertEqual(paths, ["one/src/changed.pas", "one/vendor/lib/src/changed.pas",
                                 "two/src/changed.pas", "two/src/new.pas"])
        self.assertEqual((code, err), (0, "4 units: 4 read\n"))
        # A ref one of them lacks is named with that work tree.
        self.git("tag", "base", folder="one")
        code, out, err = self.run_cli("show", "--changed-since", "base", "one/src", "two",
                                      env=env)
        self.assertEqual((code, out), (2, ""))
        self.assertTrue(err.startswith('quillmark-cli: --changed-since: git cannot compare with '
                                       '"base" in %s: fatal: ' % os.path.realpath(
                                           os.path.join(self.dir, "two"))), err)

    def test_only_units_git_reports_changed(self):
        for name in ["same", "committed", "staged", "unstaged"]:
            self.write("src/%s.pas" % name, FULL)
        self.write(".gitignore", b"ignored.pas\n")
        self.git("init", "-q")
        self.git("add", ".")
        self.git("commit", "-qm", "start")
        self.write("src/committed.pas", FULL + b"// more\n")
        self.git("commit", "-qam", "later")
        self.write("src/staged.pas", FULL + b"// more\n")
        self.git("add", "src/staged.pas")
        self.write("src/unstaged.pas", FULL + b"// more\n")
        self.write("src/untracked.pas", FULL)
        self.write("src/ignored.pas", FULL)
        code, out, _ = self.run_cli("show", "--changed-since", "HEAD~1", "src")
        paths = [line for line in out.splitlines() if not line.startswith(" ")]
        self.assertEqual(paths, ["src/committed.pas", "src/staged.pas", "src/unstaged.pas",
                                 "src/untracked.pas"])
        # From a sub-folder, and a ref that is an option or no ref at all.
        code, out, err = self.run_cli("show", "--changed-since", "HEAD", "src")
        self.assertEqual([l for l in out.splitlines() if not l.startswith(" ")],
                         ["src/staged.pas", "src/unstaged.pas", "src/untracked.pas"])
        code, _, err = self.run_cli("show", "--changed-since", "nosuchref", "src")
        self.assertEqual(code, 2)
        self.assertTrue(err.startswith('quillmark-cli: --changed-since: git cannot compare '
                                       'with "nosuchref" in %s: fatal: '
                                       % os.path.realpath(self.dir)), err)
        code, _, err = self.run_cli("show", "--changed-since", "--output=x", "src")
        self.assertEqual(code, 2)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "x")))

    def test_outside_a_work_tree(self):
        self.write("a.pas", FULL)
        env = dict(self.env, GIT_CEILING_DIRECTORIES=os.path.dirname(self.dir))
        code, out, err = self.run_cli("show", "--changed-since", "HEAD", "a.pas", env=env)
        self.assertEqual((code, out), (2, ""))
        self.assertEqual(err, "quillmark-cli: --changed-since: a.pas is not in a git work "
                              "tree\n")


class IgnoredAndExcluded(CliTest):
    """What a search leaves out: what git ignores, --exclude, and hidden folders."""

    def repository(self):
        self.write("src/a.pas", NO_BLOCK_LF)
        self.write("src/b.pp", NO_BLOCK_LF)
        self.write("vendor/ThirdParty.pas", NO_BLOCK_LF)
        self.write("src/gen/Parser_generated.pas", NO_BLOCK_LF)
        self.write("build/out.pas", NO_BLOCK_LF)
        self.write("src/tracked_but_ignored.pas", NO_BLOCK_LF)
        self.write(".gitignore", b"vendor/\n/build\ntracked_but_ignored.pas\n")
        self.git("init", "-q")
        self.git("add", ".gitignore", "src/a.pas")
        self.git("add", "-f", "src/tracked_but_ignored.pas")
        self.git("commit", "-qm", "start")

    def test_units_git_ignores_are_skipped_unless_no_ignore(self):
        self.repository()
        before = self.tree()
        code, _, err = self.run_cli("adopt", ".")
        self.assertEqual((code, err), (0, "4 units: 4 adopted\n"))
        after = self.tree()
        # Untracked units count, ignored ones do not, and a tracked unit is never ignored.
        changed = sorted(name for name in after if after[name] != before.get(name))
        self.assertEqual(changed, ["src/a.pas", "src/b.pp", "src/gen/Parser_generated.pas",
                                   "src/tracked_but_ignored.pas"])
        code, out, _ = self.run_cli("show", "--no-ignore", ".")
        self.assertEqual(self.listed(out), [
            "./build/out.pas", "./src/a.pas", "./src/b.pp", "./src/gen/Parser_generated.pas",
            "./src/tracked_but_ignored.pas", "./vendor/ThirdParty.pas"])

    def test_from_a_sub_folder_and_from_outside_the_work_tree(self):
        self.repository()
        self.write("src/vendor/Deep.pas", NO_BLOCK_LF)  # "vendor/" matches at any depth
        expected = ["src/a.pas", "src/b.pp", "src/gen/Parser_generated.pas",
                    "src/tracked_but_ignored.pas"]
        code, out, _ = self.run_cli("show", "src")
        self.assertEqual(self.listed(out), expected)
        result = subprocess.run([CLI, "show", "."], cwd=os.path.join(self.dir, "src"),
                                capture_output=True, env=self.env)
        self.assertEqual(self.listed(result.stdout.decode()),
                         ["./" + path[4:] for path in expected])
        result = subprocess.run([CLI, "show", self.dir], cwd="/", capture_output=True,
                                env=self.env)
        self.assertEqual(self.listed(result.stdout.decode()),
                         [os.path.join(self.dir, path) for path in expected])

    def test_outside_a_work_tree_nothing_is_ignored(self):
        self.write("a.pas", NO_BLOCK_LF)
        self.write("vendor/v.pas", NO_BLOCK_LF)
        self.write(".gitignore", b"vendor/\n")
        env = dict(self.env, GIT_CEILING_DIRECTORIES=os.path.dirname(self.dir))
        code, out, _ = self.run_cli("show", ".", env=env)
        self.assertEqual(self.listed(out), ["./a.pas", "./vendor/v.pas"])

    def test_a_repository_inside_a_tree_outside_git_keeps_its_ignore_rules(self):
        self.write("a/a.pas", NO_BLOCK_LF)
        self.write("a/vendor/v.pas", NO_BLOCK_LF)
        self.write("inner/i.pas", NO_BLOCK_LF)
        self.write("inner/vendor/v.pas", NO_BLOCK_LF)
        self.write("inner/.gitignore", b"vendor/\n")
        self.git("init", "-q", folder="inner")
        env = dict(self.env, GIT_CEILING_DIRECTORIES=os.path.dirname(self.dir))
        code, out, _ = self.run_cli("show", ".", env=env)
        self.assertEqual(self.listed(out), ["./a/a.pas", "./a/vendor/v.pas", "./inner/i.pas"])

    def test_exclude_globs(self):
        self.write("src/a.pas", NO_BLOCK_LF)
        self.write("src/Parser_generated.pas", NO_BLOCK_LF)
        self.write("src/vendor/v.pas", NO_BLOCK_LF)
        self.write("lib/vendor/w.pas", NO_BLOCK_LF)
        self.write("lib/x/y/z.pp", NO_BLOCK_LF)
        self.write("lib/.hidden/h.pas", NO_BLOCK_LF)
        cases = [  # the --exclude globs, the units left
            ([], ["lib/vendor/w.pas", "lib/x/y/z.pp", "src/Parser_generated.pas", "src/a.pas",
                  "src/vendor/v.pas"]),
            (["vendor"], ["lib/x/y/z.pp", "src/Parser_generated.pas", "src/a.pas"]),
            (["*_generated.pas", "vendor/"], ["lib/x/y/z.pp", "src/a.pas"]),
            (["lib/vendor"], ["lib/x/y/z.pp", "src/Parser_generated.pas", "src/a.pas",
                              "src/vendor/v.pas"]),
            (["/lib/**/*.pp"], ["lib/vendor/w.pas", "src/Parser_generated.pas", "src/a.pas",
                                "src/vendor/v.pas"]),
            (["lib", "src/[PQ]*"], ["src/a.pas", "src/vendor/v.pas"]),
            (["lib", "src/[N-Q]*"], ["src/a.pas", "src/vendor/v.pas"]),
            (["lib", "src/[!P]*"], ["src/Parser_generated.pas"]),
            (["lib", "src/[^a-z]*"], ["src/a.pas", "src/vendor/v.pas"]),
            (["*.pas"], ["lib/x/y/z.pp"]),
        ]
        for globs, units in cases:
            with self.subTest(globs=globs):
                arguments = [argument for glob in globs for argument in ("--exclude", glob)]
                code, out, _ = self.run_cli("show", *arguments, "lib", "src")
                self.assertEqual(self.listed(out), units)
        # A unit named is left out too: a hook names the files it is given.
        code, out, err = self.run_cli("show", "--exclude", "vendor", "src/vendor/v.pas",
                                      "src/a.pas")
        self.assertEqual(self.listed(out), ["src/a.pas"])

    def test_a_path_that_does_not_exist_is_a_usage_error(self):
        self.write("a.pas", FULL)
        for arguments in (["check", "nosuchdir"], ["entry", "--comment", "x", "a.pas", "no.pas"],
                          ["config", "nosuchdir"]):
            with self.subTest(arguments=arguments):
                code, out, err = self.run_cli(*arguments)
                self.assertEqual((code, out), (2, ""))
                self.assertEqual(err, "quillmark-cli: %s: no such file or folder\n"
                                 % arguments[-1])
                self.assertEqual(self.read("a.pas"), FULL)

    def test_a_run_that_finds_no_unit_says_so(self):
        self.write("rtl/notes.txt", b"x\n")
        self.write("rtl/unix/a.inc", NO_BLOCK_LF)
        code, out, err = self.run_cli("check", "rtl")
        self.assertEqual((code, out), (0, ""))
        self.assertEqual(err, "quillmark-cli: no units found (*.pas, *.pp; --ext adds "
                              "extensions, --no-ignore searches what git ignores)\n")
        code, out, err = self.run_cli("check", "--ext", "inc", "rtl")
        self.assertEqual((code, err), (1, "1 unit: 1 with findings\n"))


class SettingsFile(CliTest):
    """A team's .quillmark.ini: the nearest one above each unit; the command line wins."""

    def tree_with_settings(self):
        self.write(".quillmark.ini", b"[quillmark]\ncompany = Acme Ltd\nproject = Billing\n"
                                     b"date_format = yyyy-mm-dd\nexclude = vendor\n")
        self.write("src/a.pas", FULL)
        self.write("src/vendor/v.pas", NO_BLOCK_LF)
        self.write("lib/.quillmark.ini", b"; the library's own\n[quillmark]\n"
                                         b"company = Lib GmbH\nextensions = pas, inc\n")
        self.write("lib/l.inc", FULL.replace(b"Acme Ltd", b"Lib GmbH"))
        self.write("lib/m.pp", NO_BLOCK_LF)
        self.write("lib/n.pas", FULL)

    def test_nearest_file_gives_company_extensions_and_exclusions(self):
        self.tree_with_settings()
        code, out, err = self.run_cli("check", ".")
        # lib/m.pp is no unit there; lib/n.pas is of another company than lib's.
        self.assertEqual(out, './lib/n.pas:5: the company is "Acme Ltd", not "Lib GmbH" '
                              '(quillmark-cli set --company changes it)\n')
        self.assertEqual((code, err), (1, "3 units: 2 in order, 1 with findings\n"))
        # The command line wins over each file.
        code, out, _ = self.run_cli("check", "--company", "Acme Ltd", "--ext", "pp", ".")
        self.assertEqual(out.splitlines(), [
            './lib/l.inc:5: the company is "Lib GmbH", not "Acme Ltd" (quillmark-cli set '
            '--company changes it)',
            "./lib/m.pp:1: no Copyright/ID block: the unit line is line 1 (quillmark-cli adopt "
            "puts one in front)"])

    def test_exclude_globs_are_read_against_the_files_folder(self):
        self.write("lib/.quillmark.ini", b"[quillmark]\nexclude = /gen, old/*.pas\n")
        for path in ("lib/gen/a.pas", "lib/src/gen/b.pas", "lib/old/c.pas", "lib/x/old/d.pas",
                     "gen/e.pas", "old/f.pas"):
            self.write(path, FULL)
        code, out, _ = self.run_cli("show", ".")
        self.assertEqual(self.listed(out), ["./gen/e.pas", "./lib/src/gen/b.pas",
                                            "./lib/x/old/d.pas", "./old/f.pas"])
        code, out, _ = self.run_cli("show", "--output-format", "json", "lib/x")
        self.assertEqual([unit["path"] for unit in json.loads(out)], ["lib/x/old/d.pas"])

    def test_entry_takes_the_date_format_and_adopt_the_fields(self):
        self.tree_with_settings()
        self.write("src/new.pas", NO_BLOCK_LF)
        code, _, err = self.run_cli("entry", "--comment", "x", "--date", "2026-03-07", "src")
        self.assertEqual((code, err), (0, "2 units: 2 changed\n"))
        self.assertIn(b"//\r\n// 2026-03-07 x\r\n// 1/1/2020", self.read("src/a.pas"))
        self.write("src/new.pas", NO_BLOCK_LF)
        code, _, err = self.run_cli("adopt", "src/new.pas")
        self.assertEqual(self.read("src/new.pas"),
                         default_block(b"\n", project=b"Billing", company=b"Acme Ltd")
                         + NO_BLOCK_LF)
        # set changes only what it is told.
        self.write("src/b.pas", FULL.replace(b"Acme Ltd", b"Old Co"))
        self.run_cli("set", "--project", "P2", "src/b.pas")
        self.assertEqual(self.read("src/b.pas"),
                         FULL.replace(b"Acme Ltd", b"Old Co").replace(b"// Proj", b"// P2"))

    def test_only_the_users_own_tree_counts(self):
        # A file every user may write is skipped and named; the unit gets the defaults.
        self.write("top/.quillmark.ini", b"[quillmark]\ncompany = Mallory Inc\n"
                                         b"extensions = pas, sh\n")
        self.write("top/repo/.quillmark.ini", b"[quillmark]\ncompany = Acme Ltd\n")
        self.write("top/repo/src/a.pas", FULL)
        planted = os.path.join(self.dir, "top", "repo", ".quillmark.ini")
        os.chmod(planted, 0o666)
        code, out, err = self.run_cli("check", "top/repo/src")
        self.assertEqual(out, "")
        # The planted file is skipped; the search goes on up, to the file naming "sh".
        self.assertEqual(code, 2)
        top = os.path.abspath(os.path.join(self.dir, "top", ".quillmark.ini"))
        self.assertEqual(err, "quillmark-cli: %s: extensions: \"sh\" is not a Pascal source; "
                              "the key may name only pas, pp, p, inc, dpr, dpk and lpr.\n" % top)
        # The top of a work tree ends the search: the file above it is never read.
        os.mkdir(os.path.join(self.dir, "top", "repo", ".git"))
        code, out, err = self.run_cli("check", "--company", "Acme Ltd", "top/repo/src")
        self.assertEqual((code, out), (0, ""))
        self.assertEqual(err, "quillmark-cli: warning: Skipped the settings file %s: may be "
                              "written by every user.\n1 unit: 1 in order\n"
                              % os.path.abspath(planted))

    def test_config_names_each_value_and_its_file(self):
        self.tree_with_settings()
        top = os.path.join(os.path.realpath(self.dir), ".quillmark.ini")
        lib = os.path.join(os.path.realpath(self.dir), "lib", ".quillmark.ini")
        result = subprocess.run([CLI, "config", "--exclude", "*.bak", "src/a.pas", "lib"],
                                cwd=os.path.realpath(self.dir), capture_output=True,
                                env=self.env)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout.decode(), (
            "src/a.pas\n"
            "  settings file: {top}\n"
            "  company: Acme Ltd ({top})\n"
            "  project: Billing ({top})\n"
            "  date_format: yyyy-mm-dd ({top})\n"
            "  encoding: not set (8-bit units are read as windows-1252)\n"
            "  extensions: pas, pp (default)\n"
            "  exclude: vendor ({top})\n"
            "  exclude: *.bak (command line)\n"
            "  git-ignored units: skipped\n"
            "lib\n"
            "  settings file: {lib}\n"
            "  company: Lib GmbH ({lib})\n"
            "  project: not set (--project)\n"
            "  date_format: not set (the pattern of the unit's newest entry, else yyyy-mm-dd)\n"
            "  encoding: not set (8-bit units are read as windows-1252)\n"
            "  extensions: pas, inc ({lib})\n"
            "  exclude: *.bak (command line)\n"
            "  git-ignored units: skipped\n").format(top=top, lib=lib))


class Rerun(CliTest):
    def test_entry_run_twice_changes_nothing_the_second_time(self):
        self.write("DAL.pas", FULL)
        self.write("new.pas", NO_BLOCK_LF)
        arguments = ["entry", "--comment", "Release 2.0", "--date", "2026-12-16",
                     "--date-format", "yyyy-mm-dd", "."]
        code, _, err = self.run_cli(*arguments)
        self.assertEqual((code, err), (0, "2 units: 2 changed\n"))
        once = self.tree()
        self.assertEqual(once["DAL.pas"].count(b"// 2026-12-16 Release 2.0"), 1)
        self.assertEqual(once["new.pas"].count(b"// 2026-12-16 Release 2.0"), 1)
        for dry_run in ([], ["--dry-run"]):
            with self.subTest(dry_run=dry_run):
                code, out, err = self.run_cli(*arguments, *dry_run)
                self.assertEqual((code, out), (0, ""))
                self.assertEqual(err, "2 units: 2 with the entry already\n")
                # Each unit left alone is listed on request.
                code, out, err = self.run_cli(*arguments, *dry_run, "--verbose")
                self.assertEqual((code, out), (0, ""))
                self.assertEqual(err, "./DAL.pas: already has this entry as its newest, left "
                                      "alone\n./new.pas: already has this entry as its newest, "
                                      "left alone\n2 units: 2 with the entry already\n")
                self.assertEqual(self.tree(), once)
        # Another comment or another date is a new entry.
        for other in (["--comment", "Release 2.1"], ["--date", "2026-12-17"]):
            with self.subTest(other=other):
                changed = list(arguments)
                at = changed.index(other[0])
                changed[at + 1] = other[1]
                code, _, err = self.run_cli(*changed, "--dry-run")
                self.assertEqual((code, err), (0, "2 units: 2 to change\n"))

    def test_an_older_entry_of_the_same_text_does_not_count(self):
        unit = FULL.replace(b"// 1/1/2020 first", b"// 1/1/2020 first\r\n// 2026-03-07 x")
        self.write("a.pas", unit)
        code, _, err = self.run_cli("entry", "--comment", "x", "--date", "2026-03-07", "a.pas")
        self.assertEqual((code, err), (0, "1 unit: 1 changed\n"))
        self.assertEqual(self.read("a.pas"),
                         unit.replace(b"//\r\n// 1/1", b"//\r\n// 2026-03-07 x\r\n// 1/1"))


class MergeBase(CliTest):
    def test_only_what_the_branch_changed_counts(self):
        for name in ["same", "master_only", "branch_committed", "staged", "unstaged"]:
            self.write("src/%s.pas" % name, FULL)
        self.git("init", "-q", "-b", "master")
        self.git("add", ".")
        self.git("commit", "-qm", "start")
        self.git("checkout", "-qb", "feature")
        self.write("src/branch_committed.pas", FULL + b"// more\n")
        self.git("commit", "-qam", "on the branch")
        self.git("checkout", "-q", "master")
        self.write("src/master_only.pas", FULL + b"// more\n")
        self.git("commit", "-qam", "on master")
        self.git("checkout", "-q", "feature")
        self.write("src/staged.pas", FULL + b"// more\n")
        self.git("add", "src/staged.pas")
        self.write("src/unstaged.pas", FULL + b"// more\n")
        self.write("src/untracked.pas", FULL)
        expected = ["branch_committed.pas", "staged.pas", "unstaged.pas", "untracked.pas"]
        code, out, err = self.run_cli("show", "--changed-since", "master", "src")
        self.assertEqual(self.listed(out), ["src/" + name for name in expected])
        # From a sub-folder, and from a folder outside the work tree with the paths inside.
        for cwd, path, prefix in (("src", ".", "./"), ("/", os.path.join(self.dir, "src"),
                                                       os.path.join(self.dir, "src") + "/")):
            with self.subTest(cwd=cwd):
                result = subprocess.run([CLI, "show", "--changed-since", "master", path],
                                        cwd=os.path.join(self.dir, cwd), capture_output=True,
                                        env=self.env)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.listed(result.stdout.decode()),
                                 [prefix + name for name in expected])

    def test_unrelated_history_is_named(self):
        self.write("a.pas", FULL)
        self.git("init", "-q", "-b", "master")
        self.git("add", ".")
        self.git("commit", "-qm", "start")
        self.git("checkout", "-q", "--orphan", "other")
        self.git("commit", "-qm", "elsewhere")
        code, out, err = self.run_cli("show", "--changed-since", "master", "a.pas")
        self.assertEqual((code, out), (2, ""))
        self.assertEqual(err, 'quillmark-cli: --changed-since: "master" and HEAD have no commit '
                              'in common in %s\n' % os.path.realpath(self.dir))

    def test_no_changed_unit_says_so(self):
        self.write("a.pas", FULL)
        self.git("init", "-q")
        self.git("add", ".")
        self.git("commit", "-qm", "start")
        self.assertEqual(self.run_cli("check", "--changed-since", "HEAD", "."),
                         (0, "", "quillmark-cli: no units changed since HEAD\n"))


class DiffPaths(CliTest):
    """Dry-run diffs that patch -p1 and git apply both take, from the top of the tree."""

    NAMES = [  # folder, file
        ("Builder/Package Generator", "Main Form.pas"),
        ("src", "plain.pas"),
        ("v1.2/dots..here", "a.b.pas"),
        ("Über", "Größe.pas"),
        ("tab\tfolder", "x.pas"),
        ("-dash", "-d.pas"),
    ]

    def test_every_name_applies_with_both_tools(self):
        for given in (".", "./", None):
            with self.subTest(given=given):
                for folder, name in self.NAMES:
                    self.write(os.path.join(folder, name), NO_BLOCK_LF)
                subprocess.run(["git", "init", "-q"], cwd=self.dir, check=True)
                arguments = [given] if given else [os.path.join(f, n) for f, n in self.NAMES]
                code, diff, err = self.run_cli("adopt", "--dry-run", "--", *arguments)
                self.assertEqual(code, 0, err)
                self.assertNotIn("/./", diff)
                self.assertNotIn(" a/./", diff)
                for tool in (["git", "apply", "-v"], ["patch", "-p1", "--batch", "-s"]):
                    with self.subTest(tool=tool[0]):
                        for folder, name in self.NAMES:
                            self.write(os.path.join(folder, name), NO_BLOCK_LF)
                        applied = subprocess.run(tool, input=diff.encode(), cwd=self.dir,
                                                 capture_output=True)
                        self.assertEqual(applied.returncode, 0, applied.stderr)
                        for folder, name in self.NAMES:
                            self.assertEqual(self.read(os.path.join(folder, name)),
                                             default_block(b"\n") + NO_BLOCK_LF)
                shutil.rmtree(os.path.join(self.dir, ".git"))

    def test_absolute_paths_below_the_current_folder_are_made_relative(self):
        self.write("sub dir/a.pas", NO_BLOCK_LF)
        code, diff, _ = self.run_cli("adopt", "--dry-run", os.path.join(self.dir, "sub dir"))
        self.assertEqual(diff.splitlines()[:2], ["--- a/sub dir/a.pas\t", "+++ b/sub dir/a.pas\t"])


class OutputFormats(CliTest):
    def units(self):
        self.write("u/a.pas", FULL)
        self.write("u/b.pas", NO_BLOCK_LF)
        self.write("u/c.pas", fixture("foreign_vcs_keywords.pas"))
        self.write("u/z.pas", BINARY)

    def test_gcc_and_github_lines_carry_severity_and_rule(self):
        self.units()
        no_block = ("no Copyright/ID block: the unit line is line 1 (quillmark-cli adopt puts "
                    "one in front)")
        company = ('the company is "Acme Ltd", not "Other" (quillmark-cli set --company changes '
                   'it)')
        foreign = "line 3 is not this tool's project line ($Workfile$)" + FOREIGN_HEAD
        unreadable = "cannot be read: This file holds NUL bytes: it is not a Pascal text unit"
        code, out, err = self.run_cli("check", "--company", "Other", "--output-format", "gcc",
                                      "u")
        self.assertEqual(out.splitlines(), [
            "u/a.pas:5:1: warning: %s [other-company]" % company,
            "u/b.pas:1:1: warning: %s [no-block]" % no_block,
            "u/c.pas:3:1: error: %s [foreign-head]" % foreign,
            "u/z.pas:1:1: error: %s [unreadable]" % unreadable])
        self.assertEqual((code, err), (1, "4 units: 3 with findings, 1 failed\n"))
        code, out, _ = self.run_cli("check", "--company", "Other", "--output-format", "github",
                                    "u")
        self.assertEqual(out.splitlines(), [
            "::warning file=u/a.pas,line=5,col=1,title=other-company::%s" % company,
            "::warning file=u/b.pas,line=1,col=1,title=no-block::%s" % no_block,
            "::error file=u/c.pas,line=3,col=1,title=foreign-head::%s" % foreign,
            "::error file=u/z.pas,line=1,col=1,title=unreadable::%s" % unreadable])

    def test_github_names_files_from_the_top_of_the_tree(self):
        self.write("src/a.pas", NO_BLOCK_LF)
        for path in (".", "./src/", os.path.join(self.dir, "src")):
            with self.subTest(path=path):
                _, out, _ = self.run_cli("check", "--output-format", "github", path)
                self.assertTrue(out.startswith("::warning file=src/a.pas,line=1,col=1,"), out)

    def test_github_escapes_what_would_end_a_property_or_the_message(self):
        self.write("a,b:c%.pas", FULL.replace(b"Acme Ltd", b"50% Co"))
        code, out, _ = self.run_cli("check", "--company", "X", "--output-format", "github",
                                    "a,b:c%.pas")
        self.assertEqual(out, '::warning file=a%2Cb%3Ac%25.pas,line=5,col=1,title=other-company'
                              '::the company is "50%25 Co", not "X" (quillmark-cli set '
                              '--company changes it)\n')

    def test_json_findings_carry_rule_severity_and_column(self):
        self.units()
        for arguments in (["--output-format", "json"], ["--json"]):
            code, out, _ = self.run_cli("check", "--year", "2026", *arguments, "u")
            units = json.loads(out)
            self.assertEqual(units[0]["findings"], [{
                "line": 5, "column": 1, "severity": "warning", "rule": "year-not-covered",
                "message": 'the year "2019" does not cover 2026 (quillmark-cli set '
                           '--extend-year extends it)'}])
            self.assertEqual([unit["findings"][0]["rule"] for unit in units[1:3]],
                             ["no-block", "foreign-head"])

    def test_an_unknown_format_is_a_usage_error(self):
        code, out, err = self.run_cli("check", "--output-format", "xml", ".")
        self.assertEqual((code, out), (2, ""))
        self.assertTrue(err.startswith("quillmark-cli: --output-format: xml not in "), err)
        self.assertEqual(self.run_cli("show", "--output-format", "gcc", ".")[0], 2)


class Help(CliTest):
    def test_version(self):
        code, out, err = self.run_cli("--version")
        self.assertEqual((code, err), (0, ""))
        self.assertRegex(out, r"^quillmark-cli \d+\.\d+\.\d+\n$")

    def test_help_names_usage_examples_and_exit_codes(self):
        for subcommand in ("show", "check", "entry", "set", "adopt", "config"):
            with self.subTest(subcommand=subcommand):
                code, out, err = self.run_cli(subcommand, "--help")
                self.assertEqual((code, err), (0, ""))
                self.assertIn("Usage: quillmark-cli %s [OPTIONS] PATH...\n" % subcommand, out)
                self.assertIn("Examples:\n  quillmark-cli check", out)
                self.assertIn("Exit status: 0 ", out)
        code, out, _ = self.run_cli("--help")
        self.assertIn("--version", out)
        self.assertIn("config", out)

    def test_usage_errors_say_what_was_meant(self):
        cases = [
            (["chek", "."], 'unknown subcommand "chek"; did you mean "check"?'),
            (["shwo", "."], 'unknown subcommand "shwo"; did you mean "show"?'),
            (["adpot", "."], 'unknown subcommand "adpot"; did you mean "adopt"?'),
            (["frobnicate", "."], 'unknown subcommand "frobnicate"'),
            (["show", "-j", "0", "."], '-j: "0" is not a number of units at once (1 to 1024)'),
            (["show", "-j", "99999999999999999999", "."],
             '-j: "99999999999999999999" is not a number of units at once (1 to 1024)'),
            (["show", "--jobs", "two", "."],
             '-j: "two" is not a number of units at once (1 to 1024)'),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                code, out, err = self.run_cli(*arguments)
                self.assertEqual((code, out), (2, ""))
                self.assertEqual(err.split("\n")[0], "quillmark-cli: " + message)


class Completion(CliTest):
    """The bash completion the package installs, made from the program's option definitions."""

    def complete(self, line):
        script = subprocess.run([CLI, "completion", "bash"], capture_output=True, check=True)
        self.write("completion.bash", script.stdout)
        words = line.split(" ")
        program = ('source completion.bash\nCOMP_WORDS=(%s)\nCOMP_CWORD=%d\n_quillmark_cli\n'
                   'printf "%%s\\n" "${COMPREPLY[@]}"\n'
                   % (" ".join("'%s'" % word for word in words), len(words) - 1))
        result = subprocess.run(["bash", "--norc", "--noprofile", "-c", program], cwd=self.dir,
                                capture_output=True, env=self.env)
        self.assertEqual(result.stderr, b"")
        return [word for word in result.stdout.decode().split("\n") if word]

    def test_subcommands_options_values_and_paths(self):
        self.write("src dir/a.pas", FULL)
        self.write("srcfile.pas", FULL)
        self.git("init", "-q", "-b", "trunk")
        self.git("add", ".")
        self.git("commit", "-qm", "start")
        self.git("tag", "v1")
        cases = [  # the command line typed so far, the words offered
            ("quillmark-cli ch", ["check"]),
            ("quillmark-cli c", ["check", "config", "completion"]),
            ("quillmark-cli --v", ["--version"]),
            ("quillmark-cli check --out", ["--output-format"]),
            ("quillmark-cli check --output-format g", ["gcc", "github"]),
            ("quillmark-cli show --output-format ", ["text", "json"]),
            ("quillmark-cli entry --comment ", []),
            ("quillmark-cli entry --d", ["--date", "--date-format", "--dry-run"]),
            ("quillmark-cli set --changed-since ", ["HEAD", "trunk", "v1"]),
            ("quillmark-cli check src", ["src dir", "srcfile.pas"]),
            ("quillmark-cli completion ", ["bash", "zsh", "fish", "powershell"]),
            ("quillmark-cli nosuch --", []),
        ]
        for line, offered in cases:
            with self.subTest(line=line):
                self.assertEqual(self.complete(line), offered)

    def test_every_option_of_the_help_is_offered(self):
        for subcommand in ("show", "check", "entry", "set", "adopt", "config"):
            with self.subTest(subcommand=subcommand):
                _, out, _ = self.run_cli(subcommand, "--help")
                # The option column: what stands before the description on "  -j,--jobs ..."
                columns = [line.strip().split("  ")[0] for line in out.splitlines()
                           if line.lstrip().startswith("-")]
                documented = sorted(set(re.findall(r"--[a-z][a-z-]*", " ".join(columns))))
                offered = self.complete("quillmark-cli %s --" % subcommand)
                self.assertEqual(sorted(offered), documented)


if __name__ == "__main__":
    CLI = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
