#!/usr/bin/env python3
"""Side-by-side benchmark: Tavrine's host, a program built on webview/webview
and a bare GTK 3 window with a WebKitWebView, loading the same page
(bench/compare/page.html). One command builds what it needs and runs all:

    bench/compare/compare_bench.py [--build build] [--peer DIR] [--quick]
                                   [--rounds 8] [--calls 10000] [--warm 200]
                                   [--starts 20]

Figures, each from a fresh process per launch, the programs' order rotated
every round:
  round trip      `calls` sequential calls after `warm` untimed ones, one
                  launch per program and round (`rounds`): Tavrine's
                  Device.getDeviceInfo until its callbackSuccess has run,
                  webview/webview's `await echo(i)`, the bare window's
                  postMessage answered by evaluate_javascript; and
                  Tavrine's synchronous no-op call (the round trips run in
                  the test host, tavrine-testhost, for its HostProbe
                  service; everything else in shell/tavrine);
  start-up        spawn until the page's load event (Tavrine: and until
                  onNativeReady), over `starts` launches per program;
  memory          RSS and PSS summed over the program's processes (its
                  WebKit children included) 2 s after the load event, in
                  the same launches.
  large arguments synchronous no-op calls with an argsJson of each of
                  --arg-sizes bytes, beside a socketpair ping-pong of the
                  same bytes (--args-only for these alone).
It prints min / median / max per figure and the ratios of the medians
Tavrine/webview and Tavrine/bare. The peer's source defaults to
../shared/peers/webview next to the repository; without it the benchmark
says so and compares the other two. With no DISPLAY it runs on a private
Xvfb; HOME, the XDG folders and TMPDIR are always private.
"""
import argparse
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests"))

from support import host as hosttest  # noqa: E402

PAGE = os.path.join(HERE, "page.html")
MEMORY_AFTER_LOAD = 2.0  # seconds
SETTLE_MS = 1000  # between the load event and the first call: start-up's work is done


def build(build_dir, peer):
    """Configures (when needed) and builds the three programs."""
    cache = os.path.join(build_dir, "CMakeCache.txt")
    setting = "-DTAVRINE_PEER_WEBVIEW=" + (peer or "")
    configured = None
    if os.path.exists(cache):
        with open(cache) as f:
            for line in f:
                if line.startswith("TAVRINE_PEER_WEBVIEW:"):
                    configured = line.split("=", 1)[1].strip()
    if not os.path.exists(cache):
        run(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=RelWithDebInfo", setting])
    elif peer and configured != peer:
        run(["cmake", "-B", build_dir, setting])
    targets = ["tavrine", "tavrine-testhost", "compare_bare"] + (["compare_peer"] if peer else [])
    run(["cmake", "--build", build_dir, "-j4", "--target"] + targets)


def run(cmd):
    print("+ " + " ".join(cmd), flush=True)
    subprocess.run(cmd, check=True, stdout=sys.stderr)


def session_processes(sid):
    """Pids of the processes in session `sid` (a launch and all it started)."""
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[3]) == sid:  # after state, ppid, pgrp
            pids.append(int(name))
    return pids


def kb_field(path, key):
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def memory(sid):
    """(RSS, PSS) in MiB summed over the session, and its process count."""
    pids = session_processes(sid)
    rss = sum(kb_field("/proc/%d/status" % p, "VmRSS") for p in pids)
    pss = sum(kb_field("/proc/%d/smaps_rollup" % p, "Pss") for p in pids)
    return rss / 1024.0, pss / 1024.0, len(pids)


