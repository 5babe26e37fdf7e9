#!/usr/bin/env python3
"""quillmark-cli in CI and editors: exit codes with --exit-code, notes only on request,
SARIF output checked against the SARIF 2.1.0 schema, and the team's fields in the blocks entry
and set give units."""

import json
import os
import re
import shutil
import sys
import unittest

import jsonschema

import test_cli
from test_cli import CliTest, FULL, NO_BLOCK_LF, BINARY, THIS_YEAR, DATA, default_block

ENTRY = ["entry", "--comment", "Release 2.0", "--date", "2026-12-16",
         "--date-format", "yyyy-mm-dd"]


class ExitCodes(CliTest):
    def test_exit_code_makes_a_change_exit_1(self):
        """(arguments, the unit's bytes, exit status without --exit-code, with it)"""
        done = FULL.replace(b"// 1/1/2020 first", b"// 2026-12-16 Release 2.0\r\n// 1/1/2020 first")
        cases = [
            (ENTRY + ["--dry-run"], FULL, 0, 1),
            (ENTRY + ["--dry-run"], done, 0, 0),
            (ENTRY, FULL, 0, 1),
            (ENTRY, done, 0, 0),
            (["set", "--company", "Other", "--dry-run"], FULL, 0, 1),
            (["set", "--company", "Acme Ltd", "--dry-run"], FULL, 0, 0),
            (["set", "--company", "Other"], FULL, 0, 1),
            (["set", "--company", "Acme Ltd"], FULL, 0, 0),
            (["adopt", "--dry-run"], NO_BLOCK_LF, 0, 1),
            (["adopt", "--dry-run"], FULL, 0, 0),
            (["adopt"], NO_BLOCK_LF, 0, 1),
            (["adopt"], FULL, 0, 0),
            # A refusal is 1 either way.
            (ENTRY + ["--dry-run"], BINARY, 1, 1),
        ]
        for arguments, unit, without, with_exit_code in cases:
            for exit_code, expected in (([], without), (["--exit-code"], with_exit_code)):
                with self.subTest(arguments=arguments, unit=unit[:12], exit_code=exit_code):
                    self.write("a.pas", unit)
                    code, _, err = self.run_cli(*arguments, *exit_code, "a.pas")
                    self.assertEqual(code, expected, err)
                    if "--dry-run" in arguments:
                        self.assertEqual(self.read("a.pas"), unit)

    def test_commands_that_write_nothing_have_no_exit_code_option(self):
        self.write("a.pas", FULL)
        for command in ("show", "check", "config"):
            with self.subTest(command=command):
                code, out, err = self.run_cli(command, "--exit-code", "a.pas")
                self.assertEqual((code, out), (2, ""))
                self.assertTrue(err.startswith('quillmark-cli: unknown option "--exit-code"\n'
                                               'usage: quillmark-cli ' + command), err)


class Notes(CliTest):
    UNITS = 300

    def test_a_rerun_prints_only_its_summary(self):
        for index in range(self.UNITS):
            self.write("src/u%03d.pas" % index, FULL)
        code, out, err = self.run_cli(*ENTRY, "src")
        self.assertEqual((code, out, err), (0, "", "300 units: 300 changed\n"))
        code, out, err = self.run_cli(*ENTRY, "src")
        self.assertEqual((code, out, err), (0, "", "300 units: 300 with the entry already\n"))
        code, out, err = self.run_cli(*ENTRY, "--verbose", "src")
        self.assertEqual(err.splitlines()[:2], [
            "src/u000.pas: already has this entry as its newest, left alone",
            "src/u001.pas: already has this entry as its newest, left alone"])
        self.assertEqual(len(err.splitlines()), self.UNITS + 1)
        code, out, err = self.run_cli(*ENTRY, "--quiet", "src")
        self.assertEqual((code, out, err), (0, "", ""))

    def test_adopt_notes_stay_out_of_its_diff(self):
        self.write("a.pas", FULL)
        self.write("b.pas", NO_BLOCK_LF)
        code, out, err = self.run_cli("adopt", "--dry-run", "a.pas", "b.pas")
        self.assertTrue(out.startswith("--- a/b.pas\n+++ b/b.pas\n"), out)
        self.assertNotIn("a.pas", out.replace("a/b.pas", ""))
        self.assertEqual(err, "2 units: 1 to adopt, 1 already in the tool's form\n")
        code, out, err = self.run_cli("adopt", "-v", "--dry-run", "a.pas", "b.pas")
        self.assertEqual(err, "a.pas: already in the tool's form, left alone\n"
                              "2 units: 1 to adopt, 1 already in the tool's form\n")

    def test_quiet_prints_findings_and_errors_only(self):
        self.write("a.pas", FULL)
        self.write("b.pas", NO_BLOCK_LF)
        self.write("z.pas", BINARY)
        code, out, err = self.run_cli("check", "-q", ".")
        self.assertEqual(out, "./b.pas:1: no Copyright/ID block: the unit line is line 1 "
                              "(quillmark-cli adopt puts one in front)\n./z.pas:1: cannot be "
                              "read: This file holds NUL bytes: it is not a Pascal text unit\n")
        self.assertEqual((code, err), (1, ""))
        code, out, err = self.run_cli("entry", "--comment", "x", "-q", ".")
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "./z.pas: This file holds NUL bytes: it is not a Pascal text "
                              "unit\n")
        code, _, err = self.run_cli("check", "-q", "--exclude", "*.pas", ".")
        self.assertEqual((code, err), (0, ""))

    def test_quiet_and_verbose_exclude_each_other(self):
        code, _, err = self.run_cli("check", "-q", "-v", ".")
        self.assertEqual(code, 2)
        self.assertTrue(err.startswith("quillmark-cli: --verbose excludes --quiet\n"), err)


