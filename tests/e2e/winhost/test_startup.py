"""Start-up of the real tavrine.exe under Wine: the main window of its
class and title where the placement puts it on Wine's desktop, the
browser feature values in the prefix's registry, the start page taken
from the current folder, full screen by F11, and a clean exit on close."""
import os
import re
import shutil
import subprocess
import unittest

import winhost
from winhost import FEATURES, VK_F11, WM_CLOSE, WM_KEYDOWN, App, Host, Session

GPU = FEATURES + "FEATURE_GPU_RENDERING"
EMULATION = FEATURES + "FEATURE_BROWSER_EMULATION"
ON_DESTROY = "tavrine.require('tavrine/channel').onDestroy.fire();"
WS_OVERLAPPEDWINDOW, WS_CAPTION = 0x00CF0000, 0x00C00000


def centred(desktop, frame):
    """Where a window of the frame's size goes on a desktop without a task
    bar: at most the desktop's size, centred."""
    width = min(frame[0], desktop[2] - desktop[0])
    height = min(frame[1], desktop[3] - desktop[1])
    x, y = (desktop[2] - width) // 2, (desktop[3] - height) // 2
    return [x, y, x + width, y + height]


class ImportsTest(unittest.TestCase):
    """Some editions of Windows have no Media Foundation: the program must
    start without it, so its libraries are bound when first called, not
    imported at load time."""

    def test_media_libraries_are_no_load_time_imports(self):
        objdump = shutil.which("x86_64-w64-mingw32-objdump")
        if not objdump:
            self.skipTest("no x86_64-w64-mingw32-objdump")
        dump = subprocess.run([objdump, "-p", winhost.HOST], capture_output=True, text=True,
                              check=True).stdout
        imported = [name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)]
        self.assertIn("user32.dll", imported)
        self.assertNotIn("mf.dll", imported)
        self.assertNotIn("mfplat.dll", imported)
        with open(winhost.HOST, "rb") as f:
            image = f.read().lower()
        self.assertIn(b"mfplat.dll\0", image)
        self.assertIn(b"mf.dll\0", image)


class SessionCase(unittest.TestCase):
    size = (1280, 1024)

    @classmethod
    def setUpClass(cls):
        if winhost.missing():
            raise unittest.SkipTest("missing: %s" % ", ".join(winhost.missing()))
        cls.session = Session(*cls.size)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def setUp(self):
        self.app = App()
        self.addCleanup(self.app.cleanup)

    def start(self, cwd=None, args=()):
        host = Host(self.session, cwd or self.app.root, self.app.trace_file, args)
        self.addCleanup(lambda: host.proc.poll() is None and host.proc.kill())
        window = self.session.find_main()
        self.assertTrue(window["found"], "no window of class %r titled %r" % (
            winhost.MAIN_CLASS, winhost.TITLE))
        return host, window

    def close(self, host):
        self.assertTrue(self.session.post_main(WM_CLOSE)["posted"])
        self.assertEqual(host.wait(), 0)


