"""The scrambling key build setting: checked at configure time, a random
key kept per build folder when none is given, and the key reaching the
code only through the header generated into the build folder."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ["TAVRINE_SOURCE_DIR"]
SCRIPT = os.path.join(SOURCE, "cmake", "scramble_key.cmake")
KEY = re.compile(r'BUILD_SCRAMBLE_KEY\[\] = "([A-Za-z0-9]{64})";')


def configure(build, key=None):
    cmd = [os.environ.get("CMAKE_COMMAND", "cmake"), "-DPROJECT_SOURCE_DIR=" + SOURCE,
           "-DPython3_EXECUTABLE=" + sys.executable]
    if key is not None:
        cmd.append("-DTAVRINE_SCRAMBLE_KEY=" + key)
    cmd += ["-P", SCRIPT]
    return subprocess.run(cmd, cwd=build, capture_output=True, text=True)


def header_key(build):
    with open(os.path.join(build, "generated", "appcore", "scramble_key.h")) as f:
        m = KEY.search(f.read())
    return m.group(1) if m else None


class ScrambleKeySettingTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.build = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def test_random_key_is_made_once_per_build_folder(self):
        first = configure(self.build)
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertIn("made a random one", first.stdout + first.stderr)
        key = header_key(self.build)
        self.assertIsNotNone(key)
        again = configure(self.build)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertNotIn("made a random one", again.stdout + again.stderr)
        self.assertEqual(header_key(self.build), key)
        with tempfile.TemporaryDirectory() as other:
            self.assertEqual(configure(other).returncode, 0)
            self.assertNotEqual(header_key(other), key)

    def test_given_key_is_used_and_checked(self):
        good = "Ab3" * 21 + "z"
        out = configure(self.build, good)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(header_key(self.build), good)
        # The key is never printed.
        self.assertNotIn(good, out.stdout + out.stderr)
        bad = [("too short", "a" * 63), ("too long", "a" * 65),
               ("not a letter or digit", "a" * 63 + "+"), ("blank", "a" * 63 + " "),
               ("outside ASCII", "a" * 62 + "\u00e9")]
        for what, key in bad:
            with self.subTest(what):
                out = configure(self.build, key)
                self.assertNotEqual(out.returncode, 0)
                self.assertIn("must be 64 ASCII letters and digits", " ".join(out.stderr.split()))
                # A refused key leaves the last good one in place.
                self.assertEqual(header_key(self.build), good)


if __name__ == "__main__":
    unittest.main()