class Sarif(CliTest):
    def schema(self):
        with open(os.path.join(DATA, "sarif-2.1.0-rtm.5.json"), encoding="utf-8") as file:
            return json.load(file)

    def test_findings_as_a_valid_sarif_log(self):
        self.write("src/a.pas", FULL)
        self.write("src/sub dir/\u00e4#1.pas", NO_BLOCK_LF)
        self.write("src/z.pas", BINARY)
        code, out, err = self.run_cli("check", "--company", "Other", "--output-format", "sarif",
                                      "src")
        self.assertEqual((code, err), (1, "3 units: 2 with findings, 1 failed\n"))
        log = json.loads(out)
        jsonschema.Draft4Validator(self.schema()).validate(log)
        self.assertEqual(log["version"], "2.1.0")
        run = log["runs"][0]
        self.assertEqual(run["originalUriBaseIds"]["%SRCROOT%"]["uri"],
                         "file://" + self.dir + "/")
        rules = run["tool"]["driver"]["rules"]
        self.assertEqual([rule["id"] for rule in rules], [
            "no-block", "empty-unit", "foreign-head", "save-refused", "year-unreadable",
            "year-not-covered", "other-company", "unreadable", "mixed-encoding",
            "unencodable-character", "not-plain-comments", "not-a-unit", "interrupted-save",
            "adopt-code-change", "block-into-code", "dropped-bytes", "nested-comments",
            "string-line-ends", "ctrl-z-in-block", "ctrl-z-on-disk", "no-change-log-line",
            "bytes-not-in-encoding", "block-line-not-plain", "copyright-line-not-read-back"])
        self.assertEqual(rules[6]["help"]["text"], "quillmark-cli set --company changes it.")
        self.assertTrue(all(rule["shortDescription"]["text"] for rule in rules))
        located = [(result["ruleId"], rules[result["ruleIndex"]]["id"], result["level"],
                    result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"],
                    result["locations"][0]["physicalLocation"]["region"]["startLine"])
                   for result in run["results"]]
        self.assertEqual(located, [
            ("other-company", "other-company", "warning", "src/a.pas", 5),
            ("no-block", "no-block", "warning", "src/sub%20dir/%C3%A4%231.pas", 1),
            ("unreadable", "unreadable", "error", "src/z.pas", 1)])
        self.assertEqual(run["results"][0]["message"]["text"],
                         'the company is "Acme Ltd", not "Other" (quillmark-cli set --company '
                         'changes it)')
        self.assertEqual(run["results"][2]["message"]["text"],
                         "cannot be read: This file holds NUL bytes: it is not a Pascal text "
                         "unit")

    def test_a_unit_outside_the_current_folder_has_a_file_uri(self):
        self.write("in/a.pas", NO_BLOCK_LF)
        self.write("out/b c.pas", NO_BLOCK_LF)
        process = test_cli.subprocess.run(
            [test_cli.CLI, "check", "--output-format", "sarif", "a.pas", "../out/b c.pas"],
            cwd=os.path.join(self.dir, "in"), capture_output=True, env=self.env)
        log = json.loads(process.stdout)
        jsonschema.Draft4Validator(self.schema()).validate(log)
        locations = [result["locations"][0]["physicalLocation"]["artifactLocation"]
                     for result in log["runs"][0]["results"]]
        self.assertEqual(locations, [
            {"uri": "file://" + self.dir + "/out/b%20c.pas"},
            {"uri": "a.pas", "uriBaseId": "%SRCROOT%"}])

    def test_no_finding_is_an_empty_list_of_results(self):
        self.write("a.pas", FULL)
        code, out, _ = self.run_cli("check", "--output-format", "sarif", "a.pas")
        log = json.loads(out)
        jsonschema.Draft4Validator(self.schema()).validate(log)
        self.assertEqual((code, log["runs"][0]["results"]), (0, []))


