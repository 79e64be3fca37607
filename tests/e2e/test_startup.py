"""Start-up of the real host: prerequisites, title, icon, start page."""
import os
import subprocess
import unittest

import hosttest

INDEX = """<!doctype html>
<html><head><meta charset="utf-8"><script src="kit.js"></script></head>
<body><p id="which">%s</p></body></html>
"""


class StartupTest(unittest.TestCase):
    def test_no_display_ends_with_code_30(self):
        with hosttest.TempApp(INDEX % "x") as app:
            code, err = hosttest.run_host(app.root, env={"DISPLAY": None,
                                                         "WAYLAND_DISPLAY": None})
        self.assertEqual(code, 30, err)

    def test_window_title_icon_and_start_page_from_the_current_folder(self):
        with hosttest.Display() as display, hosttest.TempApp(INDEX % "first") as first, \
                hosttest.TempApp(INDEX % "second") as second:
            for app, which in ((first, "first"), (second, "second")):
                with self.subTest(app=which), hosttest.Host(app.root, display) as host:
                    host.wait_for("kit.ready")
                    self.assertEqual(host.execute("return location.href"),
                                     "file://" + os.path.join(os.path.realpath(app.www),
                                                              "index.html"))
                    self.assertEqual(host.execute(
                        "return document.getElementById('which').textContent"), which)
                    wid = str(host.window_id())
                    name = host.input.name(wid)
                    self.assertEqual(name, "Tavrine")
                    icon = subprocess.run(["xprop", "-id", wid, "-notype", "32c", "_NET_WM_ICON"],
                                          env=host.env, capture_output=True, text=True).stdout
                    # Width and height of the first icon lead the property.
                    self.assertRegex(icon, r"_NET_WM_ICON = (256, 256|48, 48),")


if __name__ == "__main__":
    unittest.main()
