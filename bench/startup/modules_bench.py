#!/usr/bin/env python3
"""What each backend module saves at start-up (platform/linux/modules.h).

    bench/startup/modules_bench.py [build folder] [--runs N] [--part exec|host|all]

For each module, the program is linked a second time with that module's
libraries among its own (the link line CMake wrote for the program, plus
`-Wl,--no-as-needed` and the libraries' pkg-config flags): the start-up
the program would have with that backend linked in. The copies sit
beside the program, so they find the modules as it does, and are removed
at the end.

exec: `tavrine-exec` answering one call from standard input
(Device.getDeviceInfo, which needs no module) and exiting, wall time
from spawn to exit.

host: spawn -> the page's onNativeReady (TAVRINE_CONSOLE=1) under a
private Xvfb, as in startup_bench.py.

The variants are launched in turn (the order turns each round) in one
run; prints min / median / max per variant, the difference of its
median to the program as built (lazy modules) and the median of the
differences of the launches made in the same round.
"""
import argparse
import glob
import os
import shlex
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import startup_bench  # noqa: E402
from startup_bench import ROOT, hosttest, Home  # noqa: E402

# The libraries each module links (platform/<concern>.cmake).
MODULES = {
    "http": ["libcurl"],
    "gtk": ["gtk+-3.0"],
    "capture": ["gstreamer-1.0", "gstreamer-video-1.0", "gstreamer-app-1.0", "libjpeg",
                "gtk+-3.0"],
    "mime": ["glib-2.0", "gio-2.0", "gobject-2.0"],
}
CALL = b'["1","Device","getDeviceInfo","[]"]\n'


def link_variant(build, target, name, packages):
    """Links `target` again as `<target>+<name>` with `packages` linked in."""
    found = glob.glob(os.path.join(build, "**", "CMakeFiles", target + ".dir", "link.txt"),
                      recursive=True)
    folder = os.path.dirname(os.path.dirname(os.path.dirname(found[0])))
    with open(found[0]) as f:
        args = shlex.split(f.read().strip())
    at = args.index("-o") + 1
    args[at] += "+" + name
    libs = subprocess.run(["pkg-config", "--libs"] + packages, check=True,
                          capture_output=True, text=True).stdout.split()
    subprocess.run(args + ["-Wl,--no-as-needed"] + libs, cwd=folder, check=True)
    return os.path.normpath(os.path.join(folder, args[at]))


def exec_run(cmd, env):
    t0 = time.perf_counter()
    proc = subprocess.run(cmd, input=CALL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          env=env, check=False)
    elapsed = time.perf_counter() - t0
    if b'"hr":"0x00000000"' not in proc.stdout:
        raise RuntimeError("%s did not answer the call: %r" % (cmd[0], proc.stdout))
    return elapsed


def report(title, samples, reference):
    print(title)
    ref = statistics.median(samples[reference])
    for name, values in samples.items():
        med = statistics.median(values)
        line = "  %-22s min %8.2f  median %8.2f  max %8.2f ms" % (
            name, min(values) * 1000, med * 1000, max(values) * 1000)
        if name != reference:
            pairs = [a - b for a, b in zip(values, samples[reference])]
            line += "   %+.2f ms (median of the rounds' differences %+.2f ms)" % (
                (med - ref) * 1000, statistics.median(pairs) * 1000)
        print(line)


def rounds(programs, runs, run):
    samples = {name: [] for name in programs}
    for name in programs:
        run(name)  # warm-up
    names = list(programs)
    for i in range(runs):
        for name in names[i % len(names):] + names[:i % len(names)]:
            samples[name].append(run(name))
    return samples


def bench_exec(build, runs, made):
    programs = {"lazy (as built)": os.path.join(build, "tools", "tavrine-exec")}
    for name, packages in MODULES.items():
        path = link_variant(build, "tavrine-exec", name, packages)
        made.append(path)
        programs["linked: " + name] = path
    path = link_variant(build, "tavrine-exec", "all",
                        sorted({p for ps in MODULES.values() for p in ps}))
    made.append(path)
    programs["linked: all"] = path
    home = Home()
    try:
        env = home.env()
        samples = rounds(programs, runs, lambda name: exec_run([programs[name]], env))
        report("tavrine-exec, one call from standard input, %d runs each" % runs, samples,
               "lazy (as built)")
    finally:
        home.cleanup()


def bench_host(build, runs, made):
    # WebKitGTK brings GTK, GIO, GStreamer and libjpeg: only libcurl is left.
    programs = {"lazy (as built)": os.path.join(build, "shell", "tavrine")}
    path = link_variant(build, "tavrine", "http", MODULES["http"])
    made.append(path)
    programs["linked: http"] = path
    with hosttest.Display() as display, hosttest.TempApp(startup_bench.PAGE) as app:
        homes = {name: Home() for name in programs}
        try:
            envs = {}
            for name, home in homes.items():
                env = display.env(home.env())
                env["TAVRINE_CONSOLE"] = "1"
                env.pop("WAYLAND_DISPLAY", None)
                envs[name] = env
            samples = rounds(programs, runs, lambda name: startup_bench.window_run(
                [programs[name]], startup_bench.READY, envs[name], app.root, False)[0])
            report("host, spawn -> onNativeReady, %d launches each" % runs, samples,
                   "lazy (as built)")
        finally:
            for home in homes.values():
                home.cleanup()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=0,
                        help="runs per variant (default: 200 for exec, 40 for the host)")
    parser.add_argument("--part", choices=("exec", "host", "all"), default="all")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    made = []
    try:
        if args.part in ("exec", "all"):
            bench_exec(build, args.runs or 200, made)
        if args.part in ("host", "all"):
            bench_host(build, args.runs or 40, made)
    finally:
        for path in made:
            os.remove(path)


if __name__ == "__main__":
    main()
