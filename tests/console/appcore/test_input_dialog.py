"""showInputDialog on a real dialog: a private X display, keys sent with
xdotool, and the page's numbers checked for each way the dialog ends."""
import os
import shutil
import subprocess
import threading
import unittest

from tavexec import Console, Home, WINDOWS, success


class PrivateDisplay:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            number = pipe.readline().decode().strip()
        if not number:
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)


class InputDialogTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("Xvfb", "xdotool"):
            if not shutil.which(tool):
                raise unittest.SkipTest("%s is not installed" % tool)
        cls.display = PrivateDisplay()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def setUp(self):
        self.home = Home()
        env = {"DISPLAY": self.display.name}
        env.pop("WAYLAND_DISPLAY", None)
        self.xenv = dict(os.environ, DISPLAY=self.display.name)
        self.console = Console(self.home, extra_env=env)

    def tearDown(self):
        self.assertEqual(self.console.close(), 0)
        self.home.cleanup()

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.xenv, capture_output=True,
                              text=True, timeout=30).stdout

    def answer_dialog(self, cb, title, labels, keys):
        """Shows the dialog, sends the keys to it, gives the console output."""
        result = {}
        args = '["Pick one","%s","%s"]' % (title, labels)
        worker = threading.Thread(target=lambda: result.setdefault(
            "out", self.console.call(cb, "TeskCore", "showInputDialog", args)))
        worker.start()
        ids = self.xdotool("search", "--sync", "--onlyvisible", "--name", "^%s$" % title).split()
        self.assertTrue(ids, "the dialog did not appear")
        self.xdotool("windowfocus", "--sync", ids[0])
        self.xdotool("key", "--clearmodifiers", *keys)
        worker.join(timeout=30)
        self.assertFalse(worker.is_alive(), "the dialog did not end")
        return result["out"]

    def test_numbering(self):
        cases = [
            ("first button", "Yes,No", ["Tab", "space"], "0"),
            ("second button", "Yes,No", ["Tab", "Tab", "space"], "1"),
            ("third of three", "A,B,C", ["Tab", "Tab", "Tab", "space"], "2"),
            ("Escape", "Yes,No", ["Escape"], "-1"),
            ("Enter with no button focused", "Yes,No", ["Return"], "-99"),
        ]
        if WINDOWS:
            # Buttons without tab stops cannot be reached by key there.
            cases = [c for c in cases if not c[2][0] == "Tab"]
        for n, (what, labels, keys, expected) in enumerate(cases):
            with self.subTest(what):
                cb = "D%d" % n
                out = self.answer_dialog(cb, "Dialog %d" % n, labels, keys)
                self.assertEqual(out, {"hr": "0x00000000", "result": None,
                                       "statements": [success(cb, expected)]})


if __name__ == "__main__":
    unittest.main()
