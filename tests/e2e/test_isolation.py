"""Only the application's own pages load in the view, and only they reach
the bridge; web addresses go to the user's browser."""
import http.server
import os
import threading
import unittest

import hosttest
from support.hostcase import HostCase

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


# A refused load leaves no trace in the page, so the page waits for a
# fence instead: a frame of the application that loads three of its pages
# one after the other, each through the same policy decisions and loading
# as the load asked for before it.
FENCE = """
var done = arguments[arguments.length - 1], f = document.createElement('iframe'), left = 3;
f.onload = function () {
  if (--left > 0) { f.contentWindow.location.replace('fence.html?' + left); return; }
  f.remove();
  done(true);
};
f.src = 'fence.html?3';
document.body.appendChild(f);
"""


class IsolationCase(HostCase):
    INDEX = INDEX
    FILES = {"www/inner.html": "<!doctype html><p>inside</p>",
             "www/fence.html": "<!doctype html><p>fence</p>"}

    def setUp(self):
        super().setUp()
        self.host.wait_for("kit.ready")
        self.start = self.host.execute("window.stayed = true; return location.href")

    def settle(self):
        """Waits until a refused load would have happened (a fence of loads
        after it, then a round trip through the bridge), then checks that
        the application's page is still there, still answers, and was not
        told again that it is ready."""
        self.assertIs(self.host.execute_async(FENCE), True)
        self.barrier()
        self.assertEqual(self.host.execute("return location.href"), self.start)
        self.assertIs(self.host.execute("return window.stayed === true"), True)
        self.assertEqual(self.host.execute("return kit.ready"), 1)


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
        self.settle()
        self.assertFalse(os.path.exists(os.path.join(self.root_path, name)),
                         "a document outside www used the bridge")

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



# The two ends of a link the test keeps turning while the application
# loads it: a page of the application, and one outside it that says it ran
# and tries the bridge, its own and its parent's, each call leaving a file
# in the persistent root. Their query is the load's number.
RACE_INSIDE = """<!doctype html><script>
parent.postMessage('inside ' + location.search.slice(1), '*');
</script>"""

RACE_OUTSIDE = """<!doctype html><script>
var ROOT = %(root)s, n = location.search.slice(1);
function make(external, name) {
  try {
    external.TavrineExec('race', 'File', 'getFile',
                         JSON.stringify([ROOT, name, {create: true}]));
  } catch (e) {}
}
make(window.external, 'own-' + n);
make(parent.external, 'parent-' + n);
parent.postMessage('outside ' + n, '*');
</script>"""

# Loads race.html into frames, a batch at a time. A refused load leaves no
# trace in the page, so a batch is over once a fence frame has loaded
# three pages one after the other (each a load like the batch's own); the
# batch's frames then go, and with them any load still on its way.
RACE_LOADS = """
var loads = arguments[0], batch = arguments[1];
var seen = kit.race = {inside: 0, outside: 0, done: false};
window.addEventListener('message', function (e) {
  var what = String(e.data).split(' ')[0];
  if (what === 'inside' || what === 'outside') seen[what]++;
});
function fence(then) {
  var f = document.createElement('iframe'), left = 3;
  f.onload = function () {
    if (--left > 0) { f.contentWindow.location.replace('fence.html?' + left); return; }
    f.remove();
    then();
  };
  f.src = 'fence.html?3';
  document.body.appendChild(f);
}
function run(first) {
  if (first >= loads) { seen.done = true; return; }
  var frames = [];
  for (var i = first; i < first + batch; i++) {
    var f = document.createElement('iframe');
    f.src = 'race.html?' + i;
    document.body.appendChild(f);
    frames.push(f);
  }
  fence(function () {
    frames.forEach(function (f) { f.remove(); });
    run(first + batch);
  });
}
run(0);
"""


class LinkTest(IsolationCase):
    """A link in www turned between a page inside and one outside while
    it loads: whatever the link names when it is read, outside content
    never runs and never reaches the bridge."""

    LOADS = 300

    def setUp(self):
        super().setUp()
        got = self.host.execute("return kit.call('File', 'requestFileSystem', [1, 0]).id")
        fs = self.host.wait_for("kit.results[%r]" % got)["message"]
        self.root_path = fs["root"]["fullPath"][len("file://"):]
        self.app.write("outside.html", RACE_OUTSIDE % {"root": repr(fs["root"]["fullPath"])})
        self.app.write("www/inside.html", RACE_INSIDE)
        self.app.write("www/fence.html", "<!doctype html><p>fence</p>")
        self.race = self.app.path("www/race.html")
        os.symlink("inside.html", self.race)

    def turn_link(self, stop):
        ends, spare, n = ("../outside.html", "inside.html"), self.race + ".next", 0
        while not stop.is_set():
            os.symlink(ends[n % 2], spare)
            os.replace(spare, self.race)
            n += 1

    def test_turned_link_brings_no_outside_content(self):
        stop = threading.Event()
        turner = threading.Thread(target=self.turn_link, args=(stop,), daemon=True)
        turner.start()
        try:
            self.host.execute(RACE_LOADS, self.LOADS, 10)
            seen = self.host.wait_for("kit.race.done && kit.race", timeout=120)
        finally:
            stop.set()
            turner.join()
        made = sorted(os.listdir(self.root_path))
        self.assertEqual((seen["outside"], made), (0, []),
                         "outside content ran in %d frames; calls from it made %d files"
                         % (seen["outside"], len(made)))
        # The link still works while it names the page inside.
        self.assertGreater(seen["inside"], 0)
        self.settle()

    def test_links_inside_www_load_the_file_they_name(self):
        """A document reached through a link inside www loads under the
        name of the file the link names, with the bridge; what a page
        loads through a link out of www still loads."""
        self.app.write("www/sub/page.html", "<!doctype html><script src='../kit.js'></script>"
                                            "<p id='marker'>linked page</p>")
        self.app.write("shared/lib.js", "window.sharedLoaded = true;")
        os.symlink("sub/page.html", self.app.path("www/linked.html"))
        os.symlink("../shared/lib.js", self.app.path("www/lib.js"))
        own = file_url(os.path.realpath(self.app.path("www/sub/page.html")))
        self.host.execute("""
            var s = document.createElement('script'); s.src = 'lib.js';
            document.head.appendChild(s);
            var f = document.createElement('iframe'); f.id = 'linked'; f.src = 'linked.html';
            document.body.appendChild(f);""")
        self.host.wait_for("window.sharedLoaded")
        self.assertEqual(self.host.wait_for("""
            var w = document.getElementById('linked').contentWindow;
            return w.kit && w.location.href + ' ' + typeof w.external.TavrineExec""".join(
            ["(function () {", "})()"])), own + " function")
        self.host.execute("location.href = 'linked.html';")
        self.host.wait_for("location.href === %r && window.kit && kit.ready" % own)
        got = self.host.execute("return kit.call('Device', 'getDeviceInfo', []).id")
        self.assertTrue(self.host.wait_for("kit.results[%r]" % got)["ok"])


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
