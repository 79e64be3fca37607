#!/usr/bin/env python3
"""Host benchmark: the page->native->page round trip of a synchronous call
and the rate of posted statements, measured inside the real host (the
test host, which adds the HostProbe service) under a private Xvfb.

    bench/host/host_bench.py [build folder]      (default: build)

Prints the median over several rounds of: microseconds per synchronous
call (10 000 calls of an action that does nothing; and of Device's
getDeviceInfo, which also posts its result); microseconds from a call of
getDeviceInfo until its callbackSuccess has run (2 000 in a row, each
made from the previous one's callback); and posted statements per second
(one call posting 20 000 statements, timed until the last has run in the
page), once with the same batch every round, which the script engine may
have compiled before, once with a new one each round (its statements all
alike), and once with every statement a text of its own, as results are:
then the engine compiles each.
"""
import os
import statistics
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests"))

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
os.environ.setdefault("TAVRINE_HOST", os.path.join(build, "shell", "tavrine"))
os.environ.setdefault("TAVRINE_TEST_HOST", os.path.join(build, "shell", "tavrine-testhost"))

from support import host as hosttest  # noqa: E402

ROUNDS = 7
CALLS = 10000
TRIPS = 2000
POSTS = 20000

PAGE = """<!doctype html><html><head><script src="kit.js"></script></head><body>
<script>
window.bench = {
  calls: function (service, action, n) {
    var ext = window.external, t0 = performance.now();
    for (var i = 0; i < n; i++) ext.TavrineExec('b' + i, service, action, '[]');
    return (performance.now() - t0) * 1000 / n;
  },
  trips: function (n, done) {
    var i = 0, t0, keep = tavrine.callbackSuccess;
    tavrine.callbackSuccess = function () {
      if (++i < n) return next();
      tavrine.callbackSuccess = keep;
      done((performance.now() - t0) * 1000 / n);
    };
    function next() { window.external.TavrineExec('t' + i, 'Device', 'getDeviceInfo', '[]'); }
    t0 = performance.now();
    next();
  },
  posts: function (n, tag, done, action) {
    window.posted = 0;
    window.postDone = function () { done(n / ((performance.now() - t0) / 1000)); };
    var t0 = performance.now();
    window.external.TavrineExec('p', 'HostProbe', action || 'postMany',
        JSON.stringify(['if (++window.posted === ' + n + ') window.postDone(); // ' + tag, n]));
  }
};
</script></body></html>"""


def main():
    with hosttest.Display() as display, hosttest.TempApp(PAGE) as app, \
            hosttest.Host(app.root, display, binary=hosttest.test_host_path(),
                          console=False) as host:
        host.wait_for("kit.ready")
        # Results of getDeviceInfo land in the kit; keep them out of the way.
        host.execute("tavrine.callbackSuccess = function () {};")
        figures = {}
        for label, service, action in (("sync call, no work", "HostProbe", "nothing"),
                                       ("sync call, Device.getDeviceInfo", "Device",
                                        "getDeviceInfo")):
            host.execute("return bench.calls(%r, %r, 200)" % (service, action))  # warm up
            rounds = [host.execute("return bench.calls(%r, %r, %d)" % (service, action, CALLS))
                      for _ in range(ROUNDS)]
            figures[label] = (statistics.median(rounds), "us per call", rounds)
        host.execute_async("bench.trips(200, arguments[0]);")  # warm up
        trips = [host.execute_async("bench.trips(%d, arguments[0]);" % TRIPS)
                 for _ in range(ROUNDS)]
        figures["call until its callbackSuccess ran"] = (statistics.median(trips), "us per call",
                                                         trips)
        for label, tag, action in (
                ("posted statements, same batch", lambda r: "same", "postMany"),
                ("posted statements, new batch", lambda r: "round %d" % r, "postMany"),
                ("posted statements, all different", lambda r: "round %d" % r, "postNumbered")):
            rates = [host.execute_async("bench.posts(%d, %r, arguments[0], %r);"
                                        % (POSTS, tag(r), action)) for r in range(ROUNDS)]
            figures[label] = (statistics.median(rates), "statements/s", rates)
    for label, (median, unit, rounds) in figures.items():
        print("%-36s median %10.1f %s  (rounds: %s)" % (
            label, median, unit, ", ".join("%.1f" % r for r in rounds)))


if __name__ == "__main__":
    main()
