"""alert and confirm on a real dialog: a private X display, the dialog
found by its title, then keys and clicks sent with xdotool; the page's
number checked for each way the dialog ends, and the dialog's geometry
checked against its layout in dialog units."""
import json
import os
import threading
import unittest

from tavexec import Console, Home, WINDOWS, success
from support.display import Display, tools_missing

# Dialog-unit layout: button j spans x 10 + 86j .. + 80, y 55 .. 70; the
# dialog is W + 20 wide (W = 80n + 6(n - 1), 80 without buttons) and 80
# high, 60 without buttons.
def dialog_units(n):
    row = 80 if n == 0 else 80 * n + 6 * (n - 1)
    return row + 20, (80 if n else 60)


class DialogCase(unittest.TestCase):
    window_manager = False
    count = 0

    @classmethod
    def setUpClass(cls):
        missing = tools_missing("Xvfb", "xdotool", "xprop") + ([] if WINDOWS else tools_missing("openbox"))
        if missing:
            raise unittest.SkipTest("missing: %s" % ", ".join(missing))
        # Linux windows get their close box from a window manager; the
        # Windows flavour draws its own.
        cls.display = Display(2048, 1536, window_manager=cls.window_manager and not WINDOWS,
                              private_home=False)
        cls.input = cls.display.input


    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def setUp(self):
        self.home = Home()
        # The accessibility bridge's bus connection is a one-time allocation
        # that leak checkers report; the dialogs do not need it.
        self.console = Console(self.home, extra_env={"DISPLAY": self.display.name, "NO_AT_BRIDGE": "1"})

    def tearDown(self):
        self.assertEqual(self.console.close(), 0)
        self.home.cleanup()

    def show(self, labels, act, action="alert", message="Pick one"):
        """Shows a dialog, lets act(window, title) answer it, gives the
        callback id and the console's output for the call."""
        DialogCase.count += 1
        cb = "N%d" % self.count
        title = "Notification test %d" % self.count
        result = {}
        args = json.dumps([message, title, labels], separators=(",", ":"))
        worker = threading.Thread(target=lambda: result.setdefault(
            "out", self.console.call(cb, "Notification", action, args)))
        worker.start()
        window = self.input.wait_window(title)
        try:
            self.assertIsNotNone(window, "the dialog did not appear")
            act(window, title)
        finally:
            worker.join(timeout=30)
            if worker.is_alive() and window:
                self.input.run("windowfocus", "--sync", window)
                self.input.run("key", "Escape")
                worker.join(timeout=30)
        self.assertFalse(worker.is_alive(), "the dialog did not end")
        return cb, result["out"]

    def keys(self, *names):
        def act(window, title):
            self.input.run("windowfocus", "--sync", window)
            self.input.run("key", "--clearmodifiers", "--delay", "50", *names)
        return act

    def client_area(self, window, buttons):
        """Where the dialog's client area is in the X window, and its scale
        in pixels per dialog unit."""
        x, y, width, height = self.input.geometry(window)
        cx, cy = dialog_units(buttons)
        if WINDOWS:
            # The window carries the frame and caption drawn around the
            # client area; both are a few pixels, the caption about 19.
            border, caption = 3, 19
            width, height = width - 2 * border, height - 2 * border - caption
            return border, border + caption, width / cx, height / cy
        return 0, 0, width / cx, height / cy

    def click_button(self, j, buttons):
        def act(window, title):
            left, top, sx, sy = self.client_area(window, buttons)
            px = left + (10 + 86 * j + 40) * sx
            py = top + (55 + 7.5) * sy
            self.input.run("mousemove", "--window", window, int(px), int(py))
            self.input.run("click", "1")
        return act

    def close_box(self, window, title):
        if WINDOWS:
            x, y, width, height = self.input.geometry(window)
            self.input.run("mousemove", "--window", window, width - 12, 12)
            self.input.run("click", "1")
        else:
            self.input.run("windowfocus", "--sync", window)
            self.input.run("key", "--clearmodifiers", "alt+F4")



