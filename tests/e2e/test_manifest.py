"""The application folder's manifest (tavrine.json): its title, window
sizes and identifier reach the window and the per-user folders; a wrong
one stops the host with the file, the line and the fault; none changes
nothing."""
import json
import os
import subprocess
import unittest

import hosttest

INDEX = """<!doctype html>
<html><head><meta charset="utf-8"><script src="kit.js"></script></head>
<body><p>manifest</p></body></html>
"""
MANIFEST = {
    "id": "org.example.notes",
    "title": "Notes From The Manifest",
    "window": {"width": 640, "height": 480, "minWidth": 400, "minHeight": 300},
}


def xprop(display, window, *props):
    return subprocess.run(["xprop", "-display", display.name, "-id", str(window)] + list(props),
                          capture_output=True, text=True, check=True).stdout


class ManifestTest(unittest.TestCase):
    def setUp(self):
        self.home = hosttest.Home()
        self.addCleanup(self.home.cleanup)

    def test_title_window_and_identifier_come_from_the_manifest(self):
        with hosttest.Display() as display, \
                hosttest.TempApp(INDEX, {"tavrine.json": json.dumps(MANIFEST, indent=2)}) as app, \
                hosttest.Host(app.root, display, home=self.home, args=[app.root]) as host:
            host.wait_for("kit.ready")
            window = host.window_id()
            hosttest.wait_until(lambda: host.client_geometry()[2:] == (640, 480),
                                what="a client area of 640x480")
            props = xprop(display, window, "WM_CLASS", "_NET_WM_NAME", "WM_NORMAL_HINTS")
            self.assertIn('"Notes From The Manifest"', props.split("_NET_WM_NAME", 1)[1])
            self.assertIn('WM_CLASS(STRING) = "org.example.notes", "Org.example.notes"', props)
            self.assertIn("minimum size: 400 by 300", props)
            host.execute("localStorage.setItem('k', 'v')")
            host.close()
            self.assertEqual(host.wait_exit(), 0)
        self.assertTrue(os.path.isdir(os.path.join(self.home.data, "org.example.notes",
                                                   "webkit")))
        self.assertFalse(os.path.exists(os.path.join(self.home.data, "Tavrine")))

    def test_without_a_manifest_the_window_is_the_hosts(self):
        with hosttest.Display() as display, hosttest.TempApp(INDEX) as app, \
                hosttest.Host(app.root, display, home=self.home) as host:
            host.wait_for("kit.ready")
            window = host.window_id()
            hosttest.wait_until(lambda: host.client_geometry()[2:] == (1024, 768),
                                what="a client area of 1024x768")
            props = xprop(display, window, "WM_CLASS", "_NET_WM_NAME", "WM_NORMAL_HINTS")
            self.assertIn('"Tavrine"', props.split("_NET_WM_NAME", 1)[1])
            self.assertIn('WM_CLASS(STRING) = "tavrine", "Tavrine"', props)
            self.assertIn("minimum size: 500 by 240", props)

    def test_a_wrong_manifest_stops_with_its_file_line_and_fault(self):
        cases = [
            ('{\n  "title": "A",\n  "window": {"width": "wide"}\n}',
             ':3: "window.width" must be a number, not a string'),
            ('{\n  "title": "A"\n  "id": "x-y"\n}', ":3: unexpected '\"' (expected ',' or '}')"),
            ('{\n\n  "id": "Notes"\n}', ':3: "id" must be 2 to 64 lowercase letters'),
        ]
        env = self.home.env()
        for var in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(var, None)
        for text, fault in cases:
            with self.subTest(fault=fault), hosttest.TempApp(INDEX) as app:
                app.write("tavrine.json", text)
                # No display is needed to be told.
                out = subprocess.run([hosttest.host_path(), app.root], env=env,
                                     capture_output=True, text=True, timeout=30)
                self.assertEqual(out.returncode, 66, out.stderr)
                self.assertIn("tavrine: " + os.path.join(app.root, "tavrine.json") + fault,
                              out.stderr)
                self.assertEqual(out.stdout, "")


if __name__ == "__main__":
    unittest.main()
