#!/usr/bin/env python3
"""Device-service figures through the service console (run by hand):

  bench/devices/devices_bench.py [build folder]

- beep: how long "beep" with [n] keeps the call (100 ms per beep is the
  design), median of a few runs per count;
- accelerometer: readings per second without a motion sensor (an IIO
  fixture bus with no motion device);
- dialog layout: nothing to time; see the unit tests.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def console(build, env_extra):
    env = dict(os.environ, DISPLAY="", **env_extra)
    env.pop("WAYLAND_DISPLAY", None)
    home = tempfile.mkdtemp(prefix="tavrine-bench-")
    env.update({"HOME": home, "XDG_DATA_HOME": home, "XDG_CONFIG_HOME": home, "TMPDIR": home})
    return subprocess.Popen([os.path.join(build, "tools", "tavrine-exec")], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, cwd=home)


def send(proc, obj):
    proc.stdin.write((json.dumps(obj) + "\n").encode())
    proc.stdin.flush()
    return json.loads(proc.stdout.readline())


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    proc = console(build, {})
    print("beep (median of 5 calls):")
    for n in (0, 1, 2, 5):
        times = []
        for _ in range(5):
            t0 = time.perf_counter()
            send(proc, ["B", "Notification", "beep", "[%d]" % n])
            times.append(time.perf_counter() - t0)
        print("  [%d]: %.1f ms (design %d ms)" % (n, statistics.median(times) * 1000, n * 100))
    proc.stdin.close()
    proc.wait()

    fixture = os.path.join(ROOT, "tests", "fixtures", "sysfs", "iio-no-motion")
    proc = console(build, {"TAVRINE_SYSFS_ROOT": fixture})
    send(proc, ["A1", "Accelerometer", "start", "[]"])
    seconds = 3
    stamps = []
    end = time.perf_counter() + seconds
    while time.perf_counter() < end:
        out = send(proc, {"wait": 20})
        now = time.perf_counter()
        stamps += [now] * len(out["statements"])
    send(proc, ["S1", "Accelerometer", "stop", "[]"])
    proc.stdin.close()
    proc.wait()
    print("accelerometer without a sensor: %.0f readings/s over %d s (10 ms cycle: at most 100/s)"
          % (len(stamps) / seconds, seconds))


if __name__ == "__main__":
    main()
