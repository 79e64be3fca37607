"""The Notification dialog in the real host: owned by the main window,
modal to it, centred over it, and its answer reaching the page's
callback after the page's call has returned."""
import subprocess
import unittest

import hosttest
from support.hostcase import HostCase

INDEX = """<!doctype html>
<html><head><meta charset="utf-8"><script src="kit.js"></script></head>
<body><p>dialog owner</p></body></html>
"""

SCREEN = (1600, 1200)


class DialogOwnerTest(HostCase):
    INDEX = INDEX
    SCREEN = SCREEN

    def setUp(self):
        super().setUp()
        self.host.wait_for("kit.ready")
        self.host.activate()

    def xdotool(self, *args):
        return self.display.input.run(*args)

    def open_dialog(self, title, labels):
        # The call blocks the page until the dialog ends, so it is made
        # from a timer that fires after the driver's script has returned.
        self.host.execute("setTimeout(function () { kit.last = kit.call('Notification', 'confirm', "
                          "[%r, %r, %r]); }, 500);" % ("Save the notes?", title, labels))
        window = hosttest.wait_until(
            lambda: self.display.input.search("^%s$" % title),
            what="the dialog")[0]
        return window

    def geometry(self, window):
        out = self.xdotool("getwindowgeometry", "--shell", window)
        v = dict(line.split("=", 1) for line in out.split())
        return int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])

    def test_owned_and_centred_over_the_main_window(self):
        window = self.open_dialog("Owned dialog", "Save,Discard")
        transient = subprocess.run(["xprop", "-id", window, "WM_TRANSIENT_FOR"], env=self.display.env(),
                                   capture_output=True, text=True).stdout
        self.assertIn("window id", transient)
        self.assertEqual(int(transient.split("#")[-1].strip(), 16), self.host.window_id())
        mx, my, mw, mh = self.host.client_geometry()
        dx, dy, dw, dh = self.geometry(window)
        # Centred over the owner's frame; the frames' title bars shift the
        # client areas a little.
        self.assertAlmostEqual(dx + dw / 2, mx + mw / 2, delta=16)
        self.assertAlmostEqual(dy + dh / 2, my + mh / 2, delta=40)
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "Escape")
        self.host.wait_for("kit.results[kit.last.id]")
        result = self.host.execute("return [kit.last, kit.results[kit.last.id]]")
        self.assertEqual(result[0].get("value"), None)
        self.assertEqual(result[1], {"ok": True, "status": 1, "keepCallback": False, "message": -1})

    def test_button_answer_reaches_the_callback(self):
        window = self.open_dialog("Answer dialog", "Save,Discard")
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "--delay", "50", "Tab", "Tab", "space")
        self.host.wait_for("kit.results[kit.last.id]")
        self.assertEqual(self.host.execute("return kit.results[kit.last.id].message"), 2)
        # The page goes on working after the dialog.
        self.assertEqual(self.host.execute("return kit.call('Notification', 'vibrate', []).value"), None)


if __name__ == "__main__":
    unittest.main()
