"""An application's own package, made by scripts/package-app: unpacked
into a scratch root, its private host run on its files up to the point
where the page reports the native side ready, with the window and the
user's data named after the application.

    python3 tests/package/test_app_package.py <package.deb> <id> <title>
"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from support import host as hosttest  # noqa: E402

PACKAGE = APP_ID = TITLE = None


class AppPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="tavrine-app-pkg-")
        subprocess.run(["dpkg-deb", "-x", PACKAGE, cls.scratch.name], check=True)
        cls.usr = os.path.join(cls.scratch.name, "usr")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def read(self, path):
        with open(os.path.join(self.usr, path)) as f:
            return f.read()

    def test_layout(self):
        for path in ("bin/%(id)s", "lib/%(id)s/tavrine",
                     "lib/%(id)s/tavrine-webext/libtavrine-webext.so",
                     "lib/%(id)s/tavrine-modules/libtavrine-gtk.so",
                     "lib/%(id)s/tavrine-modules/libtavrine-http.so",
                     "lib/%(id)s/tavrine-modules/libtavrine-capture.so",
                     "share/%(id)s/www/index.html",
                     "share/%(id)s/www/jadro/js/native-app.js.encoded",
                     "share/%(id)s/www/tavrine.js",
                     "share/applications/%(id)s.desktop",
                     "share/icons/hicolor/256x256/apps/%(id)s.png",
                     "share/man/man1/%(id)s.1.gz", "share/doc/%(id)s/copyright"):
            with self.subTest(path=path):
                self.assertTrue(os.path.isfile(os.path.join(self.usr, path % {"id": APP_ID})))
        # The host and its tools are not shipped as commands of their own.
        self.assertEqual(os.listdir(os.path.join(self.usr, "bin")), [APP_ID])
        self.assertIn("exec /usr/lib/%s/tavrine \"$@\" /usr/share/%s\n" % (APP_ID, APP_ID),
                      self.read("bin/" + APP_ID))
        entry = self.read("share/applications/%s.desktop" % APP_ID)
        for line in ("Name=" + TITLE, "Exec=" + APP_ID, "Icon=" + APP_ID,
                     "StartupWMClass=" + APP_ID):
            self.assertIn(line + "\n", entry)

    def test_runs_with_its_own_title_class_and_data(self):
        binary = os.path.join(self.usr, "lib", APP_ID, "tavrine")
        folder = os.path.join(self.usr, "share", APP_ID)
        home = hosttest.Home()
        self.addCleanup(home.cleanup)
        with hosttest.Display() as display, \
                hosttest.Host(home.root, display, home=home, args=[folder], binary=binary) as host:
            host.wait_for("document.getElementById('status').textContent === "
                          "'native side ready'", timeout=30)
            host.wait_for("document.querySelector('#panel-device .panel-log')"
                          ".textContent.length > 0")
            self.assertNotIn("application script not started", host.output())
            window = host.window_id()
            props = subprocess.run(["xprop", "-display", display.name, "-id", str(window),
                                    "WM_CLASS", "_NET_WM_NAME"],
                                   capture_output=True, text=True, check=True).stdout
            self.assertIn('WM_CLASS(STRING) = "%s"' % APP_ID, props)
            self.assertIn('"%s"' % TITLE, props.split("_NET_WM_NAME", 1)[1])
        self.assertTrue(os.path.isfile(os.path.join(home.config, APP_ID, "settings.ini")))
        self.assertTrue(os.path.isdir(os.path.join(home.data, APP_ID, "webkit")))
        self.assertFalse(os.path.exists(os.path.join(home.data, "Tavrine")))


if __name__ == "__main__":
    PACKAGE = os.path.abspath(sys.argv.pop(1))
    APP_ID = sys.argv.pop(1)
    TITLE = sys.argv.pop(1)
    unittest.main()