class Launch:
    """One program on the page, in a session of its own; .report is the
    page's "bench-report" once it has come."""

    def __init__(self, argv, app, env, timeout):
        self.lines = []
        self.report = None
        self.got = threading.Event()
        self.spawned = time.time()
        self.proc = subprocess.Popen(argv, cwd=app, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     start_new_session=True)
        threading.Thread(target=self._read, daemon=True).start()
        if not self.got.wait(timeout) or "error" in (self.report or {}):
            self.stop()
            raise RuntimeError("%s: no report within %ss (%s):\n%s" % (
                argv[0], timeout, self.report, "".join(self.lines[-30:])))

    def _read(self):
        for raw in self.proc.stdout:
            line = raw.decode("utf-8", "replace")
            self.lines.append(line)
            marker = line.find("bench-report ")
            if self.got.is_set():
                continue
            if marker >= 0:
                self.report = json.loads(line[marker + len("bench-report "):])
                self.got.set()
            elif "CONSOLE ERROR" in line:  # the page broke: no report will come
                self.report = {"error": line.strip()}
                self.got.set()
        self.got.set()

    def since_spawn(self, key):
        return self.report[key] - self.spawned * 1000.0  # ms

    def stop(self):
        sid = self.proc.pid
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        # WebKit's children end with the program; wait for them, so that
        # the next launch has the machine to itself.
        end = time.monotonic() + 5
        while session_processes(sid):
            if time.monotonic() > end:
                for pid in session_processes(sid):
                    try:
                        os.kill(pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
            time.sleep(0.02)


class Program:
    def __init__(self, name, start_argv, trips_argv, env=None):
        self.name, self.start_argv, self.trips_argv = name, start_argv, trips_argv
        self.env = env or {}
        self.figures = {}

    def add(self, figure, value):
        self.figures.setdefault(figure, []).append(value)


def launch(program, mode, app, env, timeout):
    with open(os.path.join(app, "www", "mode.js"), "w") as f:
        f.write("window.benchMode = %s;\n" % json.dumps(mode))
    argv = program.trips_argv if mode["run"] in ("trips", "args") else program.start_argv
    hosts = ("tavrine", "baseline")
    return Launch(argv + ([] if program.name in hosts else [os.path.join(app, "www",
                                                                        "index.html")]),
                  app, dict(env, **program.env), timeout)


def rotated(programs, r):
    k = r % len(programs)
    return programs[k:] + programs[:k]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--peer", default=os.environ.get(
        "TAVRINE_PEER_WEBVIEW", os.path.join(os.path.dirname(ROOT), "shared", "peers", "webview")))
    parser.add_argument("--quick", action="store_true",
                        help="2 rounds of 1000 calls after 100, 4 start-ups per program")
    parser.add_argument("--rounds", type=int)
    parser.add_argument("--calls", type=int)
    parser.add_argument("--warm", type=int)
    parser.add_argument("--starts", type=int, help="start-up launches per program")
    parser.add_argument("--no-build", action="store_true", help="use the programs as built")
    parser.add_argument("--baseline", metavar="BUILD",
                        help="also run the host of another build folder (as built), e.g. one of "
                             "an earlier commit, in the same rounds")
    parser.add_argument("--row-sizes", default="1,1000,10000,100000",
                        help="executeSql answers of these many rows (comma-separated)")
    parser.add_argument("--row-reps", type=int, help="timed calls per size (default 7, quick 3)")
    parser.add_argument("--rows-only", action="store_true",
                        help="only the executeSql answers, against JSON.parse")
    add_file_options(parser)
    add_args_options(parser)
    args = parser.parse_args()
    defaults = (2, 1000, 100, 4) if args.quick else (8, 10000, 200, 20)
    rounds, calls, warm, starts = (v if v is not None else d for v, d in zip(
        (args.rounds, args.calls, args.warm, args.starts), defaults))
    build_dir = os.path.abspath(args.build)
    peer = os.path.abspath(args.peer)
    if not os.path.exists(os.path.join(peer, "core", "include", "webview", "webview.h")):
        print("webview/webview not found at %s (--peer DIR or TAVRINE_PEER_WEBVIEW): "
              "comparing Tavrine with the bare window only" % peer)
        peer = None
    if not args.no_build:
        build(build_dir, peer)

    shell = os.path.join(build_dir, "shell")
    compare = os.path.join(build_dir, "bench", "compare")
    programs = [Program("tavrine", [os.path.join(shell, "tavrine")],
                        [os.path.join(shell, "tavrine-testhost")], {"TAVRINE_CONSOLE": "1"})]
    if args.baseline:
        base = os.path.join(os.path.abspath(args.baseline), "shell")
        programs.append(Program("baseline", [os.path.join(base, "tavrine")],
                                [os.path.join(base, "tavrine-testhost")], {"TAVRINE_CONSOLE": "1"}))
    if peer:
        argv = [os.path.join(compare, "compare_peer")]
        programs.append(Program("webview", argv, argv))
    argv = [os.path.join(compare, "compare_bare")]
    programs.append(Program("bare", argv, argv))

    load_before = os.getloadavg()[0]
    display = None if os.environ.get("DISPLAY") else hosttest.Display()
    home = hosttest.Home()
    app = tempfile.mkdtemp(prefix="tavrine-compare-")
    try:
        os.makedirs(os.path.join(app, "www"))
        shutil.copy(PAGE, os.path.join(app, "www", "index.html"))
        env = home.env()
        if display:
            env["DISPLAY"] = display.name
            env.pop("WAYLAND_DISPLAY", None)
        if args.args_only:
            measured = measure_args(programs[:2 if args.baseline else 1], app, env, args)
            print_args(measured, args)
            return
        rows = measure_rows(programs[0], app, env, [int(n) for n in args.row_sizes.split(",")],
                            args.row_reps or (3 if args.quick else 7))
        if args.rows_only:
            rounds = starts = 0
            programs = programs[:1]
        start = {"run": "start"}
        for p in programs if starts else []:  # untimed: the first start of each fills caches and the home
            launch(p, start, app, env, 60).stop()
        trips = {"run": "trips", "warm": warm, "calls": calls, "settle": SETTLE_MS}
        arg_figures = None
        if args.arg_sizes != "none" and not args.rows_only:
            arg_figures = measure_args(programs[:2 if args.baseline else 1], app, env, args)
        for r in range(rounds):
            for p in rotated(programs, r):
                run_ = launch(p, trips, app, env, 60 + calls * 0.01)
                run_.stop()
                p.add("trip", run_.report["trip"])
                if "sync" in run_.report:
                    p.add("sync", run_.report["sync"])
            print("round trips: round %d of %d done" % (r + 1, rounds), file=sys.stderr)
        for r in range(starts):
            for p in rotated(programs, r):
                run_ = launch(p, start, app, env, 60)
                p.add("load", run_.since_spawn("load"))
                if "ready" in run_.report:
                    p.add("ready", run_.since_spawn("ready"))
                time.sleep(max(0.0, run_.report["load"] / 1000.0 + MEMORY_AFTER_LOAD - time.time()))
                rss, pss, count = memory(run_.proc.pid)
                run_.stop()
                p.add("rss", rss)
                p.add("pss", pss)
                p.add("processes", count)
            print("start-ups: round %d of %d done" % (r + 1, starts), file=sys.stderr)
    finally:
        shutil.rmtree(app, ignore_errors=True)
        home.cleanup()
        if display:
            display.close()
    if rounds or starts:
        print_table(programs, rounds, calls, warm, starts, peer)
    print_rows(rows)
    if arg_figures:
        print_args(arg_figures, args)
    print("%d cores; load average %.1f at the start, %.1f at the end; display %s" % (
        os.cpu_count(), load_before, os.getloadavg()[0],
        "a private Xvfb" if display else os.environ["DISPLAY"]))
    run_file_figures(args, build_dir)