class TeamFieldsInNewBlocks(CliTest):
    SETTINGS = b"[quillmark]\ncompany = Project JEDI\nproject = JVCL\n"

    def test_entry_and_set_give_a_unit_without_a_block_the_teams_fields(self):
        self.write(".quillmark.ini", self.SETTINGS)
        new_block = default_block(b"\n", b"JVCL", company=b"Project JEDI")
        cases = [
            (ENTRY, new_block.replace(b"//\n//\n//***", b"//\n// 2026-12-16 Release 2.0\n//\n"
                                                       b"//***")),
            (["set", "--year", "2025"], new_block.replace(str(THIS_YEAR).encode(), b"2025")),
            # What the command line names wins.
            (["set", "--project", "Other"], new_block.replace(b"// JVCL", b"// Other")),
        ]
        for arguments, block in cases:
            with self.subTest(arguments=arguments):
                self.write("new.pas", NO_BLOCK_LF)
                code, _, err = self.run_cli(*arguments, "new.pas")
                self.assertEqual((code, err), (0, "1 unit: 1 changed\n"))
                self.assertEqual(self.read("new.pas"), block + NO_BLOCK_LF)
                self.assertEqual(self.run_cli("check", "new.pas")[:2], (0, ""))

    def test_a_block_of_its_own_keeps_its_fields(self):
        self.write(".quillmark.ini", self.SETTINGS)
        self.write("a.pas", FULL)
        self.run_cli(*ENTRY, "a.pas")
        self.assertIn(b"// Proj\r\n//\r\n// Copyright (c) 2019 Acme Ltd\r\n", self.read("a.pas"))


