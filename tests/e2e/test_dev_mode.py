"""`tavrine --dev`: the page's console on standard error, the page loaded
again once for a burst of changes under www (new folders included), F5
and Ctrl+R reload, F12 opens the inspector."""
import os
import re
import unittest

import hosttest

# Every load counts itself in the session's storage, which a reload keeps.
INDEX = """<!doctype html>
<html><head><meta charset="utf-8"><script src="kit.js"></script>
<script>
  var loads = Number(sessionStorage.getItem('loads') || 0) + 1;
  sessionStorage.setItem('loads', loads);
  console.log('page load ' + loads);
</script></head>
<body><p>dev</p></body></html>
"""


class DevModeTest(unittest.TestCase):
    def setUp(self):
        self.display = hosttest.Display()
        self.addCleanup(self.display.close)
        self.app = hosttest.TempApp(INDEX, {"www/app.js": "1;\n", "www/sub/style.css": "p{}\n"})
        self.addCleanup(self.app.cleanup)

    def start(self):
        host = hosttest.Host(self.app.root, self.display, args=["--dev", self.app.root],
                             console=False)
        self.addCleanup(host.stop)
        host.wait_for("kit.ready && loads === 1")
        return host

    def loads(self, host, n):
        host.wait_for("typeof loads !== 'undefined' && loads === %d" % n, timeout=20)
        hosttest.wait_until(lambda: ("page load %d" % n) in host.output(),
                            what="the console line of load %d" % n)

    def reload_lines(self, host):
        return re.findall(r"tavrine: (\S+) changed.*; reloading", host.output())

    def test_a_burst_of_changes_reloads_once(self):
        host = self.start()
        # The console reaches standard error without TAVRINE_CONSOLE.
        self.assertIn("page load 1", host.output())
        for i in range(5):
            self.app.write("www/app.js", "%d;\n" % i)
        self.app.write("www/sub/style.css", "p{color:red}\n")
        os.makedirs(self.app.path("www/new"))
        self.loads(host, 2)
        # A file in a folder made while the host runs, then one more change:
        # the next reload names it, and no other came between.
        self.app.write("www/new/late.txt", "late\n")
        hosttest.wait_until(lambda: "www/new/late.txt" in " ".join(self.reload_lines(host)),
                            what="the reload for www/new/late.txt")
        self.loads(host, 3)
        self.assertEqual(len(self.reload_lines(host)), 2, host.output())
        self.assertEqual(host.execute("return loads"), 3)

    def test_keys_reload_and_open_the_inspector(self):
        host = self.start()
        host.key("F5")
        self.loads(host, 2)
        host.key("ctrl+r")
        self.loads(host, 3)
        self.assertEqual(self.reload_lines(host), [])
        # The inspector docks in the window, below or beside the page.
        area = host.execute("return innerWidth * innerHeight")
        host.key("F12")
        hosttest.wait_until(lambda: host.execute("return innerWidth * innerHeight") < area,
                            what="the inspector beside the page")


if __name__ == "__main__":
    unittest.main()