# Whole files (readAsText, readAsDataURL against cat and the page's own
# fetch()) are measured by file_compare.py beside this script.
def add_file_options(parser):
    parser.add_argument("--files", default="1,10,100,500",
                        help="file sizes in MiB for the whole-file figures; 'none' leaves them out")
    parser.add_argument("--file-rounds", type=int, help="console runs per program (default 7, "
                        "quick 3)")
    parser.add_argument("--file-page-rounds", type=int, help="page reads per way (default 3, "
                        "quick 1)")


def run_file_figures(args, build_dir):
    if args.files == "none" or args.rows_only:
        return
    import file_compare
    if not args.no_build:
        file_compare.build(build_dir)
    rounds = args.file_rounds or (3 if args.quick else 7)
    page_rounds = args.file_page_rounds or (1 if args.quick else 3)
    file_compare.run(build_dir, [int(s) for s in args.files.split(",")], rounds, page_rounds)


def measure_rows(tavrine, app, env, sizes, reps):
    """{rows: {"call": ms, "parse": ms, "chars": n, "each": calls per
    sample}} from one launch of the test host."""
    mode = {"run": "rows", "sizes": sizes, "reps": reps, "settle": SETTLE_MS}
    run_ = launch(tavrine, mode, app, env, 120 + sum(sizes) * (reps + 1) * 0.00005)
    run_.stop()
    print("rows: done", file=sys.stderr)
    return {int(n): v for n, v in run_.report["rows"].items()}, reps