class StartupTest(SessionCase):
    def test_window_features_start_page_full_screen_and_close(self):
        for key in (GPU, EMULATION):
            self.session.delete_reg(key, "tavrine.exe")
        host, w = self.start()

        # The Xvfb screen is Wine's desktop here and there is no task bar.
        self.assertEqual(w["desktop"], [0, 0, 1280, 1024])
        self.assertEqual(w["taskbar"], [0, 0, 0, 0])
        self.assertEqual(w["client"], [1024, 768])
        self.assertEqual(w["rect"], centred(w["desktop"], w["frame"]))
        self.assertEqual(w["style"] & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW)

        self.assertEqual(self.session.reg_value(GPU, "tavrine.exe"), ("REG_DWORD", "0x1"))
        self.assertEqual(self.session.reg_value(EMULATION, "tavrine.exe"), ("REG_DWORD", "0x270f"))

        # F11 reaching the main window: full screen over the desktop with
        # no frame, then back to exactly where it was.
        self.session.post_main(WM_KEYDOWN, VK_F11)
        full = self.session.find_main()
        self.assertEqual(full["rect"], w["desktop"])
        self.assertEqual(full["style"] & 0xFFFF, 1)
        self.assertEqual(full["style"] & WS_CAPTION, 0)
        self.session.post_main(WM_KEYDOWN, VK_F11)
        back = self.session.find_main()
        self.assertEqual(back["rect"], w["rect"])
        self.assertEqual(back["style"] & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW)

        self.close(host)
        trace = host.trace()
        page = winhost.windows_path(os.path.join(self.app.root, "www", "index.html"))
        self.assertIn(("navigate", page), trace)
        # Wine has no HTML engine: the navigation fails, and the error page
        # is cancelled; no document ever completes, so the page's window is
        # never known and onDestroy is dropped.
        self.assertIn(("event", "NavigateError cancelled"), trace)
        self.assertNotIn(("event", "DocumentComplete"), trace)
        self.assertEqual(trace[-1], ("dropped", ON_DESTROY))

    def test_values_present_are_kept_unless_not_numbers_and_another_folder(self):
        self.session.set_reg(EMULATION, "tavrine.exe", "REG_DWORD", 11001)
        self.session.set_reg(GPU, "tavrine.exe", "REG_SZ", "1")
        other = os.path.join(self.app.root, "elsewhere")
        os.makedirs(os.path.join(other, "www"))
        host, _ = self.start(cwd=other)
        self.assertEqual(self.session.reg_value(EMULATION, "tavrine.exe"), ("REG_DWORD", "0x2af9"))
        self.assertEqual(self.session.reg_value(GPU, "tavrine.exe"), ("REG_DWORD", "0x1"))
        self.close(host)
        page = winhost.windows_path(os.path.join(other, "www", "index.html"))
        self.assertIn(("navigate", page), host.trace())

    def test_resources(self):
        r = self.session.probe("resources", winhost.windows_path(winhost.HOST))
        self.assertTrue(r["loaded"])
        self.assertTrue(r["iconGroup"] and r["icon48"] and r["icon256"], r)
        self.assertTrue(r["toolbarStrip"] and r["settingsDialog"], r)
        manifest = r["manifest"]
        self.assertRegex(manifest, r'name="Microsoft\.Windows\.Common-Controls"\s+version="6\.0\.0\.0"')
        self.assertIn("<dpiAware>true</dpiAware>", manifest)
        self.assertEqual(sorted(re.findall(r'supportedOS Id="\{([0-9a-f-]+)\}"', manifest)), sorted([
            "35138b9a-5d96-4fbd-8e2d-a2440225f93a", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
            "1f676c76-80e1-4239-95bb-83d0f6d0da78", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"]))
        self.assertEqual(r["product"], winhost.TITLE)
        self.assertEqual(r["version"], os.environ["TAVRINE_VERSION"])


    def test_application_folder_on_the_command_line(self):
        other = os.path.join(self.app.root, "named")
        os.makedirs(os.path.join(other, "www"))
        host, _ = self.start(args=[winhost.windows_path(other)])
        self.close(host)
        page = winhost.windows_path(os.path.join(other, "www", "index.html"))
        self.assertIn(("navigate", page), host.trace())
        # A wrong command line, or a folder that cannot be entered, ends it
        # before anything starts.
        for args in (["--no-such-option"], ["one", "two"], ["no-such-folder"]):
            wrong = Host(self.session, self.app.root, self.app.trace_file + ".wrong", args)
            self.assertEqual(wrong.wait(), 2)
            self.assertEqual(wrong.trace(), [])


class SmallDesktopTest(SessionCase):
    size = (800, 600)

    def test_window_is_the_whole_desktop(self):
        host, w = self.start()
        self.assertEqual(w["desktop"], [0, 0, 800, 600])
        self.assertEqual(w["rect"], [0, 0, 800, 600])
        self.close(host)


if __name__ == "__main__":
    unittest.main()
