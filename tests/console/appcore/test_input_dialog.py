"""showInputDialog on a real dialog: a private X display, keys sent with
xdotool, and the page's numbers checked for each way the dialog ends."""
import shutil
import threading
import time
import unittest

from tavexec import Console, Home, WINDOWS, success
from support.display import Display


class InputDialogTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("Xvfb", "xdotool"):
            if not shutil.which(tool):
                raise unittest.SkipTest("%s is not installed" % tool)
        cls.display = Display(2048, 1024, window_manager=False, private_home=False)

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def setUp(self):
        self.home = Home()
        self.console = self.start_console()

    def start_console(self):
        # No accessibility bus: there is no session bus on this display.
        return Console(self.home, extra_env={"DISPLAY": self.display.name, "NO_AT_BRIDGE": "1"})

    def tearDown(self):
        if self.console:
            self.assertEqual(self.console.close(), 0)
        self.home.cleanup()

    def xdotool(self, *args):
        return self.display.input.run(*args)

    def dialog_window(self, title):
        # Polled rather than waited for: a search fails outright when a
        # window it looks at goes away meanwhile (the previous dialog).
        deadline = time.monotonic() + 20
        while True:
            ids = self.display.input.search("^%s$" % title)
            if ids:
                break
            self.assertLess(time.monotonic(), deadline, "the dialog did not appear")
            time.sleep(0.1)
        window = ids[0]
        # Input sent before the dialog has the focus would be lost.
        def focused():
            self.xdotool("windowfocus", "--sync", window)
            return self.xdotool("getwindowfocus").strip() == window
        deadline = time.monotonic() + 20
        while not focused():
            self.assertLess(time.monotonic(), deadline, "the dialog never took the focus")
            time.sleep(0.1)
        return window

    def click_button(self, window, count, j):
        """Clicks button j of `count` where the layout puts it: in dialog
        units the client area is 80n + 6(n - 1) + 20 by 80, button j spans
        10 + 86j to 90 + 86j across and 55 to 70 down."""
        left, _, width, height = self.display.input.geometry(window)
        units_across = 80 * count + 6 * (count - 1) + 20
        x = round((50 + 86 * j) * width / units_across)
        y = round(62.5 * height / 80)
        # Wine keeps the pointer inside the screen size its server started
        # with, which may be smaller than this display.
        limit = min(self.display.width, 1024) if WINDOWS else self.display.width
        if not 0 <= left + x < limit:
            self.xdotool("key", "Escape")
            self.off_screen = "button %d is off the screen" % j
            return
        self.xdotool("mousemove", "--window", window, str(x), str(y))
        self.xdotool("click", "1")

    def answer_dialog(self, cb, title, labels, act):
        """Shows the dialog, ends it with act(window), gives the console's
        output for the call."""
        result = {}
        args = '["Pick one","%s","%s"]' % (title, labels)
        worker = threading.Thread(target=lambda: result.setdefault(
            "out", self.console.call(cb, "TeskCore", "showInputDialog", args)), daemon=True)
        worker.start()
        try:
            act(self.dialog_window(title))
            worker.join(timeout=20)
        finally:
            if worker.is_alive():
                # The dialog is still up: end the console rather than wait on it.
                self.console.kill()
                self.console = None
        self.assertIn("out", result, "the dialog did not end")
        return result["out"]

    def test_numbering(self):
        def click(count, j):
            return lambda window: self.click_button(window, count, j)

        def keys(*names):
            return lambda window: self.xdotool("key", *names)

        cases = [
            ("first button", "Yes,No", click(2, 0), "0"),
            ("second button", "Yes,No", click(2, 1), "1"),
            ("third of three", "A,B,C", click(3, 2), "2"),
            # Ten buttons make a dialog wider than 1700 pixels: the screen is wider.
            ("tenth of ten", "0,1,2,3,4,5,6,7,8,9", click(10, 9), "9"),
            ("Escape", "Yes,No", keys("Escape"), "-1"),
            ("Enter with no button focused", "Yes,No", keys("Return"), "-99"),
        ]
        for n, (what, labels, act, expected) in enumerate(cases):
            with self.subTest(what):
                self.off_screen = None
                if not self.console:
                    self.console = self.start_console()
                cb = "D%d" % n
                out = self.answer_dialog(cb, "Dialog %d" % n, labels, act)
                if self.off_screen:
                    self.skipTest(self.off_screen)
                self.assertEqual(out, {"hr": "0x00000000", "result": None,
                                       "statements": [success(cb, expected)]})

if __name__ == "__main__":
    unittest.main()
