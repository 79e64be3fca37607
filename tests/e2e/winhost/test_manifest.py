"""The Windows host reads the application folder's manifest as the Linux
one does: its title is the caption and its window size the client area;
a wrong one is shown in a box naming the file, line and fault, and ends
the host with 66."""
import json
import os
import unittest

import winhost
from winhost import MAIN_CLASS, WM_CLOSE, App, Host, Session


class ManifestTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if winhost.missing():
            raise unittest.SkipTest("missing: %s" % ", ".join(winhost.missing()))
        cls.session = Session(1280, 1024)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def setUp(self):
        self.app = App()
        self.addCleanup(self.app.cleanup)

    def manifest(self, text):
        with open(os.path.join(self.app.root, "tavrine.json"), "w") as f:
            f.write(text)

    def start(self):
        host = Host(self.session, self.app.root, self.app.trace_file)
        self.addCleanup(lambda: host.proc.poll() is None and host.proc.kill())
        return host

    def test_title_and_window_size_come_from_the_manifest(self):
        self.manifest(json.dumps({"title": "Notes From The Manifest",
                                  "window": {"width": 640, "height": 480}}))
        host = self.start()
        w = self.session.probe("find", MAIN_CLASS, "Notes From The Manifest")
        self.assertTrue(w["found"])
        self.assertEqual(w["client"], [640, 480])
        self.assertTrue(self.session.probe("post", MAIN_CLASS, "Notes From The Manifest",
                                           hex(WM_CLOSE), "0x0")["posted"])
        self.assertEqual(host.wait(), 0)

    def test_a_wrong_manifest_is_shown_and_ends_with_66(self):
        self.manifest('{\n  "title": "A",\n  "window": {"width": "wide"}\n}')
        host = self.start()
        box = self.session.probe("msgbox", winhost.TITLE)
        self.assertTrue(box["found"])
        self.assertTrue(any('tavrine.json:3: "window.width" must be a number, not a string' in t
                            for t in box["texts"]), box["texts"])
        self.assertEqual(host.wait(), 66)


if __name__ == "__main__":
    unittest.main()