def print_rows(measured):
    rows, reps = measured
    print()
    print("executeSql answers: medians of %d samples per size after one untimed, a sample the "
          "mean of `calls` calls in a row" % reps)
    print("| rows | calls | characters of JSON | call -> callbackSuccess (ms) | the page's "
          "JSON.parse of the rows (ms) | ratio | per row (us) |")
    print("|---|---|---|---|---|---|---|")
    for n in sorted(rows):
        r = rows[n]
        print("| %d | %d | %d | %.3f | %.4f | %.1f× | %.3f |" % (
            n, r["each"], r["chars"], r["call"], r["parse"], r["call"] / r["parse"] if r["parse"] else 0,
            r["call"] * 1000.0 / n))


ROWS = (  # figure, label, unit, the figure of the others it is compared with
    ("sync", "synchronous call, no-op action", "us", None),
    ("trip", "round trip (call until its answer ran)", "us", "trip"),
    ("load", "spawn -> load event", "ms", "load"),
    ("ready", "spawn -> onNativeReady", "ms", "load"),
    ("rss", "RSS of all processes, 2 s after load", "MiB", "rss"),
    ("pss", "PSS of all processes, 2 s after load", "MiB", "pss"),
)


def print_table(programs, rounds, calls, warm, starts, peer):
    print()
    print("%d rounds of %d round trips after %d warm-up calls; %d start-ups per program"
          % (rounds, calls, warm, starts))
    if peer:
        commit = os.path.join(peer, "COMMIT")
        found = re.search(r"\b[0-9a-f]{40}\b", open(commit).read()) if os.path.exists(commit) \
            else None
        print("webview/webview from %s%s" % (peer, " at " + found.group(0) if found else ""))
    names = [p.name for p in programs]
    others = [p for p in programs if p.name != "tavrine"]
    header = "| figure | " + " | ".join("%s min / median / max" % n for n in names) + " | " + \
        " | ".join("tavrine/%s" % p.name for p in others) + " |"
    print(header)
    print("|---" * (1 + len(names) + len(others)) + "|")
    tav = programs[0]
    for key, label, unit, against in ROWS:
        cells = []
        for p in programs:
            values = p.figures.get(key)
            cells.append("%s / **%s** / %s" % tuple(fmt(v) for v in (
                min(values), statistics.median(values), max(values))) if values else "—")
        ratios = []
        for p in others:
            # The baseline is the host too: every figure compares.
            against_ = key if p.name == "baseline" else against
            mine, theirs = tav.figures.get(key), p.figures.get(against_) if against_ else None
            ratios.append("%.3f×" % (statistics.median(mine) / statistics.median(theirs))
                          if mine and theirs else "—")
        print("| %s (%s) | %s | %s |" % (label, unit, " | ".join(cells), " | ".join(ratios)))
    print("processes at the memory sample: " + ", ".join(
        "%s %s" % (p.name, "/".join(str(c) for c in sorted(set(p.figures.get("processes", [])))))
        for p in programs))
    print("round trips: Tavrine Device.getDeviceInfo -> callbackSuccess (in tavrine-testhost), "
          "webview `await echo(i)`, bare postMessage -> evaluate_javascript; ratios of the "
          "medians, onNativeReady against the others' load event")


