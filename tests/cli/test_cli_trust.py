#!/usr/bin/env python3
"""quillmark-cli against hostile names and units, and stopped by signals: nothing a file's name
or a unit holds reaches the terminal or a CI log raw, and a run stopped by a signal or killed
leaves no file of its own behind."""

import fcntl
import json
import os
import signal
import subprocess
import sys
import time
import unittest

import test_cli
from test_cli import CliTest, FULL, NO_BLOCK_LF, RULE

# A name whose line breaks would put a GitHub workflow command on a line of its own, and a
# line 3 that retitles and clears a terminal.
FORGED_NAME = "x\n::warning file=README.md,line=1::Forged\ny.pas"
FORGED_QUOTED = '"x\\n::warning file=README.md,line=1::Forged\\ny.pas"'
TERMINAL_ESCAPES = b"\x1b]0;owned\x07\x1b[2J"
SHOWN_ESCAPES = "\\033]0;owned\\a\\033[2J"


class HostileText(CliTest):
    def hostile_tree(self):
        self.write(FORGED_NAME, FULL.replace(b"// Proj", b"// " + TERMINAL_ESCAPES))
        # A head of another form whose line 3, a brace comment, holds terminal escapes.
        self.write("foreign.pas", FULL.replace(b"// Proj", b"{ " + TERMINAL_ESCAPES + b" }"))
        self.write("::error file=a.pas::boo.pas", NO_BLOCK_LF)

    def assert_nothing_raw(self, *texts):
        for text in texts:
            for character in ("\x1b", "\x07", "\r"):
                self.assertNotIn(character, text)
            for line in text.splitlines():
                self.assertFalse(line.startswith(("::warning file=README.md",
                                                  "::error file=a.pas")), line)

    def test_check_in_every_human_format(self):
        self.hostile_tree()
        company = 'the company is "Acme Ltd", not "Other" (quillmark-cli set --company ' \
                  'changes it)'
        foreign = "line 3 is not this tool's project line ({ %s }): the head is in another " \
                  "form, and a save would be refused (quillmark-cli adopt puts a " \
                  "Copyright/ID block in front of it)" % SHOWN_ESCAPES
        no_block = "no Copyright/ID block: the unit line is line 1 (quillmark-cli adopt " \
                   "puts one in front)"
        names = [FORGED_NAME, "foreign.pas", "::error file=a.pas::boo.pas"]
        # In path order, whatever the order named.
        cases = [
            ("text", ['"::error file=a.pas::boo.pas":1: %s' % no_block,
                      'foreign.pas:3: %s' % foreign,
                      '%s:5: %s' % (FORGED_QUOTED, company)]),
            ("gcc", ['"::error file=a.pas::boo.pas":1:1: warning: %s [no-block]' % no_block,
                     'foreign.pas:3:1: error: %s [foreign-head]' % foreign,
                     '%s:5:1: warning: %s [other-company]' % (FORGED_QUOTED, company)]),
            ("github", ["::warning file=%3A%3Aerror file=a.pas%3A%3Aboo.pas,line=1,col=1,"
                        "title=no-block::" + no_block,
                        "::error file=foreign.pas,line=3,col=1,title=foreign-head::" + foreign,
                        "::warning file=x\\n%3A%3Awarning file=README.md%2Cline=1%3A%3A"
                        "Forged\\ny.pas,line=5,col=1,title=other-company::" + company]),
        ]
        for form, lines in cases:
            with self.subTest(form=form):
                code, out, err = self.run_cli("check", "--company", "Other",
                                              "--output-format", form, "-j", "1", *names)
                self.assertEqual(out.splitlines(), lines)
                self.assertEqual((code, err), (1, "3 units: 3 with findings\n"))
                self.assert_nothing_raw(out, err)

    def test_json_keeps_the_names_and_texts_as_they_are(self):
        self.hostile_tree()
        _, out, _ = self.run_cli("show", "--json", FORGED_NAME)
        unit = json.loads(out)[0]
        self.assertEqual((unit["path"], unit["project"]),
                         (FORGED_NAME, TERMINAL_ESCAPES.decode()))

    def test_show_and_errors(self):
        self.hostile_tree()
        self.write("bad\x1b[2J.pas", b"x\0y\n")
        code, out, err = self.run_cli("show", FORGED_NAME, "foreign.pas", "bad\x1b[2J.pas")
        self.assertIn("\n%s\n  project: %s\n  year:    2019\n" % (FORGED_QUOTED, SHOWN_ESCAPES),
                      out)
        self.assertIn("foreign.pas\n  head: in another form: line 3 is not this tool's "
                      "project line ({ %s })\n" % SHOWN_ESCAPES, out)
        self.assertEqual(err, '"bad\\033[2J.pas": This file holds NUL bytes: it is not a '
                              'Pascal text unit\n3 units: 2 read, 1 failed\n')
        self.assertEqual(code, 1)
        self.assert_nothing_raw(out, err)

    def test_notes_of_the_writing_commands_and_diff_names(self):
        self.hostile_tree()
        code, out, err = self.run_cli("adopt", "--verbose", FORGED_NAME)
        self.assertEqual(err, FORGED_QUOTED + ": already in the tool's form, left alone\n"
                              "1 unit: 1 already in the tool's form\n")
        code, out, err = self.run_cli("entry", "--comment", "x", "--date", "2026-01-02",
                                      "--date-format", "yyyy-mm-dd", "--dry-run", FORGED_NAME)
        # A name with a blank ends in a tab there, as git writes it.
        self.assertEqual(out.splitlines()[:2], ['--- "a/' + FORGED_QUOTED[1:] + "\t",
                                                '+++ "b/' + FORGED_QUOTED[1:] + "\t"])
        self.assertEqual(code, 0)

    def test_control_characters_and_bytes_beyond_utf8_are_escaped_as_git_does(self):
        # C0 with git's letters, DEL, C1 (U+009B, a CSI to some terminals) as its two bytes,
        # a byte that is no UTF-8 in octal; letters beyond ASCII stay.
        cases = [
            (b"t\tb\x7f.pas", '"t\\tb\\177.pas"'),
            ("c1\u009b.pas".encode(), '"c1\\302\\233.pas"'),
            (b"latin\xe9.pas", '"latin\\351.pas"'),
            ("\u00e9t\u00e9.pas".encode(), "\u00e9t\u00e9.pas"),
            (b"#x.pas", '"#x.pas"'),
            (b'q"\\.pas', 'q"\\.pas'),
            (b'\nq"\\.pas', '"\\nq\\"\\\\.pas"'),
        ]
        for name, shown in cases:
            with self.subTest(name=name):
                path = os.path.join(self.dir.encode(), name)
                with open(path, "wb") as file:
                    file.write(NO_BLOCK_LF)
                result = subprocess.run([test_cli.CLI, "check", name], cwd=self.dir,
                                        capture_output=True, env=self.env)
                self.assertEqual(result.stdout.decode("utf-8", "replace").split(":1: ")[0],
                                 shown)
                os.remove(path)


