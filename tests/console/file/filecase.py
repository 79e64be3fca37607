"""Shared fixture for the File service's console tests.

Each test gets a private home and a console; the roots are taken from what
"requestFileSystem" answers, and the tests reach the same folders on the
host side (under Wine through the prefix's drive_c) to lay out fixtures
and check results.
"""
import json
import os
import re
import shutil
import unittest

from tavexec import Console, Home, WINDOWS, error, success
from support.unquote import ENTRY, js_quote, js_unquote, parse_entry, quoted  # noqa: F401

S_OK = "0x00000000"
E_FAIL = "0x80004005"
DISP_E_MEMBERNOTFOUND = "0x80020003"

ERROR_CODES = {
    1: "NOT_FOUND_ERR", 2: "SECURITY_ERR", 3: "ABORT_ERR", 4: "NOT_READABLE_ERR",
    5: "ENCODING_ERR", 6: "NO_MODIFICATION_ALLOWED_ERR", 7: "INVALID_STATE_ERR",
    8: "SYNTAX_ERR", 9: "INVALID_MODIFICATION_ERR", 10: "QUOTA_EXCEEDED_ERR",
    11: "TYPE_MISMATCH_ERR", 12: "PATH_EXISTS_ERR",
}


class FileCase(unittest.TestCase):
    """A console with both file systems requested."""

    def setUp(self):
        self.home = Home()
        self.console = self.start_console()
        self.counter = 0
        self.persistent = self.root_url(1)
        self.temporary = self.root_url(0)
        self.addCleanup(self.finish)
        if WINDOWS:
            # The prefix is shared by every run: start from an empty root.
            for name in os.listdir(self.local(self.persistent)):
                path = os.path.join(self.local(self.persistent), name)
                if os.path.isdir(path) and not os.path.islink(path):
                    shutil.rmtree(path)
                else:
                    os.remove(path)

    def start_console(self):
        return Console(self.home)

    def finish(self):
        if self.console.proc.poll() is None:
            self.console.close()
        if WINDOWS:
            # The prefix outlives the test: leave no persistent files behind.
            shutil.rmtree(self.local(self.persistent), ignore_errors=True)
        self.home.cleanup()

    # ---- calls

    def call(self, action, *args, raw=None):
        self.counter += 1
        cb = "File%d" % self.counter
        out = self.console.call(cb, "File", action, raw if raw is not None else json.dumps(list(args), separators=(",", ":"), ensure_ascii=False))
        return cb, out

    def ok(self, action, *args):
        """The success message of an action that must succeed."""
        cb, out = self.call(action, *args)
        self.assertEqual(out["hr"], S_OK, out)
        self.assertEqual(len(out["statements"]), 1, out)
        stmt = out["statements"][0]
        prefix = success(cb, "")[:-3]
        self.assertTrue(stmt.startswith(prefix) and stmt.endswith("});"), stmt[:200])
        return stmt[len(prefix):-3]

    def fails(self, code, action, *args):
        """Asserts the action reports FileError `code`."""
        cb, out = self.call(action, *args)
        self.assertEqual(out["hr"], S_OK, out)
        self.assertEqual(out["statements"], [error(cb, "FileError." + ERROR_CODES[code])],
                         "%s %r" % (action, args))

    def no_callback(self, hr, action, *args, raw=None):
        cb, out = self.call(action, *args, raw=raw)
        self.assertEqual(out["hr"], hr, out)
        self.assertEqual(out["statements"], [], out)

    def entry(self, action, *args):
        return parse_entry(self.ok(action, *args))

    def root_url(self, kind):
        msg = self.ok("requestFileSystem", kind, 0)
        m = re.match(r"^\{name:'(persistent|temporary)',root:(.*)\}$", msg)
        self.assertTrue(m, msg)
        self.assertEqual(m.group(1), "persistent" if kind else "temporary")
        root = parse_entry(m.group(2))
        self.assertEqual((root["isDirectory"], root["isFile"], root["name"]), (True, False, "/"))
        return root["fullPath"]

    # ---- the host side of the roots

    def local(self, url):
        """The host path of a file URL handed out by the service."""
        self.assertTrue(url.startswith("file:///"), url)
        if WINDOWS:
            drive = url[8].lower()
            rest = url[11:]
            prefix = os.environ["WINEPREFIX"]
            return os.path.join(prefix, "drive_%s" % drive, *rest.split("/")) if rest else \
                os.path.join(prefix, "drive_%s" % drive)
        return url[len("file://"):]

    def p(self, *names):
        """Host path of names under the persistent root."""
        return os.path.join(self.local(self.persistent), *names)

    def u(self, *names, root=None):
        """File URL of names under a root (persistent by default)."""
        return "/".join([root or self.persistent] + list(names))

    def make(self, *names, content=b""):
        path = self.p(*names)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
        return path

    def read(self, *names):
        with open(self.p(*names), "rb") as f:
            return f.read()
