"""Only the application's own pages load in the view, and only they reach
the bridge; web addresses go to the user's browser."""
import http.server
import os
import threading
import time
import unittest

import hosttest

INDEX = """<!doctype html>
<html><head><meta charset="utf-8"><script src="kit.js"></script></head>
<body><p id="marker">application page</p></body></html>
"""

# Makes a file in the persistent root through whichever bridge it is given.
# Its query: "<how>:<file name>"; how is "parent" (it is a frame of the
# application's page) or "top" (it is the top document and frames one of
# the application's pages, whose bridge it then uses).
OUTSIDE = """<!doctype html><html><body><p>outside the application</p><script>
var ROOT = %(root)s, INNER = %(inner)s;
var query = decodeURIComponent(location.search.slice(1)).split(':');
function make(external) {
  try {
    external.TavrineExec('outside', 'File', 'getFile',
                         JSON.stringify([ROOT, query[1], {create: true}]));
  } catch (e) {}
}
if (query[0] === 'parent') {
  make(parent.external);
} else {
  var f = document.createElement('iframe');
  f.onload = function () { make(frames[0].external); };
  f.src = INNER;
  document.body.appendChild(f);
}
</script></body></html>
"""


def file_url(path):
    return "file://" + path


class _Pages(http.server.BaseHTTPRequestHandler):
    """A web page that would answer the application's page if it loaded."""
    seen = []

    def do_GET(self):
        _Pages.seen.append(self.path)
        body = ("<!doctype html><p>web page</p><script>"
                "try { top.postMessage('loaded ' + location.pathname, '*'); } catch (e) {}"
                "</script>").encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def serve_pages(test):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Pages)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    test.addCleanup(server.server_close)
    test.addCleanup(server.shutdown)
    return "http://127.0.0.1:%d" % server.server_address[1]


class IsolationCase(unittest.TestCase):
    home = None

    def setUp(self):
        self.display = hosttest.Display()
        self.addCleanup(self.display.close)
        self.app = hosttest.TempApp(INDEX, files={"www/inner.html": "<!doctype html><p>inside</p>"})
        self.addCleanup(self.app.cleanup)
        self.host = hosttest.Host(self.app.root, self.display, home=self.home)
        self.addCleanup(self.host.stop)
        self.host.wait_for("kit.ready")
        self.start = self.host.execute("window.stayed = true; return location.href")

    def settle(self, wait=1.0):
        """Lets a refused load have every chance to happen, then checks
        that the application's page is still there and still answers."""
        time.sleep(wait)
        later = self.host.execute("return kit.call('Device', 'getDeviceInfo', []).id")
        self.host.wait_for("kit.results[%r]" % later)
        self.assertEqual(self.host.execute("return location.href"), self.start)
        self.assertIs(self.host.execute("return window.stayed === true"), True)


class OutsideDocumentsTest(IsolationCase):
    def setUp(self):
        super().setUp()
        got = self.host.execute("return kit.call('File', 'requestFileSystem', [1, 0]).id")
        fs = self.host.wait_for("kit.results[%r]" % got)["message"]
        self.root_url = fs["root"]["fullPath"]
        self.root_path = self.root_url[len("file://"):]
        self.app.write("outside.html", OUTSIDE % {
            "root": repr(self.root_url), "inner": repr(file_url(self.app.path("www/inner.html")))})
        os.symlink("../outside.html", self.app.path("www/link.html"))

    def assert_not_made(self, name):
        time.sleep(1.0)
        self.assertFalse(os.path.exists(os.path.join(self.root_path, name)),
                         "a document outside www used the bridge")
        self.settle(wait=0)

    def test_frame_outside_www_cannot_use_the_page_bridge(self):
        self.host.execute("""
            var f = document.createElement('iframe');
            f.id = 'outside'; f.src = arguments[0];
            document.body.appendChild(f);""", file_url(self.app.path("outside.html?parent:by-frame")))
        self.assert_not_made("by-frame")
        self.assertEqual(self.host.execute(
            "return document.getElementById('outside').contentDocument.body.textContent"), "")

    def test_top_document_outside_www_is_refused(self):
        outside = file_url(self.app.path("outside.html"))
        link = file_url(self.app.path("www/link.html"))
        ways = [
            ("link", "var a = document.createElement('a'); a.href = arguments[0];"
                     " document.body.appendChild(a); a.click();", outside),
            ("location", "location.href = arguments[0];", outside),
            ("symlink", "location.href = arguments[0];", link),
            ("top", "window.open(arguments[0], '_top');", outside),
            ("window", "window.open(arguments[0]);", outside),
        ]
        for name, script, where in ways:
            with self.subTest(way=name):
                self.host.execute(script, where + "?top:by-" + name)
                self.assert_not_made("by-" + name)


class Browser:
    """A default browser of the test's own: a handler for web addresses in
    a private XDG data folder that writes each address it gets to a file."""

    def __init__(self, home):
        self.log = os.path.join(home.root, "opened.txt")
        apps = os.path.join(home.data, "applications")
        os.makedirs(apps)
        script = os.path.join(home.root, "browser.sh")
        with open(script, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % self.log)
        os.chmod(script, 0o755)
        schemes = ["http", "https", "mailto"]
        with open(os.path.join(apps, "test-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Test browser\nExec=%s %%u\n"
                    "MimeType=%s\n" % (script, "".join("x-scheme-handler/%s;" % s for s in schemes)))
        with open(os.path.join(home.config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n" + "".join(
                "x-scheme-handler/%s=test-browser.desktop\n" % s for s in schemes))

    def opened(self):
        try:
            with open(self.log) as f:
                return f.read().split()
        except FileNotFoundError:
            return []


class WebAddressTest(IsolationCase):
    def setUp(self):
        self.home = hosttest.Home()
        self.addCleanup(self.home.cleanup)
        self.browser = Browser(self.home)
        self.web = serve_pages(self)
        super().setUp()
        self.host.execute("window.addEventListener('message',"
                          " function (e) { kit.record('message ' + e.data); });")

    def test_web_addresses_open_in_the_browser(self):
        ways = [
            ("link", "var a = document.createElement('a'); a.href = arguments[0];"
                     " document.body.appendChild(a); a.click();", "/link"),
            ("blank", "var a = document.createElement('a'); a.href = arguments[0];"
                      " a.target = '_blank'; document.body.appendChild(a); a.click();", "/blank"),
            ("open", "window.open(arguments[0]);", "/open"),
            ("script", "location.href = arguments[0];", "/script"),
        ]
        for name, script, path in ways:
            with self.subTest(way=name):
                self.host.execute(script, self.web + path)
                hosttest.wait_until(lambda: self.web + path in self.browser.opened(),
                                    what="the browser given " + path)
                self.settle()
        self.host.execute("location.href = arguments[0];", "mailto:someone@example.org")
        hosttest.wait_until(lambda: "mailto:someone@example.org" in self.browser.opened(),
                            what="the mail address handed on")
        self.settle()
        self.assertEqual([m for m in self.host.console() if m.startswith("kit message")], [])

    def test_web_page_never_loads_in_a_frame(self):
        self.host.execute("""
            var f = document.createElement('iframe');
            f.id = 'web'; f.src = arguments[0];
            document.body.appendChild(f);""", self.web + "/frame")
        self.settle()
        self.assertEqual(self.host.execute(
            "return document.getElementById('web').contentDocument.body.textContent"), "")
        self.assertNotIn(self.web + "/frame", self.browser.opened())
        self.assertEqual([m for m in self.host.console() if m.startswith("kit message")], [])


if __name__ == "__main__":
    unittest.main()
