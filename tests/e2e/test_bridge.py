"""The page's bridge to the native services, through the real host."""
import json
import os
import socket
import struct
import sys
import unittest

import hosttest
from support.hostcase import start_page_host

HR = {
    "E_FAIL": -2147467259,
    "DISP_E_MEMBERNOTFOUND": -2147352573,
    "DISP_E_TYPEMISMATCH": -2147352571,
    "DISP_E_BADPARAMCOUNT": -2147352562,
}

INDEX = """<!doctype html>
<html><head><meta charset="utf-8"><script src="kit.js"></script></head>
<body><p id="marker">bridge test page</p>
<script>
  // Made while the document is still loading: its result is dropped.
  kit.early = kit.call('Device', 'getDeviceInfo', []);
</script></body></html>
"""

# Each case: script arguments of TavrineExec (as JS source), expected failure.
FAILURES = [
    ("'a', 'Device', 'getDeviceInfo'", "DISP_E_BADPARAMCOUNT"),
    ("'a', 'Device', 'getDeviceInfo', '[]', 'x'", "DISP_E_BADPARAMCOUNT"),
    ("", "DISP_E_BADPARAMCOUNT"),
    ("1, 'Device', 'getDeviceInfo', '[]'", "DISP_E_TYPEMISMATCH"),
    ("'a', 2, 'getDeviceInfo', '[]'", "DISP_E_TYPEMISMATCH"),
    ("'a', 'Device', null, '[]'", "DISP_E_TYPEMISMATCH"),
    ("'a', 'Device', 'getDeviceInfo', undefined", "DISP_E_TYPEMISMATCH"),
    ("'a', new String('Device'), 'getDeviceInfo', '[]'", "DISP_E_TYPEMISMATCH"),
    ("'a', 'device', 'getDeviceInfo', '[]'", "DISP_E_MEMBERNOTFOUND"),
    ("'a', 'NoSuchService', 'x', '[]'", "DISP_E_MEMBERNOTFOUND"),
    ("'a', 'Device', 'noSuchAction', '[]'", "DISP_E_MEMBERNOTFOUND"),
    ("'a', 'HostProbe', 'fail', '[]'", "E_FAIL"),
    ("'a', 'HostProbe', 'answer', '[\"x\"]'", "E_FAIL"),
]


class BridgeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display, cls.app, cls.host = start_page_host(INDEX, cls.addClassCleanup)

    def test_call_returns_before_its_results_which_come_in_order(self):
        got = self.host.execute("""
            var a = kit.call('Device', 'getDeviceInfo', []);
            var b = kit.call('Device', 'getDeviceInfo', []);
            return {a: a, b: b, undef: typeof a.value === 'undefined',
                    early: (a.id in kit.results) || (b.id in kit.results)};""")
        self.assertNotIn("error", got["a"])
        self.assertTrue(got["undef"])
        self.assertFalse(got["early"], "a result ran inside the call that caused it")
        a, b = got["a"]["id"], got["b"]["id"]
        self.host.wait_for("kit.results[%r] && kit.results[%r]" % (a, b))
        log = self.host.execute("return kit.log")
        self.assertLess(log.index("success " + a), log.index("success " + b))
        result = self.host.execute("return kit.results[%r]" % a)
        self.assertEqual(result["status"], 1)
        self.assertFalse(result["keepCallback"])
        self.assertEqual(result["message"]["platform"], "Windows")
        self.assertRegex(result["message"]["uuid"], r"^[0-9a-f-]{36}$")

    def test_failures_throw_errors_carrying_the_hresult(self):
        for args, name in FAILURES:
            with self.subTest(args=args):
                got = self.host.execute("""
                    try { window.external.TavrineExec(%s); return null; }
                    catch (e) { return [e instanceof Error, e.number, e.message]; }""" % args)
                self.assertIsNotNone(got, "the call did not throw")
                is_error, number, message = got
                self.assertTrue(is_error)
                self.assertEqual(number, HR[name])
                self.assertIn(name, message)
        # None of them produced a callback.
        self.assertEqual(self.host.execute("return 'a' in kit.results"), False)

    def test_member_is_found_under_any_letter_case(self):
        got = self.host.execute("""
            var e = window.external, out = {};
            ['TavrineExec', 'tavrineexec', 'TAVRINEEXEC', 'tAvRiNeExEc'].forEach(function (n) {
              out[n] = typeof e[n] === 'function' && (n in e) &&
                       e[n]('x', 'HostProbe', 'answer', '[5]') === 5;
            });
            out.other = typeof e.TavrineExecs + '/' + ('Tavrine' in e);
            return out;""")
        self.assertEqual(got, {"TavrineExec": True, "tavrineexec": True, "TAVRINEEXEC": True,
                               "tAvRiNeExEc": True, "other": "undefined/false"})

    def test_result_value_is_the_return_value(self):
        got = self.host.execute("""
            return [kit.call('HostProbe', 'answer', [42]).value,
                    kit.call('HostProbe', 'answer', [-7]).value,
                    typeof kit.call('HostProbe', 'nothing', []).value];""")
        self.assertEqual(got, [42, -7, "undefined"])

    def test_statements_run_at_once_inside_the_call(self):
        got = self.host.execute("""
            window.counter = 0;
            kit.call('HostProbe', 'runAtOnce', ['window.counter += 1;']);
            var after = window.counter;
            // The statement makes a call of its own while the outer one waits.
            kit.call('HostProbe', 'runAtOnce',
                     ["window.inner = kit.call('HostProbe', 'answer', [9]).value;"]);
            return [after, window.inner];""")
        self.assertEqual(got, [1, 9])

    def test_posted_statements_keep_order_and_isolation(self):
        self.host.execute("""
            kit.seq = [];
            kit.call('HostProbe', 'postMany', ['kit.seq.push(kit.seq.length);', 300]);
            kit.call('HostProbe', 'postMany', ['kit.seq.push("a");', 1]);
            kit.call('HostProbe', 'postMany', ['throw new Error("posted failure");', 1]);
            kit.call('HostProbe', 'postMany', ['kit.seq.push("b");', 1]);
            kit.call('HostProbe', 'postMany', ['kit.seq.push(', 1]);
            kit.call('HostProbe', 'postMany', ['kit.seq.push("c");', 1]);""")
        seq = self.host.wait_for("kit.seq.length >= 303 && kit.seq")
        self.assertEqual(seq, list(range(300)) + ["a", "b", "c"])

    def test_one_batch_isolates_each_statement(self):
        # Posted by one call, these travel and run together; the one that
        # throws and the one that does not parse cost only themselves.
        self.host.execute("""
            kit.iso = [];
            kit.call('HostProbe', 'postEach', [['kit.iso.push(1);', 'throw new Error("x");',
                'kit.iso.push(2);', 'kit.iso.push(', 'kit.iso.push(3); // a comment',
                'kit.iso.push(4);']]);""")
        self.assertEqual(self.host.wait_for("kit.iso.length >= 4 && kit.iso"), [1, 2, 3, 4])

    def test_results_of_calls_made_by_posted_statements_come_after_them(self):
        self.host.execute(r"""
            kit.nest = [];
            kit.call('HostProbe', 'postEach', [[
                "kit.nest.push('a'); Promise.resolve().then(function () { kit.nest.push('micro'); });" +
                "kit.call('HostProbe', 'postMany', ['kit.nest.push(\"inner\");', 1]);",
                "kit.nest.push('b');"]]);""")
        self.assertEqual(self.host.wait_for("kit.nest.length >= 4 && kit.nest"),
                         ["a", "b", "micro", "inner"])

    def test_large_bursts_arrive_whole_and_in_order(self):
        self.host.execute("""
            kit.burst = [];
            kit.call('HostProbe', 'postMany', ['kit.burst.push(kit.burst.length);', 100000]);
            // Three statements of 12 MB: more than one frame's worth.
            var big = 'x'.repeat(12 << 20), each = [];
            kit.big = [];
            for (var i = 0; i < 3; i++) each.push('kit.big.push(' + i + ' + "' + big + '".length);');
            kit.call('HostProbe', 'postEach', [each]);""")
        got = self.host.wait_for("""kit.burst.length >= 100000 && kit.big.length >= 3 &&
            [kit.burst.length, kit.burst.every(function (v, i) { return v === i; }), kit.big]""",
                                 timeout=60)
        self.assertEqual(got, [100000, True, [12 << 20, (12 << 20) + 1, (12 << 20) + 2]])

    def test_posts_from_another_thread_while_the_page_makes_large_calls(self):
        # Neither side may end up waiting on the other while both write.
        failed = self.host.execute("""
            kit.threaded = [];
            kit.call('HostProbe', 'postFromThread', ['kit.threaded.push(kit.threaded.length);',
                                                     100000]);
            var arg = '["' + 'y'.repeat(1 << 20) + '"]', failed = 0;
            for (var i = 0; i < 100; i++)
              if ('error' in kit.call('HostProbe', 'nothing', arg)) failed++;
            return failed;""")
        self.assertEqual(failed, 0)
        got = self.host.wait_for("""kit.threaded.length >= 100000 &&
            [kit.threaded.length, kit.threaded.every(function (v, i) { return v === i; })]""",
                                 timeout=60)
        self.assertEqual(got, [100000, True])

    def test_result_posted_before_the_document_completed_is_dropped(self):
        early = self.host.execute("return kit.early")
        self.assertNotIn("error", early)
        # A later result arrives, so the early one had every chance to.
        later = self.host.execute("return kit.call('Device', 'getDeviceInfo', []).id")
        self.host.wait_for("kit.results[%r]" % later)
        self.assertEqual(self.host.execute("return %r in kit.results" % early["id"]), False)

    def test_native_ready_fired_once(self):
        self.assertEqual(self.host.execute("return kit.ready"), 1)
        self.assertEqual(self.host.console().count("kit fired onNativeReady"), 1)


