"""The Camera and Capture services without a window (the console has no
main window): a picture or video request is answered at once, as a window
closed without capturing answers it, with the private temporary folder."""
import os
import re
import stat
import unittest

from tavexec import Console, Home, WINDOWS, success

RESULT = re.compile(r"^\[\{fullPath: '(file://(?:[^']*/)?)'\}\]$")


class CaptureConsoleTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.addCleanup(self.home.cleanup)

    def start(self):
        console = Console(self.home)
        self.addCleanup(console.kill)
        return console

    def folder_answer(self, console, cb, service, action):
        out = console.call(cb, service, action, '["ignored", 1]')
        self.assertEqual(out["hr"], "0x00000000", out)
        self.assertEqual(len(out["statements"]), 1, out)
        prefix = success(cb, "")[:-3]
        stmt = out["statements"][0]
        self.assertTrue(stmt.startswith(prefix) and stmt.endswith("});"), stmt)
        m = RESULT.match(stmt[len(prefix):-3])
        self.assertTrue(m, stmt)
        return m.group(1)

    def test_actions(self):
        console = self.start()
        urls = {self.folder_answer(console, cb, service, action)
                for cb, service, action in (("Camera1", "Camera", "getPicture"),
                                            ("Capture2", "Capture", "captureImage"),
                                            ("Capture3", "Capture", "captureVideo"))}
        self.assertEqual(len(urls), 1)
        if not WINDOWS:
            self.assertEqual(urls.pop(),
                             "file://%s/tavrine-%d/" % (self.home.tmp, os.geteuid()))
        # Dropped, never answered; unknown actions (case counts) send nothing.
        for service, action, hr in (("Capture", "captureAudio", "0x00000000"),
                                    ("Capture", "captureimage", "0x80020003"),
                                    ("Capture", "getPicture", "0x80020003"),
                                    ("Camera", "captureImage", "0x80020003"),
                                    ("Camera", "getpicture", "0x80020003")):
            with self.subTest(service=service, action=action):
                out = console.call("X9", service, action)
                self.assertEqual((out["hr"], out["statements"]), (hr, []))

    @unittest.skipIf(WINDOWS, "the private folder is made on Linux only")
    def test_private_folder_is_made_safely(self):
        folder = os.path.join(self.home.tmp, "tavrine-%d" % os.geteuid())
        console = self.start()
        self.folder_answer(console, "Camera1", "Camera", "getPicture")
        self.assertEqual(stat.S_IMODE(os.lstat(folder).st_mode), 0o700)
        console.close()
        # One made open by someone else of this user is closed again.
        os.chmod(folder, 0o777)
        self.assertTrue(self.folder_answer(self.start(), "Camera1", "Camera", "getPicture")
                        .endswith("/tavrine-%d/" % os.geteuid()))
        self.assertEqual(stat.S_IMODE(os.lstat(folder).st_mode), 0o700)
        os.rmdir(folder)
        # A link or a file planted at the name is refused, not followed:
        # the answer names no folder and the target is left alone.
        target = os.path.join(self.home.root, "elsewhere")
        os.mkdir(target, 0o755)
        os.symlink(target, folder)
        self.assertEqual(self.folder_answer(self.start(), "Camera1", "Camera", "getPicture"),
                         "file://")
        self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o755)
        os.unlink(folder)
        with open(folder, "w"):
            pass
        self.assertEqual(self.folder_answer(self.start(), "Camera1", "Camera", "getPicture"),
                         "file://")


if __name__ == "__main__":
    unittest.main()
