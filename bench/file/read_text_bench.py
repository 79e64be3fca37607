#!/usr/bin/env python3
"""readAsText of a large file through the service console, against cat.

Usage: read_text_bench.py <tavrine-exec> [megabytes] [rounds] [other tavrine-exec]

Each side runs in a child process of its own, so resource usage of the
children gives its peak resident memory. Time is wall-clock for the child:
for the console it covers start-up, the read, building the statement and
printing it; cat prints the file to a pipe that is drained the same way.
The programs take turns round by round, so a busy machine slows all of
them alike; the ratios compare medians. A second console (an earlier
build, say) is measured beside the first when given.
"""
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def measure(cmd, stdin_text, env):
    """Wall time and peak RSS (bytes) of one child run."""
    script = (
        "import resource,subprocess,sys,time\n"
        "t=time.monotonic()\n"
        "p=subprocess.Popen(sys.argv[1:],stdin=subprocess.PIPE,stdout=subprocess.PIPE)\n"
        "out=p.communicate(sys.stdin.buffer.read())[0]\n"
        "t=time.monotonic()-t\n"
        "r=resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss*1024\n"
        "print(t,r,len(out))\n")
    res = subprocess.run([sys.executable, "-c", script] + cmd, input=stdin_text.encode(),
                         stdout=subprocess.PIPE, env=env, check=True)
    seconds, rss, size = res.stdout.split()
    return float(seconds), int(rss), int(size)


def main():
    exe = sys.argv[1]
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    home = tempfile.mkdtemp(prefix="tavrine-bench-")
    try:
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"), TMPDIR=home)
        root = os.path.join(home, "data", "Tavrine", "fs", "persistent")
        os.makedirs(root)
        path = os.path.join(root, "big.txt")
        line = ("The quick brown fox jumps over the lazy dog, é 日本 %06d\n" % 0).encode()
        with open(path, "wb") as f:
            for i in range(megabytes * 1024 * 1024 // len(line) + 1):
                f.write(("The quick brown fox jumps over the lazy dog, é 日本 %06d\n" % (i % 1000000)).encode())
        size = os.path.getsize(path)
        call = json.dumps(["B1", "File", "readAsText",
                           json.dumps(["file://" + path, "UTF-8"], separators=(",", ":"))]) + "\n"
        rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 7
        programs = [("cat", ["cat", path], ""), ("readAsText", [exe], call)]
        if len(sys.argv) > 4:
            programs.append(("other", [sys.argv[4]], call))
        runs = {name: [] for name, _, _ in programs}
        for _ in range(rounds):
            for name, cmd, text in programs:
                runs[name].append(measure(cmd, text, env))
        print("file size %.1f MB, %d rounds" % (size / 1e6, rounds))
        medians = {}
        for name, _, _ in programs:
            times = sorted(r[0] for r in runs[name])
            peak = max(r[1] for r in runs[name])
            medians[name] = statistics.median(times)
            print("%-10s time min %.3f median %.3f max %.3f s   peak %7.1f MB"
                  % (name, times[0], medians[name], times[-1], peak / 1e6))
        peak = max(r[1] for r in runs["readAsText"])
        print("readAsText: %.2f x cat (median; target <= 2), peak memory %.2f x file size "
              "(target <= 2.2)" % (medians["readAsText"] / medians["cat"], peak / size))
        if "other" in medians:
            print("other:      %.2f x cat; readAsText takes %.2f x other's time"
                  % (medians["other"] / medians["cat"], medians["readAsText"] / medians["other"]))
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