class FramesTest(unittest.TestCase):
    """Only documents from the application's own www folder get the bridge
    (documents from elsewhere never load: tests/e2e/test_isolation.py)."""

    def setUp(self):
        self.display = hosttest.Display()
        self.addCleanup(self.display.close)
        self.app = hosttest.TempApp(INDEX, files={"www/inner.html": "<!doctype html><p>inside www</p>"})
        self.addCleanup(self.app.cleanup)
        self.host = hosttest.Host(self.app.root, self.display)
        self.addCleanup(self.host.stop)
        self.host.wait_for("kit.ready")

    def test_data_frame_gets_no_external(self):
        self.host.execute("""
            window.addEventListener('message', function (e) { kit.frameSaw = e.data; });
            var f = document.createElement('iframe');
            f.src = 'data:text/html,<script>parent.postMessage(' +
                    '"external:" + typeof window.external, "*")</' + 'script>';
            document.body.appendChild(f);""")
        self.assertEqual(self.host.wait_for("kit.frameSaw"), "external:undefined")
        self.assertEqual(self.host.execute("return typeof window.external.TavrineExec"),
                         "function")

    def test_navigation_inside_www_keeps_the_bridge(self):
        url = "file://" + self.app.path("www/inner.html")
        self.host.execute("location.href = arguments[0];", url)
        self.host.wait_for("location.href === %r && document.readyState === 'complete'" % url)
        self.assertEqual(self.host.execute(
            "return typeof (window.external && window.external.TavrineExec)"), "function")


