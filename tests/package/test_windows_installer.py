"""The Windows installer (tavrine-<version>-setup.exe, from cpack -G NSIS
in the mingw build folder) under Wine: a silent per-user install puts the
programs, the Start menu entry and the uninstall entry in place, an
installed program runs, and the silent uninstall takes away everything
the install made.

    python3 tests/package/test_windows_installer.py SETUP.exe WINEPREFIX [ID TITLE PUBLISHER]

With ID, TITLE and PUBLISHER (its maintainer's name) the installer is an
application's own (scripts/package-app --windows): the host with the application's www folder and manifest. The
prefix must be booted (scripts/wine-prefix) and is the test's own.
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support.process import wait_until  # noqa: E402

SETUP = PREFIX = None
APP_ID, TITLE, PUBLISHER = "tavrine", "Tavrine", "The Tavrine developers"
# The host's installer: the programs, the notices and the page library.
PROGRAMS = ["COPYRIGHT.txt", "Uninstall.exe", "js", "tavrine-exec.exe", "tavrine-scramble.exe",
            "tavrine.exe"]
APP_FILES = ["COPYRIGHT.txt", "Uninstall.exe", "tavrine.exe", "tavrine.json", "www"]


def uninstall_key():
    return "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + APP_ID


def wine_env():
    env = dict(os.environ, WINEPREFIX=PREFIX, WINEARCH="win64", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def wine(*args, timeout=120, given=None):
    return subprocess.run(["wine"] + list(args), env=wine_env(), input=given,
                          stdin=None if given is not None else subprocess.DEVNULL,
                          capture_output=True, timeout=timeout)


class InstallerTest(unittest.TestCase):
    def setUp(self):
        users = glob.glob(os.path.join(PREFIX, "drive_c", "users", "*", "AppData"))
        users = [u for u in users if os.sep + "Public" + os.sep not in u]
        self.assertTrue(users, "no user folder in the prefix")
        self.appdata = users[0]
        self.folder = os.path.join(self.appdata, "Local", "Programs", TITLE)
        self.shortcut = os.path.join(self.appdata, "Roaming", "Microsoft", "Windows",
                                     "Start Menu", "Programs", TITLE + ".lnk")
        # The prefix is kept between runs: a run that failed part way left
        # its install behind, and this one starts from none.
        shutil.rmtree(self.folder, ignore_errors=True)
        if os.path.exists(self.shortcut):
            os.remove(self.shortcut)

    def registry(self):
        out = wine("reg", "query", uninstall_key())
        if out.returncode != 0:
            return None
        values = {}
        for line in out.stdout.decode("utf-8", "replace").splitlines():
            parts = line.split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2].strip() if len(parts) == 3 else ""
        return values

    def test_the_installer_is_a_64_bit_program(self):
        # This machine's Wine runs 64-bit programs only; so do many systems.
        with open(SETUP, "rb") as f:
            image = f.read(4096)
        pe = int.from_bytes(image[0x3c:0x40], "little")
        self.assertEqual(image[pe:pe + 4], b"PE\0\0")
        self.assertEqual(int.from_bytes(image[pe + 4:pe + 6], "little"), 0x8664)

    def test_install_run_and_uninstall(self):
        self.assertEqual(wine(SETUP, "/S").returncode, 0)
        # The installer ends when its files are in place.
        self.assertEqual(sorted(os.listdir(self.folder)), APP_FILES if APP_ID != "tavrine"
                         else PROGRAMS)
        if APP_ID == "tavrine":
            self.assertIn("tavrine.js", os.listdir(os.path.join(self.folder, "js")))
        self.assertTrue(os.path.isfile(self.shortcut))
        values = self.registry()
        self.assertIsNotNone(values)
        self.assertEqual(values["DisplayName"], TITLE)
        self.assertEqual(values["Publisher"], PUBLISHER)
        self.assertRegex(values["DisplayVersion"], r"^\d[0-9A-Za-z.+~]*$")
        self.assertTrue(values["UninstallString"].endswith(TITLE + '\\Uninstall.exe"'),
                        values["UninstallString"])
        self.assertTrue(values["InstallLocation"].endswith("\\Programs\\" + TITLE))

        if APP_ID == "tavrine":
            # An installed program runs: the service console answers a call.
            out = wine(os.path.join(self.folder, "tavrine-exec.exe"),
                       given=b'["Device1","Device","getDeviceInfo","[]"]\n')
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertIn(b"platform", out.stdout)
        else:
            # The application's files beside the host, where it looks.
            self.assertTrue(os.path.isfile(os.path.join(self.folder, "www", "index.html")))
            with open(os.path.join(self.folder, "tavrine.json"), encoding="utf-8") as f:
                manifest = json.load(f)
            self.assertEqual((manifest["id"], manifest["title"]), (APP_ID, TITLE))

        # The uninstaller copies itself away and runs from there.
        self.assertEqual(wine(os.path.join(self.folder, "Uninstall.exe"), "/S").returncode, 0)
        wait_until(lambda: not os.path.exists(self.folder), timeout=60, interval=0.2,
                   what="the install folder to go")
        self.assertFalse(os.path.exists(self.shortcut))
        self.assertIsNone(self.registry())


if __name__ == "__main__":
    SETUP = os.path.abspath(sys.argv.pop(1))
    PREFIX = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 3 and not sys.argv[1].startswith("-"):
        APP_ID, TITLE, PUBLISHER = sys.argv.pop(1), sys.argv.pop(1), sys.argv.pop(1)
    unittest.main()