def fmt(v):
    return "%.1f" % v if v < 1000 else "%.0f" % v



# Large arguments: synchronous no-op calls (HostProbe's "nothing") whose
# argsJson has each size, against a ping-pong of the same bytes over a Unix
# socketpair between two processes (the bytes one way, a 16-byte answer
# back) measured in the same run.
def add_args_options(parser):
    parser.add_argument("--arg-sizes", default="10,1024,102400,1048576",
                        help="argsJson sizes in bytes for the large-argument figures; 'none' "
                             "leaves them out")
    parser.add_argument("--arg-rounds", type=int, help="launches per program, alternating "
                        "(default 4, quick 2)")
    parser.add_argument("--arg-reps", type=int, help="samples per size and launch (default 7)")
    parser.add_argument("--args-only", action="store_true",
                        help="only the large-argument figures (with --baseline: both hosts)")


def measure_args(programs, app, env, args):
    """({program: {size: [us per call, one per launch]}}, {size: [us]})."""
    sizes = [int(n) for n in args.arg_sizes.split(",")]
    rounds = args.arg_rounds or (2 if args.quick else 4)
    mode = {"run": "args", "sizes": sizes, "reps": args.arg_reps or 7, "sampleMs": 40,
            "settle": SETTLE_MS}
    hosts = {p.name: {n: [] for n in sizes} for p in programs}
    socket_us = {n: [] for n in sizes}
    for r in range(rounds):
        for p in rotated(programs, r):
            run_ = launch(p, mode, app, env, 120)
            run_.stop()
            for n, v in run_.report["args"].items():
                hosts[p.name][int(n)].append(v["us"])
        for n in sizes:
            socket_us[n].append(socket_ping_pong(n))
        print("arguments: round %d of %d done" % (r + 1, rounds), file=sys.stderr)
    return hosts, socket_us


def socket_ping_pong(size, seconds=0.2):
    """Median microseconds of one round over a socketpair: `size` bytes to
    a child process, which reads them into a buffer it keeps and answers
    16 bytes."""
    import socket
    a, b = socket.socketpair()
    pid = os.fork()
    if pid == 0:
        a.close()
        room = memoryview(bytearray(max(size, 1)))
        try:
            while True:
                got = 0
                while got < size:
                    n = b.recv_into(room[got:], size - got)
                    if n == 0:
                        os._exit(0)
                    got += n
                b.sendall(b"x" * 16)
        finally:
            os._exit(0)
    b.close()
    data, answer = b"a" * size, bytearray(16)
    samples = []
    try:
        for _ in range(3):
            count, t0 = 0, time.perf_counter()
            while time.perf_counter() - t0 < seconds / 3:
                a.sendall(data)
                got = 0
                while got < 16:
                    got += a.recv_into(memoryview(answer)[got:])
                count += 1
            samples.append((time.perf_counter() - t0) * 1e6 / count)
    finally:
        a.close()
        os.waitpid(pid, 0)
    return statistics.median(samples)


def print_args(measured, args):
    hosts, socket_us = measured
    names = list(hosts)
    print()
    print("large arguments: synchronous HostProbe.nothing calls, argsJson of each size "
          "(median of per-launch medians, us per call)")
    print("| bytes | " + " | ".join(names) + " | socketpair ping-pong (Python) | " +
          " | ".join("%s/socket" % n for n in names) + " |")
    print("|---" * (2 + 2 * len(names)) + "|")
    for size in sorted(socket_us):
        sock = statistics.median(socket_us[size])
        meds = [statistics.median(hosts[n][size]) for n in names]
        print("| %d | %s | %s | %s |" % (size, " | ".join(fmt(m) for m in meds), fmt(sock),
                                         " | ".join("%.2f" % (m / sock) for m in meds)))


if __name__ == "__main__":
    main()
