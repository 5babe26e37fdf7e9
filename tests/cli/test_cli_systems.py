"""quillmark-cli gives the same output on Linux and on Windows (under Wine).

Run with the program's path (and --wine WINE for quillmark-cli.exe).
Both runs compare with the same expected files in tests/data/cli_systems, so the two systems
agree with each other; the only difference allowed is the separator of the paths the program
prints, which the comparison reads as "/". With --hold (a Windows helper that holds a file
open without sharing), a unit another program holds is reported and the run goes on.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

DATA = os.environ.get("QUILLMARK_TEST_DATA", "tests/data")
EXPECTED = os.path.join(DATA, "cli_systems")
CLI = []
HOLD = []

# The fixture tree: CR LF units (the common case on Windows), an LF one, one in Windows-1252.
TREE = {
    "tree/full_block.pas": "full_block.pas",
    "tree/unit_on_line_3.pas": "unit_on_line_3.pas",
    "tree/sub/cp1252_accents.pas": "cp1252_accents.pas",
    "tree/sub/full_block_lf.pas": "full_block_lf.pas",
    "tree/sub/foreign_jcl_box.pas": "foreign_jcl_box.pas",
    "tree/Ünité/Démo_日本.pas": "full_block.pas",
}

ENTRY = ["entry", "--comment", "Café note", "--date", "2025-01-02",
         "--date-format", "yyyy-mm-dd"]


def expected(name):
    with open(os.path.join(EXPECTED, name), "rb") as file:
        return file.read().decode("utf-8")


def with_slashes(text):
    """The printed paths with "/" as their separator; JSON writes a backslash as two."""
    return text.replace("\\\\", "/")


class SameOutput(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quillmark-systems-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        for path, fixture in TREE.items():
            target = os.path.join(self.dir, path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(os.path.join(DATA, fixture), target)

    def run_cli(self, *arguments):
        result = subprocess.run([*CLI, *arguments], cwd=self.dir, capture_output=True)
        return (result.returncode, result.stdout.decode("utf-8"),
                result.stderr.decode("utf-8"))

    def bytes_of(self, path):
        with open(os.path.join(self.dir, path), "rb") as file:
            return file.read()

    def test_check_json_of_the_fixture_tree(self):
        code, out, err = self.run_cli("check", "--json", "--year", "2024", "tree")
        self.assertEqual(code, 1, err)
        self.assertEqual(with_slashes(out), expected("check.json"))
        # The same findings once more, as a document.
        self.assertEqual(len(json.loads(out)), 6)

    def test_show_json_is_utf8_whatever_the_units_encoding(self):
        code, out, err = self.run_cli("show", "--json", "tree/sub/cp1252_accents.pas")
        self.assertEqual(code, 0, err)
        self.assertEqual(with_slashes(out), expected("show.json"))

    def test_entry_dry_run_diff_names_paths_with_slashes_and_keeps_cr_lf(self):
        before = self.bytes_of("tree/full_block.pas")
        code, out, err = self.run_cli(*ENTRY, "--dry-run", "tree/full_block.pas")
        self.assertEqual(code, 0, err)
        # Not even the separators differ here: a diff names its files with "/" everywhere.
        self.assertEqual(out, expected("entry.diff"))
        self.assertIn("+// 2025-01-02 Café note\r\n", out)
        self.assertEqual(self.bytes_of("tree/full_block.pas"), before)


class HeldUnit(unittest.TestCase):
    """A unit opened by another program with no sharing while an entry runs."""

    def setUp(self):
        if not HOLD:
            self.skipTest("no program to hold a file open (Windows only)")
        self.dir = tempfile.mkdtemp(prefix="quillmark-held-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        os.makedirs(os.path.join(self.dir, "tree"))
        for name in ("a.pas", "held.pas", "z.pas"):
            shutil.copyfile(os.path.join(DATA, "full_block.pas"),
                            os.path.join(self.dir, "tree", name))

    def bytes_of(self, name):
        with open(os.path.join(self.dir, "tree", name), "rb") as file:
            return file.read()

    def test_is_reported_the_run_goes_on_and_nothing_is_cut(self):
        original = self.bytes_of("held.pas")
        holder = subprocess.Popen([*HOLD, "tree\\held.pas"], cwd=self.dir,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            result = subprocess.run([*CLI, *ENTRY, "tree"], cwd=self.dir,
                                    capture_output=True)
        finally:
            holder.stdin.close()
            holder.wait()
        err = result.stderr.decode("utf-8")
        self.assertEqual(result.returncode, 1, err)
        self.assertIn("tree\\held.pas: File in use by another program\n", err)
        self.assertEqual(self.bytes_of("held.pas"), original)
        for name in ("a.pas", "z.pas"):
            self.assertIn(b"// 2025-01-02 Caf", self.bytes_of(name))
        self.assertEqual(sorted(os.listdir(os.path.join(self.dir, "tree"))),
                         ["a.pas", "held.pas", "z.pas"])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", help="runs the programs under Wine")
    parser.add_argument("--hold", help="the program that holds a file open (Windows)")
    parser.add_argument("cli")
    options, rest = parser.parse_known_args()
    emulator = [options.wine] if options.wine else []
    CLI[:] = [*emulator, options.cli]
    HOLD[:] = [*emulator, options.hold] if options.hold else []
    unittest.main(argv=[sys.argv[0], *rest])