class DateChoice(CliTest):
    """The entry's date pattern: --date-format, the settings file's, the unit's own newest
    entry's when it reads back as a date, then ISO; never a year of two digits."""

    def unit_with(self, *entries):
        lines = b"".join(b"// " + entry + b"\r\n" for entry in entries)
        return FULL.replace(b"// 1/1/2020 first\r\n", lines)

    def test_date_choice(self):
        cases = [  # the unit's entries, newest first; settings; --date-format; date text
            ([b"17.12.2025 a"], None, None, b"07.03.2026"),
            ([b"2025-12-17 a"], None, None, b"2026-03-07"),
            ([b"2025/1/5 a"], None, None, b"2026/3/7"),
            ([b"12/17/2025 a"], None, None, b"03/07/2026"),
            # 5/1 could be either way round; the older 13/2 settles it.
            ([b"5/1/2025 a", b"4/1/2025 b", b"13/2/2024 c"], None, None, b"7/3/2026"),
            ([b"5/1/2025 a", b"2/13/2024 c"], None, None, b"3/7/2026"),
            # Nothing settles it, names, no entry, no date: ISO.
            ([b"5/1/2025 a", b"4/1/2025 b"], None, None, b"2026-03-07"),
            ([b"17 Dec 2025 a"], None, None, b"2026-03-07"),
            ([], None, None, b"2026-03-07"),
            ([b"no date here"], None, None, b"2026-03-07"),
            ([b"31.02.2025 a"], None, None, b"2026-03-07"),
            # A year of two digits is written with four.
            ([b"17.12.25 a"], None, None, b"07.03.2026"),
            # The settings file before the unit, the command line before both.
            ([b"2025-12-17 a"], b"d.m.yyyy", None, b"7.3.2026"),
            ([b"2025-12-17 a"], b"d.m.yyyy", "dd/mm/yyyy", b"07/03/2026"),
            ([b"17.12.2025 a"], None, "yyyy-mm-dd", b"2026-03-07"),
        ]
        for entries, settings, flag, text in cases:
            with self.subTest(entries=entries, settings=settings, flag=flag):
                if settings:
                    self.write(".quillmark.ini", b"[quillmark]\ndate_format = " + settings +
                               b"\n")
                elif os.path.exists(os.path.join(self.dir, ".quillmark.ini")):
                    os.remove(os.path.join(self.dir, ".quillmark.ini"))
                unit = self.unit_with(*entries)
                self.write("a.pas", unit)
                arguments = ["entry", "--comment", "x", "--date", "2026-03-07"]
                arguments += ["--date-format", flag] if flag else []
                # Whoever runs it: the locale plays no part.
                for locale in ("C", "de_DE.UTF-8", "en_US.UTF-8"):
                    self.write("a.pas", unit)
                    env = dict(self.env, LC_ALL=locale, LANG=locale)
                    code, _, err = self.run_cli(*arguments, "a.pas", env=env)
                    self.assertEqual((code, err), (0, "1 unit: 1 changed\n"))
                    below = b"// " + entries[0] if entries else b"unit A;"
                    self.assertEqual(self.read("a.pas"),
                                     unit.replace(below, b"// " + text + b" x\r\n" + below))

    def test_a_two_digit_year_is_refused_on_the_command_line_and_widened_from_the_file(self):
        self.write("a.pas", FULL)
        code, _, err = self.run_cli("entry", "--comment", "x", "--date-format", "dd.mm.yy",
                                    "a.pas")
        self.assertEqual(code, 2)
        self.assertTrue(err.startswith('quillmark-cli: --date-format: "dd.mm.yy" writes a '
                                       'two-digit year: write it as yyyy\nusage: '), err)
        self.assertEqual(self.read("a.pas"), FULL)
        self.write(".quillmark.ini", b"[quillmark]\ndate_format = d.m.yy\n")
        code, _, err = self.run_cli("entry", "--comment", "x", "--date", "2026-03-07", "a.pas")
        self.assertEqual(err, "quillmark-cli: %s/.quillmark.ini: date_format = d.m.yy writes a "
                              "two-digit year: entries get d.m.yyyy\n1 unit: 1 changed\n"
                              % self.dir)
        self.assertIn(b"//\r\n// 7.3.2026 x\r\n// 1/1/2020", self.read("a.pas"))


class Typos(CliTest):
    def test_mistyped_options_and_commands_are_answered(self):
        cases = [
            (["check", "--yaer", "2026", "."], 'unknown option "--yaer"; did you mean "--year"?',
             "check"),
            (["--verison"], 'unknown option "--verison"; did you mean "--version"?', None),
            (["entry", "--comment", "x", "--dryrun", "."],
             'unknown option "--dryrun"; did you mean "--dry-run"?', "entry"),
            (["set", "--company=X", "--extend-yaer", "."],
             'unknown option "--extend-yaer"; did you mean "--extend-year"?', "set"),
            (["show", "--frobnicate", "."], 'unknown option "--frobnicate"', "show"),
            (["help", "chek"], 'help: unknown subcommand "chek"; did you mean "check"?', "help"),
        ]
        for arguments, message, command in cases:
            with self.subTest(arguments=arguments):
                code, out, err = self.run_cli(*arguments)
                self.assertEqual((code, out), (2, ""))
                lines = err.splitlines()
                self.assertEqual(lines[0], "quillmark-cli: " + message)
                if command:
                    # The one command's usage, not all of them.
                    self.assertTrue(lines[1].startswith("usage: quillmark-cli %s " % command),
                                    err)
                    self.assertNotIn("quillmark-cli config", err)
                else:
                    self.assertIn("quillmark-cli config PATH...", err)

    def test_help_and_help_command(self):
        code, out, err = self.run_cli("help")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, self.run_cli("--help")[1])
        for command in ("show", "check", "entry", "set", "adopt", "config"):
            with self.subTest(command=command):
                code, out, err = self.run_cli("help", command)
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(out, self.run_cli(command, "--help")[1])
                self.assertIn("Usage: quillmark-cli %s [OPTIONS]" % command, out)

    def test_unknown_keys_and_sections_of_the_settings_file_are_named(self):
        self.write(".quillmark.ini", b"[quillmark]\ncompnay = Project JEDI\n; a comment\n"
                                     b"project = JVCL\nDate_Format = yyyy-mm-dd\n"
                                     b"[quilmark]\ncompany = X\n")
        self.write("a.pas", FULL)
        ini = os.path.join(self.dir, ".quillmark.ini")
        warnings = [
            '%s:2: unknown key "compnay"; did you mean "company"? (it is not read)' % ini,
            "%s:6: unknown section [quilmark]: the settings are read from [quillmark] only"
            % ini]
        code, out, err = self.run_cli("check", "a.pas")
        self.assertEqual(err, "".join("quillmark-cli: %s\n" % w for w in warnings)
                         + "1 unit: 1 in order\n")
        self.assertEqual((code, out), (0, ""))
        code, out, err = self.run_cli("config", "a.pas")
        self.assertEqual(err, "".join("quillmark-cli: %s\n" % w for w in warnings))
        self.assertIn("  company: not set (--company)\n", out)