# Speaks the bridge's frames (shell/webext/protocol.h). As a script, run by
# the test host as a process of its own: argv log, socket, token; it tries
# the spent token again and an idle connection, and writes what happened.
REPLAY = r"""
import json, socket, struct, sys, time

HELLO, CALL = 1, 2


def frame(kind, payload):
    return struct.pack("=II", kind, len(payload)) + payload


def call(*texts):
    out = struct.pack("=I", len(texts))
    for t in texts:
        b = t.encode()
        out += struct.pack("=II", 1, len(b)) + b
    return out


def attempt(path, hello, limit=15):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(path)
    s.settimeout(limit)
    start = time.monotonic()
    try:
        if hello is not None:
            s.sendall(frame(HELLO, hello) + frame(CALL, call(
                "replay", "HostProbe", "postMany", '["window.replayed = true;", 1]')))
        got = s.recv(64)
    except (ConnectionResetError, BrokenPipeError):
        # The host may close the connection before the call is written.
        got = b""
    except socket.timeout:
        got = None
    s.close()
    return {"closed": got == b"", "answered": bool(got), "after": time.monotonic() - start}


if __name__ == "__main__":
    log, path, token = sys.argv[1:4]
    out = {"path": path, "token": token, "replay": attempt(path, token.encode()),
           "idle": attempt(path, None)}
    with open(log + ".part", "w") as f:
        json.dump(out, f)
    import os
    os.rename(log + ".part", log)
"""


class BridgeSocketTest(unittest.TestCase):
    """The socket serves the host's own web processes, each token once."""

    def test_replayed_hello_and_idle_connections_are_refused(self):
        display, app, host = start_page_host(INDEX, self.addCleanup)
        script = os.path.join(app.root, "replay.py")
        with open(script, "w") as f:
            f.write(REPLAY)
        log = os.path.join(app.root, "replay.json")
        got = host.execute("return kit.call('HostProbe', 'replayHello', Array.prototype.slice.call(arguments))",
                           sys.executable, script, log)
        self.assertNotIn("error", got)
        hosttest.wait_until(lambda: os.path.exists(log), timeout=30, what="the replaying process")
        with open(log) as f:
            seen = json.load(f)
        self.assertEqual(len(seen["token"]), 64)
        # From a process the host started: the token is spent.
        self.assertEqual((seen["replay"]["closed"], seen["replay"]["answered"]), (True, False))
        # Without a hello the connection is closed within its limit.
        self.assertEqual((seen["idle"]["closed"], seen["idle"]["answered"]), (True, False))
        self.assertGreater(seen["idle"]["after"], 1)
        # From the test process, which the host did not start.
        sys.path.insert(0, app.root)
        import replay
        mine = replay.attempt(seen["path"], seen["token"].encode())
        self.assertEqual((mine["closed"], mine["answered"]), (True, False))
        # The page's own connection still serves, and none of the calls ran:
        # the host was done with those connections before this call came,
        # and it posts statements in order, so a replayed statement would
        # have run before this one.
        host.execute("kit.call('HostProbe', 'postMany', ['window.after = !window.replayed;', 1])")
        self.assertIs(host.wait_for("window.after !== undefined && [window.after]")[0], True)
        self.assertIsNone(host.execute("return window.replayed"))


