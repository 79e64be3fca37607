"""scripts/package-app as an application's developer uses it: wrong
arguments stop at once with one line and exit code 2; an application
folder with a manifest packages without further options, with its icon at
the theme's sizes, its exclude patterns honoured, its own --version and
--help, and its window as the manifest says.

    python3 tests/package/test_package_app.py [unittest arguments]

The package's build folder (build-pkg-kit, or $TAVRINE_KIT_BUILD) is kept
between runs, so that only what changed is rebuilt.
"""
import glob
import json
import os
import re
import struct
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from support import host as hosttest  # noqa: E402

PACKAGE_APP = os.path.join(ROOT, "scripts", "package-app")
BUILD = os.path.abspath(os.environ.get("TAVRINE_KIT_BUILD") or os.path.join(ROOT, "build-pkg-kit"))
APP_ID = "tav-kit-check"
MANIFEST = {
    "id": APP_ID,
    "title": "Kit Check",
    "version": "2.3",
    "description": "A check of the application kit",
    "icon": "art/icon.png",
    "window": {"width": 640, "height": 480, "minWidth": 320, "minHeight": 240},
    "copyright": "2027 Jane Doe",
    "maintainer": "Jane Doe <jane@example.org>",
    "homepage": "https://example.org/kit",
    "exclude": ["*.scss", "Rakefile", "docs/"],
}
INDEX = """<!doctype html>
<html><head><meta charset="utf-8"><title>kit</title></head>
<body><p id="status">ready</p></body></html>
"""


