#!/usr/bin/env python3
"""Start-up benchmark: how long the programs take before they can serve.

    bench/startup/startup_bench.py [build folder] [--against BUILD] [--runs N]
                                   [--part exec|host|all] [--memory]

exec: `tavrine-exec` on empty input (the whole service start-up and exit)
against /bin/true, the two launched in turn, wall time from spawn to exit.

host: spawn -> the page's onNativeReady of the host (the page prints it
on the console, TAVRINE_CONSOLE=1) against spawn -> load finished of a
bare GTK window with a WebKitWebView loading the same page (the
comparison's own, bench/compare/bare_webview.cpp), launched in turn under
a private Xvfb.

With --memory, the resident memory of each program's processes (the
program and the web engine's children) 2 s after that point.

--against adds another build's programs to the rotation (the same
figures before and after a change, in one run). Every program gets one
warm-up launch and its own private home, kept over its launches. Prints
min / median / max per program and the ratios of the medians to the
reference (/bin/true, the bare window), and the median of the ratios of
the launches made side by side.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests"))

from support import host as hosttest  # noqa: E402
from support.home import Home  # noqa: E402
from support.process import die_with_parent, stop_process  # noqa: E402

PAGE = """<!doctype html><html><head><meta charset="utf-8"><script src="kit.js"></script>
</head><body><p>start-up</p></body></html>"""
READY = b"kit fired onNativeReady"
LOADED = b"loaded"


def exec_run(cmd, env):
    t0 = time.perf_counter()
    subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=env, check=False)
    return time.perf_counter() - t0


def tree_rss_kib(pid):
    """VmRSS of `pid` and all its descendants."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            parents[int(entry)] = int(fields[1])
        except (OSError, IndexError, ValueError):
            pass
    tree, grew = {pid}, True
    while grew:
        more = {p for p, pp in parents.items() if pp in tree} - tree
        tree |= more
        grew = bool(more)
    total = 0
    for p in tree:
        try:
            with open("/proc/%d/status" % p) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def window_run(cmd, marker, env, cwd, memory):
    """Seconds from spawn to `marker` on standard output, and the memory."""
    t0 = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                            cwd=cwd, preexec_fn=die_with_parent)
    try:
        for line in proc.stdout:
            if marker in line:
                break
        else:
            raise RuntimeError("%s ended without %r" % (cmd[0], marker))
        elapsed = time.perf_counter() - t0
        rss = None
        if memory:
            time.sleep(2)
            rss = tree_rss_kib(proc.pid)
        return elapsed, rss
    finally:
        stop_process(proc)
        proc.stdout.close()


def report(title, unit, scale, samples, reference):
    print(title)
    ref = statistics.median(samples[reference])
    for name, values in samples.items():
        line = "  %-28s min %9.2f  median %9.2f  max %9.2f %s" % (
            name, min(values) * scale, statistics.median(values) * scale, max(values) * scale,
            unit)
        if name != reference:
            pairs = [a / b for a, b in zip(values, samples[reference]) if b]
            line += "   x%.3f of %s (median of pairs x%.3f)" % (
                statistics.median(values) / ref, reference, statistics.median(pairs))
        print(line)


def bench_exec(builds, runs):
    home = Home()
    try:
        env = home.env()
        programs = {"/bin/true": ["/bin/true"]}
        for label, build in builds:
            programs["tavrine-exec (%s)" % label] = [os.path.join(build, "tools", "tavrine-exec")]
        samples = {name: [] for name in programs}
        for cmd in programs.values():
            exec_run(cmd, env)
        names = list(programs)
        for i in range(runs):
            # The order turns each round, so no program always follows the same one.
            for name in names[i % len(names):] + names[:i % len(names)]:
                samples[name].append(exec_run(programs[name], env))
        report("tavrine-exec on empty input, %d runs each" % runs, "ms", 1000, samples,
               "/bin/true")
    finally:
        home.cleanup()


def bench_host(builds, runs, memory):
    bare = None
    for _, build in builds:
        candidate = os.path.join(build, "bench", "compare", "compare_bare")
        if os.path.exists(candidate):
            bare = candidate
            break
    if not bare:
        sys.exit("compare_bare is not built (cmake --build <build> --target compare_bare)")
    with hosttest.Display() as display, hosttest.TempApp(PAGE) as app:
        uri = "file://" + os.path.join(os.path.realpath(app.www), "index.html")
        programs = {"bare window": ([bare, uri], LOADED)}
        for label, build in builds:
            programs["host (%s)" % label] = ([os.path.join(build, "shell", "tavrine")], READY)
        homes = {name: Home() for name in programs}
        try:
            envs = {}
            for name, home in homes.items():
                env = display.env(home.env())
                env["TAVRINE_CONSOLE"] = "1"
                env.pop("WAYLAND_DISPLAY", None)
                envs[name] = env
            for name, (cmd, marker) in programs.items():
                window_run(cmd, marker, envs[name], app.root, False)
            times = {name: [] for name in programs}
            rss = {name: [] for name in programs}
            names = list(programs)
            for i in range(runs):
                for name in names[i % len(names):] + names[:i % len(names)]:
                    cmd, marker = programs[name]
                    elapsed, kib = window_run(cmd, marker, envs[name], app.root, memory)
                    times[name].append(elapsed)
                    if memory:
                        rss[name].append(kib / 1024)
            report("spawn -> onNativeReady (host) / load finished (bare window), %d launches each"
                   % runs, "ms", 1000, times, "bare window")
            if memory:
                report("resident memory of all processes 2 s later", "MiB", 1, rss,
                       "bare window")
        finally:
            for home in homes.values():
                home.cleanup()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--against", help="another build folder, measured in the same rounds")
    parser.add_argument("--runs", type=int, default=0,
                        help="runs per program (default: 200 for exec, 30 for the host)")
    parser.add_argument("--part", choices=("exec", "host", "all"), default="all")
    parser.add_argument("--memory", action="store_true",
                        help="also the resident memory 2 s after start-up (slower)")
    args = parser.parse_args()
    builds = [("this build", os.path.abspath(args.build))]
    if args.against:
        builds.append(("against", os.path.abspath(args.against)))
    if args.part in ("exec", "all"):
        bench_exec(builds, args.runs or 200)
    if args.part in ("host", "all"):
        bench_host(builds, args.runs or 30, args.memory)


if __name__ == "__main__":
    main()