class Interruptions(CliTest):
    UNITS = 40
    WAITING = 5  # the units saved before the one whose lock is held

    def units(self):
        for index in range(self.UNITS):
            self.write("u/u%02d.pas" % index, NO_BLOCK_LF)

    def temporary_files(self):
        return sorted(name for name in os.listdir(os.path.join(self.dir, "u"))
                      if name.startswith(".quillmark-"))

    def start_held(self, *arguments):
        """Starts `quillmark-cli ARGUMENTS -j 1 u` with the unit after WAITING locked, as
        another save would hold it, and waits until the run stands before it: for `adopt`, the
        saves before it waiting in the batch; for `check`, their findings printed."""
        held = open(os.path.join(self.dir, "u/u%02d.pas" % self.WAITING), "rb+")
        fcntl.lockf(held, fcntl.LOCK_EX)
        # Line by line, so that check's findings arrive as they are printed.
        # stdbuf preloads a library of its own, which a sanitizer build would refuse to run
        # with, since its runtime must come first.
        options = [option for option in self.env.get("ASAN_OPTIONS", "").split(":") if option]
        process = subprocess.Popen(
            ["stdbuf", "-oL", test_cli.CLI, *arguments, "-j", "1", "u"], cwd=self.dir,
            env=dict(self.env,
                     ASAN_OPTIONS=":".join(options + ["verify_asan_link_order=0"])),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_DFL))
        # The run holds the unit open while it waits for the lock: then it stands before it.
        unit = os.path.realpath(held.name)
        fds = "/proc/%d/fd" % process.pid
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            opened = []
            for fd in os.listdir(fds):
                try:
                    opened.append(os.readlink(os.path.join(fds, fd)))
                except OSError:
                    pass
            if unit in opened:
                break
            time.sleep(0.01)
        self.assertIn(unit, opened)
        if arguments[0] == "check":
            lines = [process.stdout.readline() for _ in range(self.WAITING)]
            self.assertTrue(all(line.endswith(b"[no-block]\n") for line in lines), lines)
            return process, held, b"".join(lines)
        self.assertEqual(len(self.temporary_files()), self.WAITING)
        return process, held, b""

    def test_a_signal_stops_the_run_between_units_and_commits_what_was_begun(self):
        saved = self.WAITING + 1
        for signal_number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=signal_number.name):
                self.units()
                process, held, _ = self.start_held("adopt")
                process.send_signal(signal_number)
                time.sleep(0.2)
                held.close()  # the unit it waits for is saved, then the run stops
                out, err = process.communicate(timeout=60)
                self.assertEqual(err.decode(), "%d units: %d adopted\ninterrupted: %d units "
                                 "saved, %d not started\n" % (saved, saved, saved,
                                                              self.UNITS - saved))
                self.assertEqual((process.returncode, out), (130, b""))
                self.assertEqual(self.temporary_files(), [])
                files = self.tree()
                for index in range(self.UNITS):
                    data = files["u/u%02d.pas" % index]
                    self.assertEqual(data.startswith(RULE), index < saved, index)
                    if index >= saved:
                        self.assertEqual(data, NO_BLOCK_LF)

    def test_files_left_by_a_kill_are_removed_by_the_next_run_which_says_so(self):
        self.units()
        process, held, _ = self.start_held("adopt")
        process.kill()
        process.communicate(timeout=60)
        held.close()
        self.assertEqual(len(self.temporary_files()), self.WAITING)
        self.assertTrue(all(self.read("u/u%02d.pas" % index) == NO_BLOCK_LF
                            for index in range(self.UNITS)))

        code, out, err = self.run_cli("adopt", "u")
        self.assertEqual(err, "quillmark-cli: removed %d temporary files left by a run that "
                              "was stopped\n%d units: %d adopted\n"
                              % (self.WAITING, self.UNITS, self.UNITS))
        self.assertEqual((code, self.temporary_files()), (0, []))

    def test_a_run_that_only_reads_is_stopped_too(self):
        self.units()
        process, held, first = self.start_held("check", "--output-format", "gcc")
        process.send_signal(signal.SIGINT)
        time.sleep(0.2)
        held.close()
        out, err = process.communicate(timeout=60)
        self.assertEqual(len((first + out).splitlines()), self.WAITING + 1)
        self.assertEqual(err.decode(), "6 units: 6 with findings\ninterrupted: 6 units done, "
                                       "34 not started\n")
        self.assertEqual(process.returncode, 130)


if __name__ == "__main__":
    test_cli.CLI = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
