"""Termination signals and a lost web process."""
import os
import signal
import subprocess
import unittest

import hosttest

INDEX = """<!doctype html>
<html><head><meta charset="utf-8"><script src="kit.js"></script></head>
<body>x</body></html>
"""


def web_processes(host_pid):
    out = subprocess.run(["pgrep", "-P", str(host_pid), "-f", "WebKitWebProcess"],
                         capture_output=True, text=True).stdout
    return [int(p) for p in out.split()]


class SignalTest(unittest.TestCase):
    def test_termination_signals_close_as_the_close_box_does(self):
        with hosttest.Display() as display, hosttest.TempApp(INDEX) as app:
            for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                with self.subTest(signal=sig.name), hosttest.Host(app.root, display) as host:
                    host.wait_for("kit.ready")
                    host.execute("tavrine.require('tavrine/channel').onDestroy.fire ="
                                 " function () { kit.record('destroy'); };")
                    fs = os.path.join(host.home.data, "Tavrine", "fs")
                    def roots():
                        return sorted(n for n in os.listdir(fs) if not n.endswith(".lock"))
                    self.assertEqual(len(roots()), 2)  # persistent and temporary
                    host.proc.send_signal(sig)
                    self.assertEqual(host.wait_exit(), 0)
                    self.assertIn("kit destroy", host.console())
                    self.assertEqual(roots(), ["persistent"])

    def test_a_crashed_web_process_reloads_once_then_the_host_gives_up(self):
        with hosttest.Display() as display, hosttest.TempApp(INDEX) as app, \
                hosttest.Host(app.root, display) as host:
            host.wait_for("kit.ready")
            first = web_processes(host.proc.pid)
            self.assertTrue(first)
            for pid in first:
                os.kill(pid, signal.SIGKILL)
            hosttest.wait_until(lambda: "loading the start page again" in host.output(),
                                what="the report of the crash")
            # WebDriver ends its session with the page; the page's console
            # shows the start page ready a second time, in a new process.
            hosttest.wait_until(lambda: host.console().count("kit fired onNativeReady") == 2,
                                timeout=30, what="the start page loaded again")
            self.assertTrue(host.running())
            self.assertNotEqual(web_processes(host.proc.pid), first)
            for pid in web_processes(host.proc.pid):
                os.kill(pid, signal.SIGKILL)
            self.assertEqual(host.wait_exit(timeout=30), 70)
            self.assertIn("crashed again; giving up", host.output())


if __name__ == "__main__":
    unittest.main()
