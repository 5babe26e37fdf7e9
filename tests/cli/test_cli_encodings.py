"""Every unit keeps its encoding through quillmark-cli: a table of fixture units in each
encoding (tests/data/encodings) against show, check, set, entry and adopt. For each: the bytes
written, the body byte for byte, the text printed (always UTF-8), and the refusals.

Run with the program's path (and --wine WINE for quillmark-cli.exe)."""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

DATA = os.environ.get("QUILLMARK_TEST_DATA", "tests/data")
CLI = []

# fixture, its codec's name, the Python codec of its text, its company, and --encoding to give.
UNITS = [
    ("utf8.pas", "utf-8", "utf-8", "Müller GmbH", None),
    ("utf8_bom.pas", "utf-8-bom", "utf-8-sig", "Müller GmbH", None),
    ("ascii_block_cp1252_body.pas", "windows-1252", "cp1252", "Acme", None),
    ("cp1252_block.pas", "windows-1252", "cp1252", "Müller & Söhne GmbH", None),
    ("cp1250.pas", "windows-1250", "cp1250", "Škoda a.s.", "windows-1250"),
    ("cp1251.pas", "windows-1251", "cp1251", "ООО Ромашка", "windows-1251"),
    ("utf16le_bom.pas", "utf-16le", "utf-16", "Müller GmbH", None),
    ("utf16be_bom.pas", "utf-16be", "utf-16", "Müller GmbH", None),
]
# What each encoding can hold of the company set and the entry added, and what it cannot.
HELD = {"utf-8": "中文 Ünïcode", "utf-8-bom": "中文 Ünïcode", "utf-16le": "中文 Ünïcode",
        "utf-16be": "中文 Ünïcode", "windows-1252": "Müller & Söhne",
        "windows-1250": "Příliš žluťoučký", "windows-1251": "Привет"}
NOT_HELD = {"windows-1252": "中", "windows-1250": "Ж", "windows-1251": "ü"}


def fixture(name):
    with open(os.path.join(DATA, "encodings", name), "rb") as file:
        return file.read()


def body_of(data, codec):
    """The unit's bytes from its unit line on."""
    marker = "\r\nunit ".encode({"utf-16": "utf-16-le", "utf-8-sig": "utf-8"}.get(codec, codec))
    if data.startswith(b"\xfe\xff"):
        marker = "\r\nunit ".encode("utf-16-be")
    at = data.find(marker)
    assert at > 0
    return data[at:]


def text_of(data, codec):
    if data.startswith(b"\xfe\xff"):
        return data[2:].decode("utf-16-be")
    if data.startswith(b"\xff\xfe"):
        return data[2:].decode("utf-16-le")
    return data.decode(codec)


