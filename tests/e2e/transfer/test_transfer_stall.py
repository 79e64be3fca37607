"""A transfer that stalls does not freeze the host: while the page's
download or upload waits on a server on 127.0.0.1 that accepts and never
answers, the window still takes the close box, which runs onDestroy in
the page, ends the transfer and the host as any close does. The host runs
with the transfer bounds of a release (30 s to receive), far longer than
the test waits for it to end."""
import json
import os
import re
import unittest

import hosttest
from support.raw_server import SilentServer

INDEX = """<!doctype html>
<html><head><meta charset="utf-8"><script src="kit.js"></script></head>
<body><p>transfer stall</p></body></html>
"""


class TransferStallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = hosttest.Display()
        cls.addClassCleanup(cls.display.close)
        cls.app = hosttest.TempApp(INDEX)
        cls.addClassCleanup(cls.app.cleanup)

    def setUp(self):
        os.environ.pop("TAVRINE_TEST_HTTP_TIMEOUTS", None)
        self.server = SilentServer()
        self.addCleanup(self.server.close)
        self.host = hosttest.Host(self.app.root, self.display)
        self.addCleanup(self.host.stop)
        self.host.wait_for("kit.ready")
        self.host.window_id()

    def persistent_root(self):
        call = self.host.execute("return kit.call('File', 'requestFileSystem', [1, 0]);")
        result = self.host.wait_for("kit.results[%s]" % json.dumps(call["id"]))
        return re.search(r"file://[^'\"]+", json.dumps(result["message"])).group(0)

    def stall_then_close(self, action, args):
        # The call blocks the page until it answers, so it is made from a
        # timer that fires after the driver's script has returned.
        self.host.execute("setTimeout(function () { kit.call('FileTransfer', %s, %s); }, 500);"
                          % (json.dumps(action), json.dumps(args)))
        self.assertTrue(self.server.accepted.wait(15), "the transfer never reached the server")
        self.assertTrue(self.server.waiting(), "the transfer ended before the close")
        self.host.close()
        self.assertEqual(self.host.wait_exit(timeout=20), 0)
        self.assertIn("kit fired onDestroy", self.host.console())

    def test_a_close_during_a_stalled_download(self):
        root = self.persistent_root()
        self.stall_then_close("download", ["http://127.0.0.1:%d/a" % self.server.port,
                                           root + "/stalled.bin"])

    def test_a_close_during_a_stalled_upload(self):
        root = self.persistent_root()
        call = self.host.execute("return kit.call('File', 'getFile', [%s, 'up.txt', {create: true}]);"
                                 % json.dumps(root))
        self.host.wait_for("kit.results[%s]" % json.dumps(call["id"]))
        self.stall_then_close("upload", [root + "/up.txt", "http://127.0.0.1:%d/up" % self.server.port,
                                         None, None, None, None, None, None])


if __name__ == "__main__":
    unittest.main()