class NoGit(CliTest):
    def test_without_git_the_run_says_once_that_ignored_units_are_searched(self):
        self.write(".gitignore", b"ignored.pas\n")
        self.write("a.pas", FULL)
        self.write("ignored.pas", FULL)
        self.write("sub/b.pas", FULL)
        self.git("init", "-q")
        _, out, err = self.run_cli("show", ".")
        self.assertEqual((self.listed(out), err), (["./a.pas", "./sub/b.pas"],
                                                   "2 units: 2 read\n"))
        no_git = dict(self.env, PATH=os.path.join(self.dir, "no-such-folder"))
        code, out, err = self.run_cli("show", ".", env=no_git)
        self.assertEqual(self.listed(out), ["./a.pas", "./ignored.pas", "./sub/b.pas"])
        self.assertEqual(err, "quillmark-cli: git's ignore rules are not applied, so the units "
                              "git would ignore are searched too: cannot run git: No such file "
                              "or directory\n3 units: 3 read\n")
        # config tells what a run does.
        _, out, _ = self.run_cli("config", ".", env=no_git)
        self.assertIn("  git-ignored units: searched (cannot run git: No such file or "
                      "directory)\n", out)
        _, out, _ = self.run_cli("config", ".")
        self.assertIn("  git-ignored units: skipped\n", out)
        # --no-ignore asks nothing of git, and there is nothing to say.
        code, out, err = self.run_cli("show", "--no-ignore", ".", env=no_git)
        self.assertEqual(err, "3 units: 3 read\n")


class ChangedSinceReadsOnlyChangedUnits(CliTest):
    def test_only_the_changed_units_are_opened(self):
        self.write(".gitignore", b"ignored*.pas\n")
        for index in range(20):
            self.write("src/u%02d.pas" % index, FULL)
            self.write("lib/deep%d/l.pas" % index, FULL)
        self.git("init", "-q", "-b", "main")
        self.git("add", "-A")
        self.git("commit", "-q", "-m", "base")
        self.write("src/u07.pas", FULL.replace(b"Acme Ltd", b"Other"))
        self.write("src/new.pas", FULL)
        self.write("src/ignored_new.pas", FULL)
        trace = os.path.join(self.dir, "..", os.path.basename(self.dir) + ".trace")
        result = test_cli.subprocess.run(
            # Detached from git's processes as they start: git diff itself opens files whose
            # times cannot tell them apart from the index.
            ["strace", "-f", "-qq", "-b", "execve", "-e", "trace=open,openat", "-o", trace,
             test_cli.CLI,
             "check", "--changed-since", "main", "."],
            cwd=self.dir, capture_output=True, env=self.not_leak_checked())
        with open(trace, encoding="utf-8", errors="replace") as file:
            opened = file.read()
        os.remove(trace)
        self.assertEqual(result.stderr.decode(), "2 units: 2 in order\n")
        units = sorted(set(re.findall(r'/([a-z_0-9]+\.pas)"', opened)))
        self.assertEqual(units, ["new.pas", "u07.pas"])
        # Nor is a folder without a change searched.
        self.assertIn('"./src", O_RDONLY|O_CLOEXEC|O_DIRECTORY', opened)
        self.assertNotIn('"./lib', opened)

    def test_only_the_changed_units_and_their_settings_files_are_looked_at(self):
        self.write(".gitignore", b"ignored*.pas\n")
        self.write("lib/.quillmark.ini", b"[quillmark]\ncompany = Lib GmbH\n")
        for index in range(20):
            self.write("src/u%02d.pas" % index, FULL)
            self.write("lib/deep%d/l.pas" % index, FULL)
        self.git("init", "-q", "-b", "main")
        self.git("add", "-A")
        self.git("commit", "-q", "-m", "base")
        self.write("src/u07.pas", FULL.replace(b"Acme Ltd", b"Other"))
        self.write("src/new.pas", FULL)
        self.write("src/ignored_new.pas", FULL)
        trace = os.path.join(self.dir, "..", os.path.basename(self.dir) + ".trace")
        # Every call that names a file, not only those that open one: a unit that is only
        # listed and compared with git's answer is looked at too.
        result = test_cli.subprocess.run(
            ["strace", "-f", "-qq", "-b", "execve", "-e", "trace=%file", "-o", trace,
             test_cli.CLI, "check", "--changed-since", "main", "."],
            cwd=self.dir, capture_output=True, env=self.not_leak_checked())
        with open(trace, encoding="utf-8", errors="replace") as file:
            looked_at = file.read()
        os.remove(trace)
        self.assertEqual(result.stderr.decode(), "2 units: 2 in order\n")
        self.assertEqual(sorted(set(re.findall(r'/([a-z_0-9]+\.pas)"', looked_at))),
                         ["new.pas", "u07.pas"])
        # The settings files of the folders of the changed units, and nothing below lib.
        top = os.path.realpath(self.dir)
        settings = set(re.findall(r'"([^"]*\.quillmark\.ini)"', looked_at))
        self.assertEqual(settings, {os.path.join(top, ".quillmark.ini"),
                                    os.path.join(top, "src", ".quillmark.ini")})
        self.assertNotIn("lib/deep", looked_at)


