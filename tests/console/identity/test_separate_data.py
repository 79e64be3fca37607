"""Two applications with different identifiers in one home share nothing:
not the settings (and so not the machine identifier), not the databases,
not the file-system roots."""
import getpass
import json
import os
import re
import shutil
import unittest

from tavexec import Console, Home, WINDOWS, success, wine_reg

S_OK = "0x00000000"


def compact(value):
    return json.dumps(value, separators=(",", ":"))
APPS = ("tavrine", "tav-test-other")
# Where each application keeps its data, relative to the home's folders.
FOLDERS = {"tavrine": ("Halvo/Tavrine", "Tavrine"), "tav-test-other": ("tav-test-other",) * 2}


def roaming():
    user = os.environ.get("USER") or getpass.getuser()
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", user, "AppData", "Roaming")


class App:
    """One application's console in the shared home."""

    def __init__(self, home, app_id):
        self.console = Console(home, extra_env={"TAVRINE_TEST_APP_ID": app_id})
        self.count = 0

    def ok(self, service, action, args):
        self.count += 1
        cb = "%s%d" % (service, self.count)
        out = self.console.call(cb, service, action, compact(args))
        assert out["hr"] == S_OK and len(out["statements"]) == 1, out
        prefix = success(cb, "")[:-3]
        stmt = out["statements"][0]
        return stmt[len(prefix):-3] if stmt.startswith(prefix) else None

    def open_db(self):
        self.count += 1
        out = self.console.call("S%d" % self.count, "Storage", "openDatabase",
                                compact(["shared-name", "1.0", "x", 65536]))
        assert out["hr"] == S_OK and isinstance(out["result"], int), out
        return out["result"]


class SeparateDataTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.forget()

    def tearDown(self):
        self.forget()
        self.home.cleanup()

    def forget(self):
        if not WINDOWS:
            return
        wine_reg("delete", r"HKCU\Software\tav-test-other", "/f")
        shutil.rmtree(os.path.join(roaming(), "tav-test-other"), ignore_errors=True)
        for folder in ("db", "fs/persistent"):
            path = os.path.join(roaming(), "Tavrine", folder, "shared-name")
            if os.path.isfile(path):
                os.remove(path)

    def test_two_identifiers_keep_apart(self):
        seen = {}
        for app_id in APPS:
            app = App(self.home, app_id)
            uuid = re.match(r"^\{uuid:'([^']*)'", app.ok("Device", "getDeviceInfo", []))
            root = re.search(r"fullPath:'([^']*)'", app.ok("File", "requestFileSystem", [1, 0]))
            handle = app.open_db()
            # What the first application left is not there for the second.
            table = app.ok("Storage", "executeSql",
                           [handle, "SELECT name FROM sqlite_master WHERE name='mine'", [], "q"])
            file_there = app.console.call("F", "File", "getFileMetadata",
                                          compact([root.group(1) + "/shared-name"]))
            app.ok("Storage", "executeSql", [handle, "CREATE TABLE mine (x)", [], "q"])
            app.ok("File", "write", [root.group(1) + "/shared-name", app_id, 0])
            self.assertEqual(app.console.close(), 0)
            with self.subTest(app=app_id):
                self.assertEqual(table, "{id:'q',data:[]}")
                self.assertFalse(file_there["statements"][0].startswith(success("F", "")[:-3]),
                                 file_there)
            seen[app_id] = (uuid.group(1), root.group(1))
        self.assertNotEqual(seen[APPS[0]][0], seen[APPS[1]][0])
        self.assertNotEqual(seen[APPS[0]][1], seen[APPS[1]][1])
        if WINDOWS:
            base = roaming()
            self.assertTrue(os.path.isfile(os.path.join(base, "tav-test-other", "db",
                                                        "shared-name")))
            return
        for app_id, (settings, data) in FOLDERS.items():
            with self.subTest(app=app_id):
                self.assertTrue(os.path.isfile(os.path.join(self.home.config, settings,
                                                            "settings.ini")))
                self.assertTrue(os.path.isfile(os.path.join(self.home.data, data, "db",
                                                            "shared-name")))
                with open(os.path.join(self.home.data, data, "fs", "persistent",
                                       "shared-name")) as f:
                    self.assertEqual(f.read(), app_id)
                self.assertEqual(seen[app_id][1], "file://" + os.path.join(
                    self.home.data, data, "fs", "persistent"))


if __name__ == "__main__":
    unittest.main()
