"""TAVRINE_LOG=1: a failed File step is logged with the system's reason.

A write into a folder the user may not write to and one into a missing
folder answer the page alike; the log tells them apart. Without the
switch nothing is logged.
"""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from filecase import FileCase  # noqa: E402
from tavexec import WINDOWS, Console  # noqa: E402

NOBODY = 65534


class LogCase(FileCase):
    log = None

    def setUp(self):
        if WINDOWS and os.geteuid() == 0:
            self.skipTest("Wine run by the superuser writes read-only files, and its prefix "
                          "cannot be handed to another user")
        super().setUp()

    def start_console(self):
        user = None
        if not WINDOWS and os.geteuid() == 0:
            # The superuser may write anywhere: run as an ordinary user so a
            # folder without write permission refuses the write.
            user = NOBODY
            for folder, dirs, files in os.walk(self.home.root):
                for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
                    os.chown(name, NOBODY, NOBODY)
        extra = {"TAVRINE_LOG": self.log} if self.log is not None else {}
        if self.log is None:
            os.environ.pop("TAVRINE_LOG", None)
        return Console(self.home, extra_env=extra, stderr=subprocess.PIPE, user=user)

    def write_both(self):
        """Writes into a read-only folder and into a missing one; gives the
        two local paths and the console's standard error."""
        locked = self.p("locked")
        os.makedirs(locked)
        if WINDOWS:
            # Read-only on Windows is a file attribute, not a folder's.
            self.make("locked", "a.txt", content=b"kept")
            os.chmod(self.p("locked", "a.txt"), 0o444)
        else:
            os.chmod(locked, 0o555)
        self.fails(9, "write", self.u("locked", "a.txt"), "data", 0)
        self.fails(9, "write", self.u("missing", "a.txt"), "data", 0)
        self.console.close()
        return self.p("locked", "a.txt"), self.p("missing", "a.txt"), self.console.errors

    def logged(self, errors):
        return [line for line in errors.splitlines() if line.startswith("tavrine: ")]


class LogOn(LogCase):
    log = "1"

    def test_permission_and_missing_folder_read_apart(self):
        locked, missing, errors = self.write_both()
        lines = self.logged(errors)
        self.assertEqual(len(lines), 2, errors)
        denied, absent = lines
        self.assertTrue(denied.startswith("tavrine: File write "), denied)
        self.assertIn("open failed: ", denied)
        self.assertIn("open failed: ", absent)
        if WINDOWS:
            self.assertIn("(error 5)", denied)    # access denied
            self.assertIn("(error 3)", absent)    # path not found
        else:
            self.assertIn(locked, denied)
            self.assertIn(missing, absent)
            self.assertIn("Permission denied (errno 13)", denied)
            self.assertIn("No such file or directory (errno 2)", absent)
        self.assertNotEqual(denied.split("failed: ")[1], absent.split("failed: ")[1])


class LogOff(LogCase):
    def test_nothing_is_logged_without_the_switch(self):
        *_, errors = self.write_both()
        self.assertEqual(self.logged(errors), [])


class LogOtherValue(LogCase):
    log = "yes"

    def test_only_the_value_1_switches_it_on(self):
        *_, errors = self.write_both()
        self.assertEqual(self.logged(errors), [])


if __name__ == "__main__":
    unittest.main()