class ChangedSinceOnABranch(CliTest):
    """--changed-since with the merge-base behind HEAD: which units count, with the team's
    settings, git's ignore rules and --exclude applied to them as in a whole run."""

    def branch(self):
        base = ["same", "branch", "undone", "undone_unstaged", "more", "gone", "renamed_from",
                "main_only", "staged", "tracked_ignored", "excluded"]
        for name in base:
            self.write("src/%s.pas" % name, FULL)
        self.write("team/same.pas", FULL)
        self.write("team/.quillmark.ini", b"[quillmark]\ncompany = Other\n")
        self.write(".gitignore", b"*ignored*.pas\n")
        self.git("init", "-q", "-b", "main")
        self.git("add", "-A")
        self.git("add", "-f", "src/tracked_ignored.pas")
        self.git("commit", "-qm", "start")
        self.git("checkout", "-qb", "feature")
        for name in ["branch", "undone", "undone_unstaged", "more"]:
            self.write("src/%s.pas" % name, FULL + b"// on the branch\n")
        self.git("rm", "-q", "src/gone.pas")
        self.git("commit", "-qam", "on the branch")
        self.git("checkout", "-q", "main")
        self.write("src/main_only.pas", FULL + b"// on main\n")
        self.git("commit", "-qam", "on main")
        self.git("checkout", "-q", "feature")
        # Undone and staged: the index and the work tree hold the merge-base's bytes again.
        self.git("checkout", "main", "--", "src/undone.pas")
        # Undone in the work tree only: the index still differs from the merge-base.
        self.write("src/undone_unstaged.pas", FULL)
        self.write("src/more.pas", FULL + b"// on the branch\n// and after\n")
        self.git("mv", "src/renamed_from.pas", "src/renamed_to.pas")
        self.write("src/staged.pas", FULL + b"// staged\n")
        self.git("add", "src/staged.pas")
        for name in ["tracked_ignored", "excluded"]:
            self.write("src/%s.pas" % name, FULL + b"// changed\n")
        self.write("src/untracked.pas", FULL)
        self.write("src/ignored_new.pas", FULL)
        self.write("team/t.pas", FULL)

    def test_the_units_that_count(self):
        self.branch()
        code, out, err = self.run_cli("show", "--changed-since", "main", "--exclude",
                                      "src/excluded.pas", ".")
        self.assertEqual((code, err), (0, "8 units: 8 read\n"))
        self.assertEqual(self.listed(out), [
            "./src/branch.pas", "./src/more.pas", "./src/renamed_to.pas", "./src/staged.pas",
            "./src/tracked_ignored.pas", "./src/undone_unstaged.pas", "./src/untracked.pas",
            "./team/t.pas"])
        # The paths given limit the set; a unit named that did not change is not read.
        code, out, err = self.run_cli("show", "--changed-since", "main", "src/more.pas",
                                      "src/same.pas", "src/excluded.pas", "team")
        self.assertEqual((code, err), (0, "3 units: 3 read\n"))
        self.assertEqual(self.listed(out), ["src/excluded.pas", "src/more.pas", "team/t.pas"])

    def test_the_team_settings_of_a_changed_units_folder_apply(self):
        self.branch()
        self.assertEqual(self.run_cli("check", "--changed-since", "main", "src", "team"), (
            1, 'team/t.pas:5: the company is "Acme Ltd", not "Other" (quillmark-cli set '
               '--company changes it)\n', "9 units: 8 in order, 1 with findings\n"))