class Encodings(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quillmark-encodings-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def unit(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as file:
            file.write(data)

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as file:
            return file.read()

    def run_cli(self, *arguments):
        result = subprocess.run([*CLI, *arguments], cwd=self.dir, capture_output=True)
        # Every line printed is UTF-8: a strict decode fails the test otherwise.
        return (result.returncode, result.stdout.decode("utf-8").replace("\r\n", "\n"),
                result.stderr.decode("utf-8").replace("\r\n", "\n"))

    def encoding_options(self, given):
        return ["--encoding", given] if given else []

    def test_show_names_the_encoding_and_gives_the_text(self):
        for name, codec_name, _, company, given in UNITS:
            with self.subTest(unit=name):
                self.unit(name, fixture(name))
                code, out, _ = self.run_cli("show", "--json", *self.encoding_options(given), name)
                self.assertEqual(code, 0)
                shown = json.loads(out)[0]
                self.assertEqual((shown["encoding"], shown["company"]), (codec_name, company))

    def test_set_writes_the_company_in_the_units_encoding(self):
        for name, codec_name, codec, _, given in UNITS:
            with self.subTest(unit=name):
                before = fixture(name)
                self.unit(name, before)
                company = HELD[codec_name]
                code, _, err = self.run_cli("set", "--company", company,
                                            *self.encoding_options(given), name)
                self.assertEqual((code, err), (0, "1 unit: 1 changed\n"))
                after = self.read(name)
                self.assertEqual(after[:3] == before[:3], True)
                self.assertEqual(body_of(after, codec), body_of(before, codec))
                self.assertEqual(text_of(after, codec).splitlines()[4],
                                 "// Copyright (c) 2024 " + company)
                code, out, _ = self.run_cli("check", "--company", company,
                                            *self.encoding_options(given), name)
                self.assertEqual((code, out), (0, ""))

    def test_entry_is_written_in_the_units_encoding(self):
        for name, codec_name, codec, _, given in UNITS:
            with self.subTest(unit=name):
                before = fixture(name)
                self.unit(name, before)
                comment = HELD[codec_name]
                code, _, err = self.run_cli("entry", "--comment", comment, "--date", "2026-12-17",
                                            "--date-format", "yyyy-mm-dd",
                                            *self.encoding_options(given), name)
                self.assertEqual((code, err), (0, "1 unit: 1 changed\n"))
                after = self.read(name)
                self.assertEqual(body_of(after, codec), body_of(before, codec))
                lines = text_of(after, codec).splitlines()
                self.assertEqual(lines[6], "// 2026-12-17 " + comment)
                self.assertEqual(lines[7], text_of(before, codec).splitlines()[6])

    def test_a_character_the_code_page_lacks_is_refused_with_the_unit_untouched(self):
        for name, codec_name, _, _, given in UNITS:
            if codec_name not in NOT_HELD:
                continue
            character = NOT_HELD[codec_name]
            with self.subTest(unit=name):
                before = fixture(name)
                self.unit(name, before)
                code, _, err = self.run_cli("set", "--company", "x " + character,
                                            *self.encoding_options(given), name)
                self.assertEqual(code, 1)
                self.assertEqual(err, (
                    '%s:5: The character "%s" cannot be saved in this unit\'s encoding (%s) on '
                    'line 5: nothing was written\n1 unit: 1 refused\n')
                    % (name, character, codec_name))
                code, _, err = self.run_cli("entry", "--comment", character, "--date",
                                            "2026-12-17", *self.encoding_options(given), name)
                self.assertEqual(code, 1)
                self.assertIn(":7: The character \"%s\"" % character, err)
                self.assertEqual(self.read(name), before)

    def test_adopt_puts_its_block_in_the_units_encoding(self):
        for name, codec_name, codec, _, given in UNITS:
            with self.subTest(unit=name):
                whole = fixture(name)
                mark = b""
                for bom in (b"\xef\xbb\xbf", b"\xff\xfe", b"\xfe\xff"):
                    if whole.startswith(bom):
                        mark = bom
                body = body_of(whole, codec)
                # The unit as it was before it had a block: its body alone, after its mark.
                skip = 4 if mark in (b"\xff\xfe", b"\xfe\xff") else 2
                before = mark + body[skip:]
                self.unit(name, before)
                company = HELD[codec_name]
                code, _, err = self.run_cli("adopt", "--company", company, "--year", "2026",
                                            *self.encoding_options(given), name)
                self.assertEqual((code, err), (0, "1 unit: 1 adopted\n"))
                after = self.read(name)
                self.assertTrue(after.startswith(mark))
                self.assertTrue(after.endswith(before[len(mark):]))
                self.assertEqual(text_of(after, codec).splitlines()[4],
                                 "// Copyright (c) 2026 " + company)

    def test_check_names_a_unit_that_mixes_encodings(self):
        name = "mixed.pas"
        before = fixture("mixed_utf8_block_cp1252_body.pas")
        self.unit(name, before)
        code, out, _ = self.run_cli("check", "--output-format", "gcc", name)
        self.assertEqual(code, 1)
        self.assertEqual(out, "mixed.pas:1:1: warning: the unit mixes encodings: it is read as "
                              "windows-1252, yet holds UTF-8 sequences too; a save writes "
                              "windows-1252 (convert it to one encoding) [mixed-encoding]\n")
        # Its company reads in windows-1252, as a save would write it: no UTF-8 is added.
        code, out, _ = self.run_cli("show", "--json", name)
        self.assertEqual(json.loads(out)[0]["company"], "MÃ¼ller GmbH")
        code, _, _ = self.run_cli("entry", "--comment", "Größe", "--date", "2026-12-17",
                                  "--date-format", "yyyy-mm-dd", name)
        self.assertEqual(code, 0)
        self.assertIn("// 2026-12-17 Größe\r\n".encode("cp1252"), self.read(name))

    def test_text_output_of_an_8_bit_unit_is_utf8(self):
        self.unit("u.pas", fixture("cp1252_block.pas"))
        code, out, _ = self.run_cli("show", "u.pas")
        self.assertEqual(code, 0)
        self.assertIn("  company: Müller & Söhne GmbH\n  encoding: windows-1252\n", out)
        code, out, _ = self.run_cli("check", "--company", "Other", "u.pas")
        self.assertEqual(code, 1)
        self.assertEqual(out, 'u.pas:5: the company is "Müller & Söhne GmbH", not "Other" '
                              '(quillmark-cli set --company changes it)\n')
        code, out, _ = self.run_cli("set", "--dry-run", "--company", "Größe AG", "u.pas")
        self.assertEqual(code, 0)
        self.assertIn("-// Copyright (c) 2024 Müller & Söhne GmbH\n"
                      "+// Copyright (c) 2024 Größe AG\n", out)

    def test_unknown_code_page_is_a_usage_error(self):
        self.unit("u.pas", fixture("ascii.pas"))
        code, _, err = self.run_cli("show", "--encoding", "shift_jis", "u.pas")
        self.assertEqual(code, 2)
        self.assertTrue(err.startswith(
            'quillmark-cli: --encoding: The code page "shift_jis" is not known here: Quillmark '
            'writes the single-byte code pages over ASCII (windows-1250 to windows-1258, '), err)

    def test_team_setting_names_the_code_page(self):
        self.unit(".quillmark.ini", b"[quillmark]\nencoding = windows-1250\n")
        self.unit("ascii.pas", fixture("ascii.pas"))
        self.unit("cz.pas", fixture("cp1250.pas"))
        code, out, _ = self.run_cli("show", "--json", ".")
        # Windows names them with its own separator.
        shown = {unit["path"].replace("\\", "/"): unit for unit in json.loads(out)}
        self.assertEqual(shown["./cz.pas"]["company"], "Škoda a.s.")
        # An all-ASCII unit takes the team's code page too: what is typed goes in in it.
        self.assertEqual(shown["./ascii.pas"]["encoding"], "windows-1250")
        code, _, _ = self.run_cli("set", "--company", "Šťastný", "ascii.pas")
        self.assertEqual(code, 0)
        self.assertIn("Šťastný".encode("cp1250"), self.read("ascii.pas"))
        self.unit(".quillmark.ini", b"[quillmark]\nencoding = klingon\n")
        code, _, err = self.run_cli("show", ".")
        self.assertEqual(code, 2)
        self.assertIn('.quillmark.ini: encoding: The code page "klingon" is not known here', err)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine")
    parser.add_argument("cli")
    options, rest = parser.parse_known_args()
    CLI = ([options.wine] if options.wine else []) + [os.path.abspath(options.cli)]
    unittest.main(argv=[sys.argv[0], *rest], verbosity=1)
