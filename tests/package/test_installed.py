"""The Debian package as a user gets it: unpacked into a scratch root, the
installed host run from another folder on the installed demo application
until the page reports the native side ready; the installed console and
the manual page answer too.

    python3 tests/package/test_installed.py <package.deb>
"""
import functools
import http.server
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support import host as hosttest  # noqa: E402

PACKAGE = None


class InstalledPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="tavrine-pkg-")
        cls.root = cls.scratch.name
        subprocess.run(["dpkg-deb", "-x", PACKAGE, cls.root], check=True)
        cls.usr = os.path.join(cls.root, "usr")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_layout(self):
        for path in ("bin/tavrine", "bin/tavrine-exec", "bin/tavrine-scramble",
                     "lib/tavrine/webext/libtavrine-webext.so",
                     "lib/tavrine/modules/libtavrine-gtk.so",
                     "lib/tavrine/modules/libtavrine-http.so",
                     "lib/tavrine/modules/libtavrine-capture.so",
                     "share/applications/tavrine.desktop",
                     "share/icons/hicolor/48x48/apps/tavrine.png",
                     "share/icons/hicolor/256x256/apps/tavrine.png",
                     "share/man/man1/tavrine.1.gz", "share/doc/tavrine/copyright",
                     "share/tavrine/demo/www/index.html",
                     "share/tavrine/demo/www/jadro/js/native-app.js.encoded",
                     "share/tavrine/demo/www/tavrine.js",
                     "share/tavrine/js/tavrine.js", "share/tavrine/js/tavrine.mjs",
                     "share/tavrine/js/tavrine.d.ts", "share/tavrine/js/tavrine.d.mts"):
            with self.subTest(path=path):
                self.assertTrue(os.path.isfile(os.path.join(self.usr, path)))
        with open(os.path.join(self.usr, "share/applications/tavrine.desktop")) as f:
            entry = f.read()
        self.assertIn("StartupWMClass=tavrine\n", entry)
        self.assertIn("Exec=tavrine /usr/share/tavrine/demo\n", entry)

    def test_installed_host_runs_the_demo_from_another_folder(self):
        binary = os.path.join(self.usr, "bin", "tavrine")
        demo = os.path.join(self.usr, "share", "tavrine", "demo")
        with hosttest.Display() as display, tempfile.TemporaryDirectory() as elsewhere, \
                hosttest.Host(elsewhere, display, args=[demo], binary=binary) as host:
            host.wait_for("document.getElementById('status').textContent === "
                          "'native side ready'", timeout=30)
            host.wait_for("document.querySelector('#panel-device .panel-log')"
                          ".textContent.length > 0")
            output = host.output()
            self.assertNotIn("web process extension", output)
            self.assertNotIn("application script not started", output)

    def test_installed_console_and_version(self):
        exec_path = os.path.join(self.usr, "bin", "tavrine-exec")
        home = hosttest.Home()
        try:
            out = subprocess.run([exec_path], input='["D1","Device","getDeviceInfo","[]"]\n',
                                 env=home.env(), capture_output=True, text=True, timeout=30)
        finally:
            home.cleanup()
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertIn("callbackSuccess('D1'", out.stdout)
        version = subprocess.run([os.path.join(self.usr, "bin", "tavrine"), "--version"],
                                 capture_output=True, text=True, timeout=30)
        self.assertRegex(version.stdout, r"^tavrine \d+\.\d+\.\d+\n$")

    def test_installed_console_loads_its_backend_modules(self):
        # A download from a local server and a file's media type: the HTTP
        # and the media type modules, found in the package's own folder.
        with tempfile.TemporaryDirectory() as served:
            with open(os.path.join(served, "notes.txt"), "wb") as f:
                f.write(b"hello")
            handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=served)
            handler.log_message = lambda *args: None
            server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
            threading.Thread(target=server.serve_forever, daemon=True).start()
            self.addCleanup(server.server_close)
            self.addCleanup(server.shutdown)
            home = hosttest.Home()
            self.addCleanup(home.cleanup)
            env = home.env({"TAVRINE_LOG": "1"})
            for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                         "ALL_PROXY"):
                env.pop(name, None)
            proc = subprocess.Popen([os.path.join(self.usr, "bin", "tavrine-exec")],
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, env=env, text=True)

            def call(cb, service, action, args):
                text = json.dumps(args, separators=(",", ":"))
                proc.stdin.write(json.dumps([cb, service, action, text]) + "\n")
                proc.stdin.flush()
                statements = json.loads(proc.stdout.readline())["statements"]
                self.assertEqual(len(statements), 1, statements)
                return statements[0]

            root = re.search(r"fullPath:'([^'\\]*)'",
                             call("R", "File", "requestFileSystem", [1, 0])).group(1)
            url = "http://127.0.0.1:%d/notes.txt" % server.server_address[1]
            self.assertIn("callbackSuccess('D'",
                          call("D", "FileTransfer", "download", [url, root + "/notes.txt"]))
            self.assertIn("type:'text/plain'",
                          call("M", "File", "getFileMetadata", [root + "/notes.txt"]))
            _, errors = proc.communicate(timeout=30)
            self.assertEqual(proc.returncode, 0, errors)
            self.assertNotIn("tavrine: module", errors)


if __name__ == "__main__":
    PACKAGE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
