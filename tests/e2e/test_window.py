"""The main window: placement, lifecycle events, keys and full screen."""
import subprocess
import unittest

import hosttest

INDEX = """<!doctype html>
<html><head><meta charset="utf-8"><script src="kit.js"></script>
<style>body { margin: 0; } #big { width: 4000px; height: 4000px; }</style></head>
<body><p id="words" style="font-size:40px">Some selectable words</p>
<input id="field" value="abc"><div id="big"></div>
<div id="box" style="width:200px;height:100px;overflow:scroll"><div style="width:900px;height:900px"></div></div>
</body></html>
"""

SCREEN = (1280, 1024)
FULL = "_NET_WM_STATE_FULLSCREEN"


class WindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = hosttest.Display(*SCREEN)
        cls.addClassCleanup(cls.display.close)
        cls.app = hosttest.TempApp(INDEX)
        cls.addClassCleanup(cls.app.cleanup)

    def setUp(self):
        # Classic scroll bars, which would take room from the page.
        self.host = hosttest.Host(self.app.root, self.display, binary=hosttest.test_host_path(),
                                  env={"GTK_OVERLAY_SCROLLING": "0"})
        self.addCleanup(self.host.stop)
        self.host.wait_for("kit.ready")
        self.host.activate()

    def log(self):
        return self.host.execute("return kit.log")

    def clear_log(self):
        self.host.execute("kit.log = [];")

    def wait_log(self, entry):
        return self.host.wait_for("kit.log.indexOf(%r) >= 0 && kit.log" % entry)

    def wait_geometry(self, expected):
        return hosttest.wait_until(lambda: self.host.geometry() == expected and expected,
                                   what="geometry %r (now %r)" % (expected, self.host.geometry()))

    def test_opens_centred_with_the_designed_client_area(self):
        x, y, w, h = self.host.geometry()
        self.assertEqual((w, h), (1024, 768))
        self.assertEqual((x, y), ((SCREEN[0] - 1024) // 2, (SCREEN[1] - 768) // 2))
        self.assertEqual(self.host.execute("return [innerWidth, innerHeight]"), [1024, 768])

    def test_pause_and_resume_once_each(self):
        self.clear_log()
        self.host.minimize()
        self.wait_log("fired onPause")
        self.host.minimize()  # a second deactivation in a row sends nothing
        self.host.activate()
        self.wait_log("fired onResume")
        self.host.activate()
        # A statement posted after them has run, so nothing else is pending.
        self.host.execute("kit.call('HostProbe', 'nothing', []);"
                          "kit.call('Device', 'getDeviceInfo', []);")
        self.host.wait_for("kit.log.some(function (e) { return e.indexOf('success') === 0; })")
        events = [e for e in self.log() if e.startswith("fired")]
        self.assertEqual(events, ["fired onPause", "fired onResume"])

    def close_and_expect_destroy(self):
        self.host.execute("""tavrine.require('tavrine/channel').onDestroy.fire = function () {
            kit.record('destroy with bridge ' + kit.call('HostProbe', 'answer', [3]).value);
        };""")
        self.host.close()
        self.assertEqual(self.host.wait_exit(), 0)
        self.assertIn("kit destroy with bridge 3", self.host.console())

    def test_destroy_runs_before_the_window_goes(self):
        self.close_and_expect_destroy()

    def test_destroy_runs_also_while_paused(self):
        self.host.minimize()
        self.wait_log("fired onPause")
        self.close_and_expect_destroy()

    def test_every_key_down_runs_keydown_first_and_once(self):
        cases = [
            ("a", ["keydown", "page keydown a"]),
            ("shift+x", ["keydown", "page keydown Shift", "keydown", "page keydown X"]),
            # The letter alone is typing, not the copy chord: no paste events.
            ("c", ["keydown", "page keydown c"]),
            ("shift+c", ["keydown", "page keydown Shift", "keydown", "page keydown C"]),
            ("ctrl+c", ["keydown", "page keydown Control", "keydown", "event paste",
                        "paste document.paste();", "paste window.paste();", "page keydown c"]),
            ("BackSpace", ["keydown", "event backbutton", "page keydown Backspace"]),
        ]
        for keys, expected in cases:
            with self.subTest(keys=keys):
                self.clear_log()
                self.host.key(keys)
                last = expected[-1]
                self.wait_log(last)
                # A marker statement behind the key shows everything for it arrived.
                self.host.execute("kit.call('HostProbe', 'runAtOnce', ['kit.record(\"end\")']);")
                self.assertEqual(self.log(), expected + ["end"])

    def test_backspace_still_edits_and_backbutton_follows_the_platform_flag(self):
        self.host.execute("var f = document.getElementById('field'); f.focus();"
                          "f.setSelectionRange(3, 3);")
        for switch, fires in (("backButtonEventOff", False), ("backButtonEventOn", True)):
            with self.subTest(switch=switch):
                self.host.execute("kit.call('Platform', arguments[0], []);", switch)
                self.clear_log()
                self.host.key("BackSpace")
                self.wait_log("page keydown Backspace")
                self.assertEqual("event backbutton" in self.log(), fires)
        self.assertEqual(self.host.execute("return document.getElementById('field').value"), "a")

    def test_f11_toggles_full_screen_and_never_reaches_the_page(self):
        before = self.host.geometry()
        self.clear_log()
        self.host.key("F11")
        hosttest.wait_until(lambda: FULL in self.host.wm_state(), what="full screen")
        self.wait_geometry((0, 0) + SCREEN)
        self.host.wait_for("innerWidth === %d && innerHeight === %d" % SCREEN)
        self.host.key("F11")
        hosttest.wait_until(lambda: FULL not in self.host.wm_state(), what="normal window")
        self.wait_geometry(before)
        self.host.execute("kit.call('HostProbe', 'runAtOnce', ['kit.record(\"end\")']);")
        self.assertEqual(self.log(), ["keydown", "keydown", "end"])

    def test_escape_leaves_full_screen_and_reaches_the_page(self):
        before = self.host.geometry()
        self.host.key("F11")
        hosttest.wait_until(lambda: FULL in self.host.wm_state(), what="full screen")
        self.clear_log()
        self.host.key("Escape")
        hosttest.wait_until(lambda: FULL not in self.host.wm_state(), what="normal window")
        self.wait_geometry(before)
        self.wait_log("page keydown Escape")
        self.assertEqual(self.log()[0], "keydown")

    def test_maximize_turns_into_full_screen_and_f11_restores_the_placement(self):
        # A display of its own: the window manager of the shared one may
        # still hold the earlier tests' windows' states.
        self.host.stop()
        display = hosttest.Display(*SCREEN)
        self.addCleanup(display.close)
        self.host = hosttest.Host(self.app.root, display, binary=hosttest.test_host_path(),
                                  env={"GTK_OVERLAY_SCROLLING": "0"})
        self.addCleanup(self.host.stop)
        self.host.wait_for("kit.ready")
        self.host.activate()
        moved = (100, 60, 700, 500)
        self.host.driver.session_request("POST", "/window/rect", dict(
            zip(("x", "y", "width", "height"), moved)))
        self.wait_geometry(moved)
        self.host.maximize()
        hosttest.wait_until(lambda: FULL in self.host.wm_state(), what="full screen")
        self.wait_geometry((0, 0) + SCREEN)
        # The window manager's state, and the page's size, can change
        # before the host has seen the window's new state; F11 is meant
        # for a host that knows it is full screen.
        self.host.wait_for("innerWidth === %d && innerHeight === %d" % SCREEN)

        def host_full_screen():
            made = self.host.execute(
                "return kit.call('TeskCore', 'getFullSreenStatus', []).id")
            return self.host.wait_for("kit.results[%r]" % made)["message"] == 1
        hosttest.wait_until(host_full_screen, what="the host in full screen")
        self.host.key("F11")
        hosttest.wait_until(lambda: not (self.host.wm_state() & {
            FULL, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}),
            what="normal window")
        self.wait_geometry(moved)

    def test_client_area_has_a_minimum_size(self):
        self.host.driver.session_request("POST", "/window/rect", {"width": 200, "height": 100})
        hosttest.wait_until(lambda: self.host.geometry()[2:] != (1024, 768), what="a resize")
        w, h = self.host.geometry()[2:]
        self.assertEqual((w, h), (500, 240))

    def visible_windows(self):
        return set(self.host.input.search(""))

    def test_context_menu_only_over_selected_text(self):
        x, y = self.host.client_geometry()[:2]
        self.host.execute("window.menuEvents = 0; addEventListener('contextmenu',"
                          " function () { window.menuEvents++; }, true);")
        for clicks, selected in enumerate((False, True), 1):
            with self.subTest(selected=selected):
                if selected:
                    self.host.execute("""var r = document.createRange();
                        r.selectNodeContents(document.getElementById('words'));
                        getSelection().removeAllRanges(); getSelection().addRange(r);""")
                before = self.visible_windows()
                subprocess.run(["xdotool", "mousemove", str(x + 60), str(y + 40), "click", "3"],
                               env=self.host.env, check=True)
                if selected:
                    hosttest.wait_until(lambda: self.visible_windows() - before, what="a menu")
                    self.host.key("Escape")
                else:
                    # The page has had the click's context menu event; the
                    # host is asked for a menu after it, on the way this
                    # answer comes back, so a menu would be up by now.
                    self.host.wait_for("window.menuEvents === %d" % clicks)
                    self.assertEqual(self.visible_windows() - before, set())

    def test_no_scroll_bars(self):
        # The page is far larger than the window, yet nothing of the view
        # is taken by a scroll bar, and none is drawn on its edges.
        self.assertEqual(self.host.execute("""
            var root = document.documentElement, box = document.getElementById('box');
            return [root.clientWidth, root.clientHeight, root.scrollWidth > innerWidth,
                    box.clientWidth, box.clientHeight, box.scrollHeight > box.clientHeight];"""),
            [1024, 768, True, 200, 100, True])


if __name__ == "__main__":
    unittest.main()
