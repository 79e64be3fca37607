#!/usr/bin/env python3
"""readAsText of a large file through the service console, against cat.

Usage: read_text_bench.py <tavrine-exec> [megabytes]

Each side runs in a child process of its own, so resource usage of the
children gives its peak resident memory. Time is wall-clock for the child:
for the console it covers start-up, the read, building the statement and
printing it; cat prints the file to a pipe that is drained the same way.
"""
import json
import os
import resource
import shutil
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
        runs = 3
        best_cat = min(measure(["cat", path], "", env) for _ in range(runs))
        best_svc = min(measure([exe], call, env) for _ in range(runs))
        print("file size            %8.1f MB" % (size / 1e6))
        print("cat        time %6.3f s   peak %8.1f MB" % (best_cat[0], best_cat[1] / 1e6))
        print("readAsText time %6.3f s   peak %8.1f MB   (output %.1f MB)"
              % (best_svc[0], best_svc[1] / 1e6, best_svc[2] / 1e6))
        print("time ratio %.2f x cat (target <= 2), memory %.2f x file size (target <= 3)"
              % (best_svc[0] / best_cat[0], best_svc[1] / size))
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