def png(width, height):
    """A plain RGBA PNG of one colour."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    rows = b"".join(b"\0" + b"\x20\x80\xc0\xff" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def write(root, rel, data):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb" if isinstance(data, bytes) else "w") as f:
        f.write(data)
    return path


def make_app(root, manifest=MANIFEST):
    write(root, "tavrine.json", json.dumps(manifest, indent=2))
    write(root, "www/index.html", INDEX)
    write(root, "art/icon.png", png(152, 152))
    for rel in ("www/.jshintrc", "www/Rakefile", "www/style.scss", "www/package.json",
                "www/node_modules/x/index.js", "www/docs/notes.txt", "www/style.css",
                "www/lib/docs.js"):
        write(root, rel, "x\n")


def package_app(*args, cwd=ROOT):
    return subprocess.run([PACKAGE_APP] + list(args), cwd=cwd, capture_output=True, text=True,
                          timeout=1800)


class ArgumentsTest(unittest.TestCase):
    """Every wrong argument ends before anything is configured or built."""

    def test_wrong_arguments_stop_with_one_line_and_code_2(self):
        with tempfile.TemporaryDirectory() as scratch:
            app = os.path.join(scratch, "app")
            make_app(app)
            bad = os.path.join(scratch, "bad")
            make_app(bad)
            write(bad, "tavrine.json", '{\n  "title": "A",\n  "window": {"width": "wide"}\n}')
            bare = os.path.join(scratch, "bare")
            write(bare, "www/index.html", INDEX)
            build = os.path.join(scratch, "build")
            cases = [
                (["--id", "x-y", "--title", "T", "--www", "/nonexistent", "--icon",
                  os.path.join(app, "art/icon.png"), "--maintainer", "A <a@b.c>"],
                 "package-app: www folder /nonexistent does not exist"),
                ([app, "--icon", "/nonexistent.png"], "package-app: icon /nonexistent.png does not exist"),
                ([app, "--bogus"], "package-app: unknown option --bogus (try --help)"),
                ([app, "--id"], "package-app: --id needs a value"),
                ([app, app], "package-app: more than one application folder"),
                ([bad], "package-app: %s:3: \"window.width\" must be a whole number of pixels "
                        "from 1 to 16384 (it is \"wide\")" % os.path.join(bad, "tavrine.json")),
                ([bare, "--id", "x-y", "--title", "T", "--icon", os.path.join(app, "art/icon.png")],
                 "package-app: --maintainer needed"),
                ([app, "--maintainer", "Jane"], "package-app: --maintainer \"Jane\" must be"),
                ([app, "--id", "Bad Id"], "package-app: --id Bad Id must be"),
                ([app, "--key", "short"], "package-app: --key must be 64 letters and digits"),
                ([app, "--version", "v2"], "package-app: --version v2 is not a package version"),
                (["/nonexistent-app"], "package-app: application folder /nonexistent-app does not"),
            ]
            for args, message in cases:
                with self.subTest(args=args):
                    out = package_app(*(args + ["--build", build]))
                    self.assertEqual(out.returncode, 2, out.stderr)
                    self.assertTrue(out.stderr.startswith(message), out.stderr)
                    self.assertEqual(out.stderr.count("\n"), 1, out.stderr)
                    self.assertNotRegex(out.stderr, r"line \d+:")
                    self.assertFalse(os.path.exists(build))


class PrefixTest(unittest.TestCase):
    def test_a_debian_package_needs_the_usr_prefix(self):
        with tempfile.TemporaryDirectory(prefix="tavrine-prefix-") as build:
            subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_INSTALL_PREFIX=/opt/tav",
                            "-DTAVRINE_BENCH=OFF"], check=True, capture_output=True)
            out = subprocess.run(["cpack", "-G", "DEB"], cwd=build, capture_output=True,
                                 text=True, timeout=600)
            self.assertNotEqual(out.returncode, 0)
            self.assertIn("configured for /opt/tav: configure it again with "
                          "-DCMAKE_INSTALL_PREFIX=/usr", " ".join((out.stdout + out.stderr).split()))
            self.assertEqual([f for f in os.listdir(build) if f.endswith(".deb")], [])


class PackageTest(unittest.TestCase):
    """A scratch application packaged from its folder alone."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="tavrine-kit-")
        cls.app = os.path.join(cls.scratch.name, "app")
        make_app(cls.app)
        cls.key_file = os.path.join(cls.scratch.name, "kit.key")
        cls.run_out = package_app(cls.app, "--key-file", cls.key_file, "--build", BUILD,
                                  "--", "-DTAVRINE_WERROR=ON")
        if cls.run_out.returncode != 0:
            raise AssertionError("package-app failed:\n" + cls.run_out.stderr)
        cls.deb = cls.run_out.stdout.strip().splitlines()[-1]
        cls.root = os.path.join(cls.scratch.name, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)
        cls.usr = os.path.join(cls.root, "usr")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True,
                              text=True, check=True).stdout.strip()

    def test_a_missing_key_file_is_made(self):
        with open(self.key_file) as f:
            self.assertRegex(f.read().strip(), r"^[A-Za-z0-9]{64}$")
        self.assertEqual(os.stat(self.key_file).st_mode & 0o077, 0)
        self.assertIn("made a new key in " + self.key_file, self.run_out.stderr)

    def test_control_fields_come_from_the_manifest(self):
        self.assertEqual(os.path.basename(self.deb), "%s_2.3_amd64.deb" % APP_ID)
        self.assertEqual(self.field("Maintainer"), "Jane Doe <jane@example.org>")
        self.assertEqual(self.field("Homepage"), "https://example.org/kit")
        self.assertEqual(self.field("Description").splitlines()[0],
                         "A check of the application kit")
        recommends = self.field("Recommends")
        for plugin in ("gstreamer1.0-plugins-good", "gstreamer1.0-plugins-bad",
                       "gstreamer1.0-plugins-ugly", "gstreamer1.0-libav"):
            self.assertIn(plugin, recommends)
        with open(os.path.join(self.usr, "share/doc", APP_ID, "copyright")) as f:
            text = f.read()
        self.assertIn("Copyright: 2027 Jane Doe\n", text)
        self.assertIn("License: MIT", text)  # the host's own

    def test_icons_at_the_theme_sizes(self):
        icons = os.path.join(self.usr, "share/icons/hicolor")
        self.assertEqual(sorted(os.listdir(icons)),
                         sorted("%dx%d" % (s, s) for s in (16, 24, 32, 48, 64, 128, 256)))
        for size in (16, 24, 32, 48, 64, 128, 256):
            with self.subTest(size=size), \
                    open(os.path.join(icons, "%dx%d/apps/%s.png" % (size, size, APP_ID)),
                         "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(struct.unpack(">II", head[16:24]), (size, size))

    def test_excluded_files_are_not_shipped(self):
        www = os.path.join(self.usr, "share", APP_ID, "www")
        shipped = sorted(os.path.relpath(os.path.join(d, f), www)
                         for d, _, files in os.walk(www) for f in files)
        self.assertEqual(shipped, ["index.html", "lib/docs.js", "style.css"])

    def test_the_launcher_answers_for_the_application(self):
        launcher = os.path.join(self.usr, "bin", APP_ID)
        out = subprocess.run(["sh", launcher, "--version"], capture_output=True, text=True)
        self.assertEqual((out.returncode, out.stdout), (0, "%s 2.3\n" % APP_ID))
        out = subprocess.run(["sh", launcher, "--help"], capture_output=True, text=True)
        self.assertEqual(out.returncode, 0)
        self.assertTrue(out.stdout.startswith("Usage: %s [OPTION...]\n" % APP_ID), out.stdout)
        self.assertNotIn("APP_FOLDER", out.stdout)
        self.assertNotIn("--dev", out.stdout)

    def test_the_same_install_as_an_rpm(self):
        for old in glob.glob(os.path.join(BUILD, "*.rpm")):
            os.remove(old)
        out = subprocess.run(["cpack", "-G", "RPM"], cwd=BUILD, capture_output=True, text=True,
                             timeout=600)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        rpm = glob.glob(os.path.join(BUILD, "*.rpm"))
        self.assertEqual([os.path.basename(r) for r in rpm], ["%s-2.3-1.x86_64.rpm" % APP_ID])
        files = subprocess.run(["rpm", "-qpl", rpm[0]], capture_output=True, text=True,
                               check=True).stdout.split()
        with_files = [f for f in files if not os.path.isdir(os.path.join(self.root, f[1:]))]
        shipped = sorted(os.path.join("/", os.path.relpath(os.path.join(d, f), self.root))
                         for d, _, names in os.walk(self.root) for f in names)
        # The RPM holds what the Debian package holds, and claims no folder
        # of the system's.
        self.assertEqual(sorted(with_files), shipped)
        for folder in ("/usr", "/usr/bin", "/usr/lib", "/usr/share", "/usr/share/icons",
                       "/usr/share/icons/hicolor/48x48/apps", "/usr/share/applications"):
            self.assertNotIn(folder, files)
        requires = subprocess.run(["rpm", "-qpR", rpm[0]], capture_output=True, text=True,
                                  check=True).stdout.split("\n")
        for library in ("libwebkit2gtk-4.1.so.0()(64bit)", "libgtk-3.so.0()(64bit)",
                        "libsqlite3.so.0()(64bit)", "libcurl.so.4()(64bit)", "/bin/sh"):
            self.assertIn(library, requires)

    def test_the_window_is_the_manifests(self):
        binary = os.path.join(self.usr, "lib", APP_ID, "tavrine")
        folder = os.path.join(self.usr, "share", APP_ID)
        home = hosttest.Home()
        self.addCleanup(home.cleanup)
        with hosttest.Display() as display, \
                hosttest.Host(home.root, display, home=home, args=[folder],
                              binary=binary) as host:
            host.wait_for("document.getElementById('status').textContent === 'ready'")
            window = host.window_id()
            hosttest.wait_until(lambda: host.client_geometry()[2:] == (640, 480),
                                what="a client area of 640x480")
            props = subprocess.run(["xprop", "-display", display.name, "-id", str(window),
                                    "_NET_WM_NAME", "WM_NORMAL_HINTS"],
                                   capture_output=True, text=True, check=True).stdout
            self.assertIn('"Kit Check"', props)
            self.assertIn("minimum size: 320 by 240", props)
            # A packaged host has no development mode.
            out = subprocess.run([binary, "--dev"], capture_output=True, text=True,
                                 env=home.env(), timeout=30)
            self.assertEqual(out.returncode, 2)
            self.assertIn("unknown option '--dev'", out.stderr)


def scaffold_host():
    """A host build that has `tavrine new` (not an application's own)."""
    for path in (os.environ.get("TAVRINE_HOST"), os.path.join(ROOT, "build-pkg/shell/tavrine"),
                 os.path.join(ROOT, "build/shell/tavrine")):
        if path and os.access(path, os.X_OK):
            return path
    return None


@unittest.skipUnless(scaffold_host(), "no host build with `tavrine new`")
class ScaffoldPackageTest(unittest.TestCase):
    """`tavrine new` then `package-app DIR`, with no option at all."""

    def test_a_new_application_packages_as_it_is(self):
        scratch = tempfile.TemporaryDirectory(prefix="tavrine-kit-new-")
        self.addCleanup(scratch.cleanup)
        folder = os.path.join(scratch.name, "kitstart")
        env = dict(os.environ, DEBFULLNAME="Jane Doe", DEBEMAIL="jane@example.org")
        subprocess.run([scaffold_host(), "new", folder, "--title", "Kitstart"], env=env,
                       check=True, capture_output=True)
        build = os.path.join(os.path.dirname(BUILD), os.path.basename(BUILD) + "-new")
        out = package_app(folder, "--build", build)
        self.assertEqual(out.returncode, 0, out.stderr)
        deb = out.stdout.strip().splitlines()[-1]
        self.assertEqual(os.path.basename(deb), "kitstart_0.1_amd64.deb")
        lint = subprocess.run(["lintian", "--fail-on", "error,warning", deb],
                              capture_output=True, text=True)
        self.assertEqual(lint.returncode, 0, lint.stdout + lint.stderr)
        listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True,
                                 check=True).stdout
        # A one-word title is the package's name: the description made for
        # it must not begin with it.
        for path in ("./usr/share/kitstart/www/index.html", "./usr/share/kitstart/tavrine.json",
                     "./usr/share/icons/hicolor/48x48/apps/kitstart.png", "./usr/bin/kitstart"):
            self.assertIn(path + "\n", listing)


if __name__ == "__main__":
    unittest.main()