# Speaks the bridge's frames as a slow or stalled web process would. Run
# by the test host as a process of its own: argv log, socket, three fresh
# tokens. Writes <log>.sent once its two partial frames are out, and
# <log>.hello-closed when the host has closed the first.
PEER = r"""
import json, os, socket, struct, sys, threading, time

HELLO, CALL, RESULT, EVAL, EVAL_DONE = 1, 2, 3, 4, 5
LIMIT = 40  # the longest this waits for the host to do anything


def frame(kind, payload):
    return struct.pack("=II", kind, len(payload)) + payload


def call(*texts):
    out = struct.pack("=I", len(texts))
    for t in texts:
        b = t.encode()
        out += struct.pack("=II", 1, len(b)) + b
    return out


def connect(path):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(path)
    s.settimeout(LIMIT)
    return s


def read_exact(s, n):
    got = b""
    while len(got) < n:
        part = s.recv(n - len(got))
        if not part:
            raise ConnectionResetError
        got += part
    return got


def read_frame(s):
    kind, length = struct.unpack("=II", read_exact(s, 8))
    return kind, read_exact(s, length)


def until_closed(s, start):
    # Seconds from `start` until the host closed the connection, None when
    # it was still open after LIMIT; what it sends meanwhile is counted.
    sent = 0
    try:
        while True:
            got = s.recv(65536)
            if not got:
                break
            sent += len(got)
    except ConnectionResetError:
        pass
    except socket.timeout:
        return None, sent
    return time.monotonic() - start, sent


def partial_hello(path, out, sent):
    s = connect(path)
    start = time.monotonic()
    s.sendall(struct.pack("=II", HELLO, 64) + b"0123456789")
    sent.release()
    out["hello"] = until_closed(s, start)
    open(log + ".hello-closed", "w").close()


def partial_call(path, token, out, sent):
    s = connect(path)
    s.sendall(frame(HELLO, token))
    start = time.monotonic()
    s.sendall(struct.pack("=II", CALL, 100) + b"0123456789")
    sent.release()
    out["call"] = until_closed(s, start)


def trickle(path, token, out):
    # A hello and a call a byte at a time, each whole well within the limits.
    s = connect(path)
    for b in frame(HELLO, token) + frame(CALL, call("t", "HostProbe", "answer", "[7]")):
        s.sendall(bytes([b]))
        time.sleep(0.01)  # the trickle's pace: what is tested, not a wait
    kind, payload = read_frame(s)
    hr, has_value, value, _ = struct.unpack("=iIiI", payload[:16])
    out["trickle"] = [kind, hr, has_value, value]


def stalled_statement(path, token, out):
    # A call that runs a statement at once, whose end never comes whole.
    s = connect(path)
    s.sendall(frame(HELLO, token) + frame(CALL, call(
        "s", "HostProbe", "runAtOnce", '["window.stalled = true;"]')))
    kind, _ = read_frame(s)
    start = time.monotonic()
    s.sendall(struct.pack("=II", EVAL_DONE, 0)[:3])
    out["statement"] = [kind] + list(until_closed(s, start))


if __name__ == "__main__":
    log, path = sys.argv[1:3]
    tokens = [t.encode() for t in sys.argv[3:6]]
    out = {}
    sent = threading.Semaphore(0)
    threads = [threading.Thread(target=partial_hello, args=(path, out, sent)),
               threading.Thread(target=partial_call, args=(path, tokens[0], out, sent)),
               threading.Thread(target=trickle, args=(path, tokens[1], out))]
    for t in threads[:2]:
        t.start()
    # Both partial frames are on their way before the test makes its call.
    sent.acquire()
    sent.acquire()
    open(log + ".sent", "w").close()
    threads[2].start()
    for t in threads:
        t.join()
    # The host holds its main loop while it waits inside a call, so this
    # one runs alone.
    stalled_statement(path, tokens[2], out)
    with open(log + ".part", "w") as f:
        json.dump(out, f)
    os.rename(log + ".part", log)
"""


