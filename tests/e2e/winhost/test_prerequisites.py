"""The two prerequisite checks of the real tavrine.exe under Wine: a
browser version below 9 in the prefix's registry ends it with 90, a
Windows older than 7 (Wine told to report Vista for this program) with
61, each after the message box, which the probe reads and answers."""
import unittest

import winhost
from winhost import App, Host, Session

BROWSER = "HKLM\\SOFTWARE\\Microsoft\\Internet Explorer"
APP_DEFAULTS = "HKCU\\Software\\Wine\\AppDefaults\\tavrine.exe"


class PrerequisitesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if winhost.missing():
            raise unittest.SkipTest("missing: %s" % ", ".join(winhost.missing()))
        cls.session = Session()

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def setUp(self):
        self.app = App()
        self.addCleanup(self.app.cleanup)

    def refused(self, text):
        host = Host(self.session, self.app.root, self.app.trace_file)
        self.addCleanup(lambda: host.proc.poll() is None and host.proc.kill())
        box = self.session.probe("msgbox", "Missing Prerequisites")
        self.assertTrue(box["found"], "no message box")
        self.assertIn(text, box["texts"])
        code = host.wait()
        # It never got as far as the browser.
        self.assertFalse(any(kind == "navigate" for kind, _ in host.trace()))
        return code

    def test_browser_older_than_9(self):
        kind, version = self.session.reg_value(BROWSER, "Version")
        self.addCleanup(self.session.set_reg, BROWSER, "Version", kind, version)
        self.session.set_reg(BROWSER, "Version", "REG_SZ", "8.0.7601.17514")
        self.assertEqual(self.refused("This program requires Internet Explorer 9 or newer"), 90)

    def test_windows_older_than_7(self):
        self.addCleanup(self.session.delete_reg, APP_DEFAULTS)
        self.session.set_reg(APP_DEFAULTS, "Version", "REG_SZ", "vista")
        self.assertEqual(self.refused("This program requires Windows 7 or newer."), 61)


if __name__ == "__main__":
    unittest.main()
