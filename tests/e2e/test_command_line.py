"""The host's command line: help, version, wrong options, the application
folder, an unreadable start page, and the process's name."""
import os
import re
import subprocess
import tempfile
import time
import unittest

import hosttest

INDEX = """<!doctype html>
<html><head><meta charset="utf-8"><script src="kit.js"></script></head>
<body><p id="which">%s</p></body></html>
"""
NO_DISPLAY = {"DISPLAY": None, "WAYLAND_DISPLAY": None}


def run(args, cwd, env=None):
    full = dict(os.environ)
    full.update(env or {})
    for k in [k for k, v in full.items() if v is None]:
        del full[k]
    return subprocess.run([hosttest.host_path()] + list(args), cwd=cwd, env=full,
                          capture_output=True, text=True, timeout=30)


class CommandLineTest(unittest.TestCase):
    def test_help_version_and_wrong_options_need_no_display(self):
        with tempfile.TemporaryDirectory() as cwd:
            out = run(["--help"], cwd, NO_DISPLAY)
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertIn("Usage: tavrine [OPTION...] [APP_FOLDER]", out.stdout)
            self.assertIn("66", out.stdout)
            out = run(["--version"], cwd, NO_DISPLAY)
            self.assertEqual((out.returncode, out.stdout), (0, "tavrine 2.1.0\n"))
            for args in (["--bogus"], ["a", "b"]):
                with self.subTest(args=args):
                    out = run(args, cwd, NO_DISPLAY)
                    self.assertEqual(out.returncode, 2)
                    self.assertIn("tavrine --help", out.stderr)
                    self.assertEqual(out.stdout, "")

    def test_one_table_of_exit_codes_everywhere(self):
        """--help, the README, docs/host.md and the manual pages list the
        same exit codes, the ones the hosts end with."""
        with tempfile.TemporaryDirectory() as cwd:
            usage = run(["--help"], cwd, NO_DISPLAY).stdout
        help_codes = re.findall(r"^ {2,3}(\d+)  ", usage.split("Exit codes:\n", 1)[1], re.M)
        source = os.environ["TAVRINE_SOURCE_DIR"]

        def read(rel):
            with open(os.path.join(source, rel), encoding="utf-8") as f:
                return f.read()

        def markdown(rel):
            table = read(rel).split("| code | when | what is shown |\n", 1)[1].split("\n\n")[0]
            return re.findall(r"^\| (\d+) \|", table, re.M)

        def manual(rel):
            section = read(rel).split(".SH EXIT STATUS\n", 1)[1].split("\n.SH ")[0]
            return re.findall(r"^\.B (\d+)$", section, re.M)

        self.assertEqual(help_codes, ["0", "2", "30", "61", "66", "70", "90"])
        for rel, codes in (("README.md", markdown("README.md")),
                           ("docs/host.md", markdown("docs/host.md")),
                           ("packaging/tavrine.1", manual("packaging/tavrine.1")),
                           ("packaging/app.1.in", manual("packaging/app.1.in"))):
            with self.subTest(file=rel):
                self.assertEqual(codes, help_codes)

    def test_no_display_names_the_display(self):
        with hosttest.TempApp(INDEX % "x") as app:
            out = run([], app.root, {"DISPLAY": ":97", "WAYLAND_DISPLAY": None})
        self.assertEqual(out.returncode, 30)
        self.assertIn("cannot open display: :97", out.stderr)

    def test_application_folder_from_elsewhere_and_the_process_name(self):
        with hosttest.Display() as display, hosttest.TempApp(INDEX % "given") as app, \
                tempfile.TemporaryDirectory() as elsewhere:
            with hosttest.Host(elsewhere, display, args=[app.root]) as host:
                host.wait_for("kit.ready")
                self.assertEqual(host.execute("return location.href"),
                                 "file://" + os.path.join(os.path.realpath(app.www), "index.html"))
                # Relative names are the application folder's.
                self.assertEqual(os.path.realpath("/proc/%d/cwd" % host.proc.pid),
                                 os.path.realpath(app.root))
                self.assertEqual(host.capabilities.get("browserName"), "Tavrine")
                # WebKit leaves out a patch level of 0.
                self.assertIn(host.capabilities.get("browserVersion"), ("2.1.0", "2.1"))
                comm = subprocess.run(["ps", "-o", "comm=", "-p", str(host.proc.pid)],
                                      capture_output=True, text=True).stdout.strip()
                self.assertEqual(comm, "tavrine")
                found = subprocess.run(["pgrep", "-x", "tavrine"], capture_output=True,
                                       text=True).stdout.split()
                self.assertIn(str(host.proc.pid), found)

    def test_unreadable_start_page_is_reported_and_ends_with_66(self):
        # No www folder at all; a folder where the page should be (the web
        # engine would show it as an empty listing).
        for case, make, reason in (("missing", lambda root: None, "No such file or directory"),
                                   ("folder", lambda root: os.makedirs(
                                       os.path.join(root, "www", "index.html")),
                                    "Is a directory")):
            with self.subTest(case=case), hosttest.Display() as display, \
                    tempfile.TemporaryDirectory() as root:
                make(root)
                code, err = self.run_to_message_box(root, display)
                self.assertEqual(code, 66, err)
                self.assertIn("cannot read the start page %s: %s"
                              % (os.path.join(root, "www", "index.html"), reason), err)

    def run_to_message_box(self, root, display):
        """Starts the host on `root`, presses the message box's button;
        gives the exit code and standard error."""
        env = display.env()
        env.pop("WAYLAND_DISPLAY", None)
        proc = subprocess.Popen([hosttest.host_path(), root], env=env,
                                stderr=subprocess.PIPE, text=True)
        try:
            # The message box waits for its button.
            xinput = hosttest.XInput(env)
            box = hosttest.wait_until(lambda: xinput.search("^Tavrine$", visible=False),
                                      timeout=20, what="the message box")
            # Keys typed through XTEST reach the focused box (GTK ignores
            # keys sent to a window directly).
            def pressed():
                xinput.run("windowactivate", "--sync", box[-1])
                xinput.run("key", "Return")
                try:
                    return proc.wait(timeout=1) is not None
                except subprocess.TimeoutExpired:
                    return False
            hosttest.wait_until(pressed, timeout=20, what="the host to end")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        return proc.returncode, proc.stderr.read()

if __name__ == "__main__":
    unittest.main()