class BridgeFramesTest(unittest.TestCase):
    """A frame that does not come whole holds up only its own connection,
    and only for a while."""

    def test_partial_frames_stall_nothing_and_are_closed(self):
        display, app, host = start_page_host(INDEX, self.addCleanup)
        script = os.path.join(app.root, "peer.py")
        with open(script, "w") as f:
            f.write(PEER)
        log = os.path.join(app.root, "peer.json")
        got = host.execute("return kit.call('HostProbe', 'startPeer', "
                           "Array.prototype.slice.call(arguments))", sys.executable, script, log, 3)
        self.assertNotIn("error", got)
        hosttest.wait_until(lambda: os.path.exists(log + ".sent"), timeout=30,
                            what="the peer's partial frames")
        # The page's calls are served while the partial frames wait, well
        # before the host closes the first of them.
        self.assertEqual(host.execute("return kit.call('HostProbe', 'answer', [5]).value"), 5)
        self.assertFalse(os.path.exists(log + ".hello-closed"),
                         "the page's call waited for another connection's frame")
        hosttest.wait_until(lambda: os.path.exists(log), timeout=90, what="the peer's report")
        with open(log) as f:
            seen = json.load(f)
        # Closed within their limits (5 s for a hello, 10 s for a frame),
        # unanswered.
        hello_after, hello_sent = seen["hello"]
        self.assertIsNotNone(hello_after, "a partial hello kept its connection: %s" % seen)
        self.assertGreater(hello_after, 1)
        self.assertLess(hello_after, 9)
        call_after, call_sent = seen["call"]
        self.assertIsNotNone(call_after, "a partial call kept its connection: %s" % seen)
        self.assertGreater(call_after, 1)
        self.assertLess(call_after, 20)
        self.assertEqual((hello_sent, call_sent), (0, 0))
        # A frame trickled in a byte at a time is still a frame.
        self.assertEqual(seen["trickle"], [3, 0, 1, 7])
        # A web process that never finishes a statement run at once in its
        # call loses its connection after 5 s, and its call gets no answer.
        kind, after, sent = seen["statement"]
        self.assertEqual(kind, 4)
        self.assertIsNotNone(after, "the host waited for the statement's end for good: %s" % seen)
        self.assertLess(after, 12)
        self.assertEqual(sent, 0)
        # The page's own connection still serves.
        self.assertEqual(host.execute("return kit.call('HostProbe', 'answer', [6]).value"), 6)



class LateStatementTest(unittest.TestCase):
    """A statement run at once in a call that takes longer than the host
    waits with its main loop stopped: the wait goes on with the main loop
    running, and the page keeps its bridge."""

    BOUND_MS = 200  # the host's in-call bound, shortened for the test

    @classmethod
    def setUpClass(cls):
        cls.display, cls.app, cls.host = start_page_host(
            INDEX, cls.addClassCleanup, env={"TAVRINE_TEST_IN_CALL_MS": str(cls.BOUND_MS)})

    def test_slow_statements_end_inside_their_call(self):
        # Each statement computes for three bounds; the second makes calls
        # of its own, one of which runs another slow statement.
        got = self.host.execute("""
            window.spin = function () { var end = Date.now() + %d; while (Date.now() < end) {} };
            window.order = [];
            var innermost = 'spin(); order.push("innermost");';
            var first = kit.call('HostProbe', 'runAtOnce', ['spin(); order.push("first");']);
            order.push('after first');
            var second = kit.call('HostProbe', 'runAtOnce', [
                'spin(); order.push("inner " + kit.call("HostProbe", "answer", [9]).value);' +
                'kit.call("HostProbe", "runAtOnce", [' + JSON.stringify(innermost) + ']);' +
                'order.push("second");']);
            order.push('after second');
            return {first: first, second: second, order: order,
                    next: kit.call('HostProbe', 'answer', [7]).value};""" % (3 * self.BOUND_MS))
        self.assertNotIn("error", got["first"])
        self.assertNotIn("error", got["second"])
        self.assertEqual(got["order"], ["first", "after first", "inner 9", "innermost", "second",
                                        "after second"])
        self.assertEqual(got["next"], 7)

    def test_dialog_of_a_statement_run_at_once(self):
        # The page's alert needs this process: it shows once the host's
        # main loop runs again, and the call ends when it is closed.
        self.host.execute("""
            setTimeout(function () {
              window.dialogCall = kit.call('HostProbe', 'runAtOnce',
                                           ['alert("from the statement"); window.afterDialog = 1;']);
            }, 0);""")
        driver = self.host.driver

        def dialog_text():
            try:
                return driver.session_request("GET", "/alert/text")
            except hosttest.WebDriverError:
                return None
        self.assertEqual(hosttest.wait_until(dialog_text, what="the page's dialog"),
                         "from the statement")
        driver.session_request("POST", "/alert/accept", {})
        got = self.host.wait_for("window.dialogCall && window.afterDialog && window.dialogCall")
        self.assertNotIn("error", got)
        self.assertEqual(self.host.execute("return kit.call('HostProbe', 'answer', [8]).value"), 8)

if __name__ == "__main__":
    unittest.main()
