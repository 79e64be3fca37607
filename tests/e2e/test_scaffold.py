"""`tavrine new DIR`: a new application that runs at once, its start page
talking to the host through the bridge; a folder in use is left alone."""
import json
import os
import subprocess
import tempfile
import unittest

import hosttest


def new(home, *args):
    env = home.env()
    for var in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(var, None)
    env.update({"DEBFULLNAME": "Jane Doe", "DEBEMAIL": "jane@example.org"})
    return subprocess.run([hosttest.host_path(), "new"] + list(args), env=env,
                          capture_output=True, text=True, timeout=30)


class ScaffoldTest(unittest.TestCase):
    def setUp(self):
        self.home = hosttest.Home()
        self.addCleanup(self.home.cleanup)
        self.scratch = tempfile.TemporaryDirectory(prefix="tavrine-new-")
        self.addCleanup(self.scratch.cleanup)

    def test_a_new_application_runs_at_once(self):
        folder = os.path.join(self.scratch.name, "notes")
        out = new(self.home, folder, "--title", "Kit Notes")
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertIn("tavrine --dev " + folder, out.stdout)
        self.assertIn("scripts/package-app " + folder, out.stdout)
        self.assertIn("Jane Doe <jane@example.org> as the maintainer", out.stdout)
        with open(os.path.join(folder, "tavrine.json")) as f:
            manifest = json.load(f)
        self.assertEqual((manifest["id"], manifest["title"], manifest["maintainer"]),
                         ("kit-notes", "Kit Notes", "Jane Doe <jane@example.org>"))
        with open(os.path.join(folder, manifest["icon"]), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        with hosttest.Display() as display, \
                hosttest.Host(self.scratch.name, display, home=self.home,
                              args=[folder]) as host:
            host.wait_for("document.getElementById('status').textContent === "
                          "'native side ready'")
            info = json.loads(host.wait_for("document.getElementById('out').textContent"))
            self.assertIn("platform", info)
            self.assertEqual(host.execute("return document.title"), "Kit Notes")
        self.assertTrue(os.path.isdir(os.path.join(self.home.data, "kit-notes", "webkit")))

    def test_a_folder_in_use_is_left_alone(self):
        folder = os.path.join(self.scratch.name, "mine")
        os.makedirs(folder)
        with open(os.path.join(folder, "keep.txt"), "w") as f:
            f.write("mine")
        out = new(self.home, folder)
        self.assertEqual(out.returncode, 2)
        self.assertEqual(out.stderr, "tavrine: %s exists and is not an empty folder\n" % folder)
        self.assertEqual(os.listdir(folder), ["keep.txt"])
        for args, error in ((["--title"], "'--title' needs a value"),
                            ([], "'new' needs the folder to make"),
                            ([folder + "2", "--bogus"], "unknown option '--bogus' for 'new'")):
            with self.subTest(args=args):
                out = new(self.home, *args)
                self.assertEqual(out.returncode, 2)
                self.assertTrue(out.stderr.startswith("tavrine: " + error + "\n"), out.stderr)


if __name__ == "__main__":
    unittest.main()