class StandardInput(CliTest):
    """An editor's buffer on standard input, named with --stdin-filename, under that name's
    settings; the commands that write give the new unit on standard output."""

    def run_stdin(self, data, *arguments):
        result = test_cli.subprocess.run([test_cli.CLI, *arguments], cwd=self.dir, input=data,
                                         capture_output=True, env=self.env)
        return result.returncode, result.stdout, result.stderr.decode()

    def temporary_folders(self):
        import glob
        import tempfile
        return glob.glob(os.path.join(tempfile.gettempdir(), "quillmark-stdin-*"))

    def test_each_command(self):
        self.write(".quillmark.ini", b"[quillmark]\ncompany = Project JEDI\nproject = JVCL\n")
        before = set(self.temporary_folders())
        no_block = b"no Copyright/ID block: the unit line is line 1 (quillmark-cli adopt puts " \
                   b"one in front)"
        adopted = default_block(b"\n", b"JVCL", company=b"Project JEDI")
        cases = [  # arguments, stdin, exit status, stdout, stderr
            (["check"], NO_BLOCK_LF, 1, b"src/B.pas:1: " + no_block + b"\n",
             "1 unit: 1 with findings\n"),
            (["check", "--output-format", "gcc"], FULL, 1,
             b'src/B.pas:5:1: warning: the company is "Acme Ltd", not "Project JEDI" '
             b'(quillmark-cli set --company changes it) [other-company]\n',
             "1 unit: 1 with findings\n"),
            (["show"], FULL, 0, b"src/B.pas\n  project: Proj\n  year:    2019\n  company: "
             b"Acme Ltd\n  encoding: utf-8\n  change log:\n    //\n    // 1/1/2020 first\n",
             "1 unit: 1 read\n"),
            (["adopt"], NO_BLOCK_LF, 0, adopted + NO_BLOCK_LF, "1 unit: 1 adopted\n"),
            (["set", "--year", "2020"], FULL, 0, FULL.replace(b"2019", b"2020"),
             "1 unit: 1 changed\n"),
            (ENTRY, FULL, 0, FULL.replace(b"//\r\n// 1/1", b"//\r\n// 2026-12-16 Release 2.0"
                                                        b"\r\n// 1/1"), "1 unit: 1 changed\n"),
            # Refused: the unit comes back as it was, and the run says why.
            (ENTRY, BINARY, 1, BINARY, "src/B.pas: This file holds NUL bytes: it is not a "
                                       "Pascal text unit\n1 unit: 1 failed\n"),
        ]
        for arguments, data, status, out, err in cases:
            with self.subTest(arguments=arguments, data=data[:8]):
                self.assertEqual(self.run_stdin(data, *arguments, "--stdin-filename",
                                                "src/B.pas", "-"), (status, out, err))
        self.assertFalse(os.path.exists(os.path.join(self.dir, "src")))
        self.assertEqual(set(self.temporary_folders()), before)

    def test_json_names_the_unit(self):
        code, out, _ = self.run_stdin(FULL, "show", "--json", "--stdin-filename", "a b.pas",
                                      "-")
        self.assertEqual(json.loads(out)[0]["path"], "a b.pas")

    def test_usage_errors(self):
        cases = [
            (["check", "-"], 'PATH "-" (standard input) needs --stdin-filename NAME'),
            (["check", "--stdin-filename", "a.pas", "a.pas"],
             '--stdin-filename: the one PATH is "-", standard input'),
            (["check", "--stdin-filename", "a.pas", "-", "b.pas"],
             '--stdin-filename: the one PATH is "-", standard input'),
            (["adopt", "--dry-run", "--stdin-filename", "a.pas", "-"],
             "--dry-run: with --stdin-filename nothing is written anyway: the new unit goes "
             "to standard output"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                code, out, err = self.run_stdin(FULL, *arguments)
                self.assertEqual((code, out), (2, b""))
                self.assertEqual(err.splitlines()[0], "quillmark-cli: " + message)


COMMANDS = ("show", "check", "entry", "set", "adopt", "config")
MAN_PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "man",
                        "quillmark-cli.1")


class Completions(CliTest):
    """zsh, fish and PowerShell completions and the man page, all held to the options --help
    shows, which come from the program's one definition of them."""

    def script(self, shell):
        code, out, err = self.run_cli("completion", shell)
        self.assertEqual((code, err), (0, ""))
        path = os.path.join(self.dir, "completion." + shell)
        with open(path, "w", encoding="utf-8") as file:
            file.write(out)
        return path, out

    def help_options(self, command):
        _, out, _ = self.run_cli(command, "--help")
        columns = [line.strip().split("  ")[0] for line in out.splitlines()
                   if line.lstrip().startswith("-")]
        return sorted(set(re.findall(r"--[a-z][a-z-]*", " ".join(columns))))

    def test_each_script_parses_in_its_shell(self):
        for shell, check in (("zsh", ["zsh", "-n"]), ("fish", ["fish", "-n"]),
                             ("bash", ["bash", "-n"])):
            with self.subTest(shell=shell):
                if not shutil.which(check[0]):
                    self.skipTest(check[0] + " is not installed")
                path, _ = self.script(shell)
                result = test_cli.subprocess.run(check + [path], capture_output=True)
                self.assertEqual((result.returncode, result.stderr), (0, b""))

    def test_every_option_of_the_help_is_in_every_script(self):
        _, zsh = self.script("zsh")
        _, fish = self.script("fish")
        _, powershell = self.script("powershell")
        for command in COMMANDS:
            with self.subTest(command=command):
                documented = self.help_options(command)
                branch = zsh.split("        %s)\n" % command)[1].split(";;")[0]
                self.assertEqual(sorted(set(re.findall(r"'\*?(--[a-z-]+)\[", branch))),
                                 documented)
                lines = [line for line in fish.splitlines()
                         if "__fish_seen_subcommand_from %s'" % command in line]
                self.assertEqual(sorted(set("--" + name for line in lines
                                            for name in re.findall(r" -l ([a-z-]+)", line))),
                                 documented)
                entry = re.search(r"        '%s' = @\(([^)]*)\)" % command, powershell)
                self.assertEqual(sorted(set(re.findall(r"'(--[a-z-]+)'", entry.group(1)))),
                                 documented)

    def test_fish_offers_commands_options_and_values(self):
        if not shutil.which("fish"):
            self.skipTest("fish is not installed")
        path, _ = self.script("fish")
        cases = [
            ("quillmark-cli ch", ["check"]),
            ("quillmark-cli check --output-format ", ["gcc", "github", "json", "sarif", "text"]),
            ("quillmark-cli entry --d", ["--date", "--date-format", "--dry-run"]),
            ("quillmark-cli completion ", ["bash", "fish", "powershell", "zsh"]),
            ("quillmark-cli help ", ["adopt", "check", "completion", "config", "entry", "set",
                                     "show"]),
        ]
        for line, offered in cases:
            with self.subTest(line=line):
                result = test_cli.subprocess.run(
                    ["fish", "--no-config", "-c", "source %s; complete -C '%s'" % (path, line)],
                    capture_output=True, cwd=self.dir)
                words = [entry.split("\t")[0] for entry in result.stdout.decode().splitlines()]
                self.assertEqual(sorted(words), offered)

    def test_the_man_page_names_every_option_and_no_other(self):
        with open(MAN_PAGE, encoding="utf-8") as file:
            page = file.read().replace("\\-", "-")
        named = set(re.findall(r"(?<![a-z-])--[a-z][a-z-]*[a-z]", page))
        defined = set(["--help", "--version"])
        for command in COMMANDS:
            defined.update(self.help_options(command))
        self.assertEqual(sorted(defined - named), [], "options the man page leaves out")
        # What the man page names of git's own or of other programs' is no option of ours.
        theirs = {"--cached", "--others", "--exclude-standard", "--assume-filename"}
        self.assertEqual(sorted(named - defined - theirs), [], "options that do not exist")


if __name__ == "__main__":
    test_cli.CLI = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
