#!/usr/bin/env python3
"""A scripted user drives Quillmark.exe under Wine on a virtual X display (Xvfb) with xdotool.

python3 test_win32_window.py <Quillmark.exe> [screenshot folder]

Skipped (exit 77) where Wine, Xvfb or xdotool is missing. The program runs from a copy in a
temporary folder, so that its settings file lands beside it there.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SKIP = 77
TITLE = "Pascal Quillmark"
BLOCK_LESS = b"unit Demo;\r\n\r\ninterface\r\n\r\nimplementation\r\n\r\nend.\r\n"
FOREIGN = b"{\r\n  Copyright (c) 1999 by somebody\r\n}\r\nunit Other;\r\n\r\nend.\r\n"
WAIT_SECONDS = 90
README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")


def missing_tools():
    return [tool for tool in ("wine", "Xvfb", "xdotool") if not shutil.which(tool)]


class VirtualDisplay:
    def __enter__(self):
        for number in range(91, 120):
            if not os.path.exists("/tmp/.X11-unix/X%d" % number) and \
                    not os.path.exists("/tmp/.X%d-lock" % number):
                break
        self.display = ":%d" % number
        self.process = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1024x768x24",
                                         "-nolisten", "tcp"], stderr=subprocess.DEVNULL)
        deadline = time.time() + 20
        while not os.path.exists("/tmp/.X11-unix/X%d" % number):
            if time.time() > deadline:
                raise RuntimeError("Xvfb did not start")
            time.sleep(0.1)
        return self

    def __exit__(self, *error):
        self.process.terminate()
        self.process.wait()


class Win32WindowTest(unittest.TestCase):
    exe = None
    shots = None

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="quillmark-win32-")
        shutil.copy(self.exe, os.path.join(self.folder, "Quillmark.exe"))
        self.display = VirtualDisplay().__enter__()
        self.env = dict(os.environ, DISPLAY=self.display.display, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.program = None

    def tearDown(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        self.display.__exit__()
        shutil.rmtree(self.folder, ignore_errors=True)

    # --- the user's hands and eyes ---

    def xdotool(self, *arguments, check=True):
        return subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True,
                              text=True, check=check)

    def window_named(self, name, timeout=WAIT_SECONDS):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.xdotool("search", "--onlyvisible", "--name", name, check=False)
            ids = found.stdout.split()
            if ids:
                return ids[-1]
            time.sleep(0.3)
        titles = self.xdotool("search", "--onlyvisible", "--name", ".", check=False)
        names = [self.xdotool("getwindowname", i, check=False).stdout.strip()
                 for i in titles.stdout.split()]
        self.fail("no window named %r; windows: %r" % (name, names))

    def gone(self, name, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if not self.xdotool("search", "--onlyvisible", "--name", name,
                                check=False).stdout.split():
                return True
            time.sleep(0.3)
        return False

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", window, check=False)
        time.sleep(0.3)

    def keys(self, *keys):
        for key in keys:
            self.xdotool("key", "--clearmodifiers", key)
            time.sleep(0.25)

    def type(self, text):
        self.xdotool("type", "--delay", "40", text)
        time.sleep(0.3)

    def screenshot(self, window, name):
        if not self.shots or not all(shutil.which(tool) for tool in ("xwd", "xwdtopnm",
                                                                     "pnmtopng")):
            return
        os.makedirs(self.shots, exist_ok=True)
        # A dialog just shown is painted a moment later.
        time.sleep(1)
        subprocess.run("xwd -id %s -silent | xwdtopnm 2>/dev/null | pnmtopng > '%s'"
                       % (window, os.path.join(self.shots, name + ".png")),
                       shell=True, env=self.env, check=False)

    def still_there(self, name, seconds=2):
        time.sleep(seconds)
        return bool(self.xdotool("search", "--onlyvisible", "--name", name,
                                 check=False).stdout.split())

    def windows_path(self, path):
        return "Z:" + path.replace("/", "\\")

    def start(self, unit):
        self.program = subprocess.Popen(
            ["wine", os.path.join(self.folder, "Quillmark.exe"), self.windows_path(unit)],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def unit(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as out:
            out.write(data)
        return path

    def read(self, path):
        with open(path, "rb") as unit:
            return unit.read()

    # --- the user's sessions ---

    def test_entries_saved_refusal_unsaved_question_and_about(self):
        demo = self.unit("Demo.pas", BLOCK_LESS)
        self.start(demo)
        form = self.window_named("^Demo.pas - %s$" % TITLE)
        self.focus(form)

        self.keys("alt+y")
        self.type("2026")
        self.keys("alt+c")
        self.type("Acme Ltd")
        # The first entry of a unit without a block, by the button's mnemonic.
        self.keys("alt+l")
        self.type("First entry")
        self.keys("alt+d")
        self.window_named("^Demo.pas\\* - %s$" % TITLE)
        # The second by Enter in the comment line.
        self.keys("alt+l")
        self.type("Second entry")
        self.keys("Return")
        self.keys("ctrl+s")
        self.window_named("^Demo.pas - %s$" % TITLE)
        self.screenshot(form, "saved")

        saved = self.read(demo)
        self.assertTrue(saved.startswith(b"//"), saved)
        self.assertIn(b"// Copyright (c) 2026 Acme Ltd\r\n", saved)
        self.assertTrue(saved.endswith(BLOCK_LESS), saved)
        second = saved.find(b" Second entry\r\n")
        first = saved.find(b" First entry\r\n")
        self.assertGreater(second, 0, saved)
        # The newest entry stands first.
        self.assertGreater(first, second, saved)
        # The company is kept beside the program, whose folder may be written.
        self.assertIn(b"Company=Acme Ltd",
                      self.read(os.path.join(self.folder, "Quillmark.INI")))

        # An unsaved change is asked about: Save, Discard or Cancel, Save the default. Escape
        # and Cancel keep the window and the change.
        self.keys("alt+y")
        self.type("2027")
        self.window_named("^Demo.pas\\* - %s$" % TITLE)
        self.keys("ctrl+q")
        question = self.window_named("^Quillmark$")
        self.focus(question)
        self.screenshot(question, "unsaved-question")
        self.keys("Escape")
        self.assertTrue(self.gone("^Quillmark$"))
        self.assertIsNone(self.program.poll())
        self.focus(form)
        self.keys("ctrl+q")
        question = self.window_named("^Quillmark$")
        self.focus(question)
        # From Save across Discard to Cancel.
        self.keys("Tab", "Tab", "space")
        self.assertTrue(self.gone("^Quillmark$"))
        self.assertIsNone(self.program.poll())
        self.window_named("^Demo.pas\\* - %s$" % TITLE)

        # About: Escape leaves it open, OK (Enter) closes it.
        self.focus(form)
        self.keys("alt+h", "a")
        about = self.window_named("^About$")
        self.screenshot(about, "about")
        self.focus(about)
        self.keys("Escape")
        self.assertTrue(self.still_there("^About$"))
        self.keys("Return")
        self.assertTrue(self.gone("^About$"))

        # The user's manual is not beside this copy of the program: F1 says so.
        self.focus(form)
        self.keys("F1")
        missing = self.window_named("^Quillmark$")
        self.screenshot(missing, "manual-missing")
        self.focus(missing)
        self.keys("Return")
        self.assertTrue(self.gone("^Quillmark$"))
        self.assertIsNone(self.program.poll())

        # Discard quits, and the file stays as it was saved.
        self.focus(form)
        self.keys("ctrl+q")
        question = self.window_named("^Quillmark$")
        self.focus(question)
        self.keys("Tab", "space")
        self.program.wait(timeout=WAIT_SECONDS)
        self.assertEqual(self.read(demo), saved)

    def test_unsaved_change_saved_on_quit(self):
        demo = self.unit("Demo.pas", BLOCK_LESS)
        self.start(demo)
        form = self.window_named("^Demo.pas - %s$" % TITLE)
        self.focus(form)
        self.keys("alt+y")
        self.type("2031")
        self.window_named("^Demo.pas\\* - %s$" % TITLE)
        self.keys("ctrl+q")
        question = self.window_named("^Quillmark$")
        self.focus(question)
        # Enter presses Save, the default.
        self.keys("Return")
        self.program.wait(timeout=WAIT_SECONDS)
        saved = self.read(demo)
        self.assertIn(b"// Copyright (c) 2031", saved)
        self.assertTrue(saved.endswith(BLOCK_LESS), saved)

    def test_user_manual_beside_the_program_opens_on_f1(self):
        # As the zip has it: README.md beside Quillmark.exe. A fresh Wine has no program for
        # Markdown, so Notepad shows it.
        shutil.copy(README, os.path.join(self.folder, "README.md"))
        demo = self.unit("Demo.pas", BLOCK_LESS)
        self.start(demo)
        form = self.window_named("^Demo.pas - %s$" % TITLE)
        self.focus(form)
        self.keys("F1")
        manual = self.window_named("^README.md - Notepad$")
        self.screenshot(manual, "manual")
        self.assertFalse(self.still_there("^Quillmark$", seconds=0))
        self.focus(manual)
        self.keys("alt+F4")
        self.assertTrue(self.gone("^README.md - Notepad$"))
        # Wine hands the focus back a moment after Notepad has gone.
        time.sleep(2)
        # The window goes on; nothing was changed, so it quits unasked.
        self.focus(form)
        self.keys("ctrl+q")
        self.program.wait(timeout=WAIT_SECONDS)
        self.assertEqual(self.read(demo), BLOCK_LESS)

    def test_refused_save_of_a_foreign_head_writes_nothing(self):
        other = self.unit("Other.pas", FOREIGN)
        self.start(other)
        form = self.window_named("^Other.pas - %s$" % TITLE)
        self.focus(form)
        self.keys("ctrl+s")
        # The refusal, with the offer of a block in front; No is the default answer.
        refusal = self.window_named("^Quillmark$")
        self.screenshot(refusal, "refusal")
        self.focus(refusal)
        self.keys("Return")
        self.assertTrue(self.gone("^Quillmark$"))
        self.assertEqual(self.read(other), FOREIGN)
        self.focus(form)
        self.keys("ctrl+q")
        self.program.wait(timeout=WAIT_SECONDS)


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    absent = missing_tools()
    if absent:
        print("skipped: %s not installed" % ", ".join(absent))
        return SKIP
    Win32WindowTest.exe = os.path.abspath(sys.argv[1])
    Win32WindowTest.shots = sys.argv[2] if len(sys.argv) > 2 else None
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(Win32WindowTest)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