class EndingsTest(DialogCase):
    window_manager = True

    def test_endings(self):
        cases = [
            ("click the only button", "OK", self.click_button(0, 1), "1"),
            ("click the second of two", "OK,Cancel", self.click_button(1, 2), "2"),
            ("click the third of A,,B", "A,,B", self.click_button(2, 3), "3"),
            ("Escape", "OK,Cancel", self.keys("Escape"), "-1"),
            ("Enter with no button focused", "OK,Cancel", self.keys("Return"), "-98"),
            ("close box", "OK,Cancel", self.close_box, "-1"),
            ("close box without buttons", "", self.close_box, "-1"),
        ]
        if not WINDOWS:
            # Wine centres on a desktop of its own size, narrower than the
            # widest dialog, so its last buttons lie off screen there.
            cases.append(("click the tenth of eleven labels", "a,b,c,d,e,f,g,h,i,j,k",
                          self.click_button(9, 10), "10"))
            # Keyboard navigation reaches the buttons in order on GTK.
            cases += [
                ("Tab to the first, space", "Yes,No,Maybe", self.keys("Tab", "space"), "1"),
                ("Tab to the third, Enter", "Yes,No,Maybe", self.keys("Tab", "Tab", "Tab", "Return"), "3"),
            ]
        for what, labels, act, expected in cases:
            for action in ("alert", "confirm"):
                with self.subTest(what, action=action):
                    cb, out = self.show(labels, act, action)
                    self.assertEqual(out, {"hr": "0x00000000", "result": None,
                                           "statements": [success(cb, expected)]})



class GeometryTest(DialogCase):
    def measure(self, labels, buttons):
        sizes = {}

        def act(window, title):
            sizes["area"] = self.client_area(window, buttons)
            sizes["geometry"] = self.input.geometry(window)
            self.keys("Escape")(window, title)
        self.show(labels, act)
        return sizes

    def test_geometry_follows_the_layout(self):
        one = self.measure("OK", 1)
        none = self.measure("", 0)
        ten = self.measure("1,2,3,4,5,6,7,8,9,10,11", 10)
        # One font, so one scale: a 100-unit dialog and an 874-unit one
        # differ by their widths in units; 60 and 80 units high likewise.
        _, _, sx1, sy1 = one["area"]
        _, _, sx0, sy0 = none["area"]
        _, _, sx10, sy10 = ten["area"]
        self.assertAlmostEqual(sx1, sx10, delta=0.02)
        self.assertAlmostEqual(sx1, sx0, delta=0.02)
        self.assertAlmostEqual(sy1, sy0, delta=0.04)
        self.assertAlmostEqual(sy1, sy10, delta=0.02)
        # Dialog units of a 10-point Arial are about 2 pixels across and
        # 1.9 down at 96 dpi.
        self.assertGreater(sx1, 1.5)
        self.assertLess(sx1, 2.5)
        if not WINDOWS:
            # No owner in the console: centred on the screen (2048 x 1536),
            # each halving rounded toward zero.
            for sizes in (one, none, ten):
                x, y, width, height = sizes["geometry"]
                self.assertEqual((x, y), ((2048 - width) // 2, (1536 - height) // 2))



class TextsTest(DialogCase):
    def test_texts_reach_the_dialog(self):
        # Quotes, backslashes and non-ASCII text travel through the JSON
        # escapes to the title; the answer is the button's number.
        title = "Caf\u00e9 \"quoted\" \\ 5"
        seen = {}

        def act(window, t):
            seen["name"] = self.input.run("getwindowname", window).strip()
            self.click_button(0, 1)(window, t)
        cb = "T1"
        args = json.dumps(["Line one\nline two", title, "\u00dcbernehmen"], separators=(",", ":"))
        result = {}
        worker = threading.Thread(target=lambda: result.setdefault(
            "out", self.console.call(cb, "Notification", "confirm", args)))
        worker.start()
        window = self.input.wait_window(None, pattern="^Caf.*5$")
        self.assertIsNotNone(window, "the dialog did not appear")
        act(window, title)
        worker.join(timeout=30)
        self.assertFalse(worker.is_alive())
        self.assertEqual(seen["name"], title)
        self.assertEqual(result["out"]["statements"], [success(cb, "1")])


class NoDisplayTest(unittest.TestCase):
    @unittest.skipIf(WINDOWS, "the Windows flavour cannot start without a display")
    def test_cannot_be_shown_answers_minus_one(self):
        home = Home()
        try:
            env = dict(os.environ)
            env.pop("DISPLAY", None)
            env.pop("WAYLAND_DISPLAY", None)
            console = Console(home, extra_env={"DISPLAY": ""})
            out = console.call("N1", "Notification", "alert", '["m","t","OK"]')
            self.assertEqual(out, {"hr": "0x00000000", "result": None,
                                   "statements": [success("N1", "-1")]})
            self.assertEqual(console.close(), 0)
        finally:
            home.cleanup()


if __name__ == "__main__":
    unittest.main()
