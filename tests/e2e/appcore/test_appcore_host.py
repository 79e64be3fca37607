"""The application core in the real host: the scrambled application
script started in the page, the shipped script handed to the page, the
full-screen actions on the real window and the dialog over it."""
import base64
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

import hosttest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "console", "appcore"))
from appcore_support import SHIPPED  # noqa: E402

SCREEN = (1280, 1024)
FULL = "_NET_WM_STATE_FULLSCREEN"
TEXT = "h\u00e9llo \u20ac \u2713 \u0416\u0443\u043a \u00fcml\u00e4ut"

# The application's own script: what it does lands in kit.log.
APP_SCRIPT = ("kit.record('script ran');\n"
              "var appText = %s;\n"
              "var Application = {run: function (mode) {\n"
              "  kit.record('run ' + mode + ' ' + appText);\n"
              "}};\n" % json.dumps(TEXT, ensure_ascii=False)
              + "// a line long enough to wrap the key stream more than once\n" * 4)

INDEX = """<!doctype html>
<html><head><meta charset="utf-8"><script src="kit.js"></script>
<script src="scrambled.js"></script></head><body><p>application core</p></body></html>
"""


def scrambled(plain):
    """The plain script scrambled with the build's key, through the tool."""
    with tempfile.TemporaryDirectory() as d:
        src, out = os.path.join(d, "plain"), os.path.join(d, "scrambled")
        with open(src, "wb") as f:
            f.write(plain)
        subprocess.run([os.environ["TAVRINE_SCRAMBLE"], "encode", src, out], check=True)
        with open(out, "rb") as f:
            return f.read().decode("ascii")


class AppCoreHostTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = hosttest.Display(*SCREEN)
        cls.addClassCleanup(cls.display.close)
        cls.text = scrambled(APP_SCRIPT.encode("utf-8"))
        files = {"www/scrambled.js": "var SCRAMBLED = %s;\n" % json.dumps(cls.text)}
        cls.app = hosttest.TempApp(INDEX, files=files)
        cls.addClassCleanup(cls.app.cleanup)
        os.makedirs(os.path.dirname(cls.app.path(SHIPPED)), exist_ok=True)
        with open(cls.app.path(SHIPPED), "w") as f:
            f.write(cls.text)

    def setUp(self):
        self.host = hosttest.Host(self.app.root, self.display)
        self.addCleanup(self.host.stop)
        self.host.wait_for("kit.ready")

    def test_execute_app_code_starts_the_application_before_the_answer(self):
        seen = self.host.execute("""
            var r = kit.call('TeskCore', 'executeAppCode', [SCRAMBLED]);
            return {value: r.value === undefined ? null : r.value, error: r.error || null,
                    log: kit.log.slice(), answered: r.id in kit.results, id: r.id};""")
        self.assertIsNone(seen["error"])
        # Within the call, before it returned: the script ran and started.
        self.assertEqual(seen["log"][-2:], ["script ran", "run win " + TEXT])
        self.assertFalse(seen["answered"])
        answer = self.host.wait_for("kit.results[%r]" % seen["id"])
        self.assertEqual(answer, {"ok": True, "status": 1, "keepCallback": False, "message": 1})
        log = self.host.execute("return kit.log")
        self.assertLess(log.index("run win " + TEXT), log.index("success " + seen["id"]))
        # The decoder stays defined in the page and reads UTF-8.
        encoded = base64.b64encode(TEXT.encode("utf-8")).decode("ascii")
        self.assertEqual(self.host.execute("return WinBase64.decode(arguments[0])", encoded), TEXT)
        self.assertEqual(self.host.execute("return WinBase64.decode(arguments[0], false)",
                                           base64.b64encode(b"\xc3\xa9").decode()), "\u00c3\u00a9")

    def test_a_text_that_does_not_unscramble_starts_nothing(self):
        r = self.host.execute("var r = kit.call('TeskCore', 'executeAppCode', ['QUJDR']);"
                              "return r.id;")
        answer = self.host.wait_for("kit.results[%r]" % r)
        self.assertEqual(answer, {"ok": False, "status": 9, "keepCallback": False, "message": 1})
        self.assertNotIn("script ran", self.host.execute("return kit.log"))
        self.assertTrue(self.host.execute("return typeof WinBase64 === 'undefined'"))

    def test_get_app_js_hands_back_the_shipped_script(self):
        r = self.host.execute("return kit.call('TeskCore', 'getAppJs', []).id;")
        answer = self.host.wait_for("kit.results[%r]" % r)
        self.assertTrue(answer["ok"], answer)
        self.assertEqual(base64.b64decode(answer["message"]).decode("utf-8"), APP_SCRIPT)

    def call_silent(self, action):
        r = self.host.execute("var r = kit.call('TeskCore', %r, []); return r;" % action)
        self.assertNotIn("error", r)

    def status(self):
        r = self.host.execute("return kit.call('TeskCore', 'getFullSreenStatus', []).id;")
        return self.host.wait_for("kit.results[%r]" % r)["message"]

    def wait_full(self, full):
        hosttest.wait_until(lambda: (FULL in self.host.wm_state()) == full,
                            what="full screen %s" % full)
        if full:
            hosttest.wait_until(lambda: self.host.client_geometry() == (0, 0) + SCREEN,
                                what="the window covering the screen")
        self.assertEqual(self.status(), 1 if full else 0)

    def test_full_screen_actions_change_the_window(self):
        normal = self.host.client_geometry()
        self.assertEqual(self.status(), 0)
        steps = [
            ("removeFullsreen", False),  # nothing to leave
            ("setFullsreen", True),
            ("setFullsreen", True),      # already there: nothing changes
            ("toggleFullSreen", False),
            ("toggleFullSreen", True),
            ("removeFullsreen", False),
        ]
        for action, full in steps:
            with self.subTest(action=action, full=full):
                self.call_silent(action)
                self.wait_full(full)
        hosttest.wait_until(lambda: self.host.client_geometry() == normal,
                            what="the window back at %r" % (normal,))

    def test_input_dialog_over_the_window(self):
        # From a timer, once the driver has had its answer: the page waits
        # inside the call while the dialog is up, and so would the driver.
        self.host.execute("setTimeout(function () {"
                          " window.dialogCall = kit.call('TeskCore', 'showInputDialog',"
                          " ['Which one?', 'Application dialog', 'Yes,No']); }, 500);")
        xinput = self.display.input
        window = hosttest.wait_until(lambda: xinput.search("^Application dialog$")[:1],
                                     what="the dialog")[0]
        xinput.activate(window)
        xinput.key("Escape")
        cb = self.host.wait_for("window.dialogCall && window.dialogCall.id")
        answer = self.host.wait_for("kit.results[%r]" % cb)
        self.assertEqual(answer, {"ok": True, "status": 1, "keepCallback": False, "message": -1})

    def test_device_hash(self):
        r = self.host.execute("return kit.call('TeskCore', 'getDeviceHash', []).id;")
        first = self.host.wait_for("kit.results[%r]" % r)
        self.assertRegex(first["message"],
                         r"^\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$")
        r = self.host.execute("return kit.call('TeskCore', 'getDeviceHash', []).id;")
        self.assertEqual(self.host.wait_for("kit.results[%r]" % r)["message"], first["message"])


if __name__ == "__main__":
    unittest.main()
