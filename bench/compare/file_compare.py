#!/usr/bin/env python3
"""Whole files side by side: readAsText and readAsDataURL against what the
same bytes cost elsewhere on this machine, for files of 1 / 10 / 100 /
500 MB (mixed text: plain runs, accented and CJK characters, a line break
every 60 bytes or so). One command prints every ratio:

    bench/compare/file_compare.py [--build build] [--sizes 1,10,100,500]
                                  [--rounds 7] [--page-rounds 3] [--no-build]
                                  [--no-console] [--no-host]

  console  tavrine-exec answering one readAsText / readAsDataURL call and
           printing its statement, against `cat` of the same file (and
           `base64 -w0` for the data URL), each a fresh process whose
           output a reader drains into memory (bench/file/read_text_bench.py
           measures the same way); `rounds` runs of each, taking turns.
  host     the page in shell/tavrine (files_page.html): readAsText and
           readAsDataURL from the call until callbackSuccess has run,
           against the engine's own fetch() of the same file from the page
           (text(), and blob() + FileReader.readAsDataURL); `page-rounds`
           reads of each per size in one launch, the ways taking turns.

Each figure gives min / median / max, the ratio of the medians and the
run-to-run spread (max / min). compare_bench.py runs this after its own
figures (--files). With no DISPLAY the host runs on a private Xvfb; HOME,
the XDG folders and TMPDIR are always private.
"""
import argparse
import glob
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "bench", "file"))

import hosttest  # noqa: E402
import read_text_bench  # noqa: E402

PAGE = os.path.join(HERE, "files_page.html")
MB = 1024 * 1024


def write_file(path, megabytes):
    """Mixed text of about `megabytes` MiB, the same lines as read_text_bench."""
    lines = []
    total = 0
    i = 0
    while total < megabytes * MB:
        line = ("The quick brown fox jumps over the lazy dog, é 日本 %06d\n"
                % (i % 1000000)).encode()
        lines.append(line)
        total += len(line)
        i += 1
    with open(path, "wb") as f:
        f.write(b"".join(lines))


def stats(values):
    return min(values), statistics.median(values), max(values)


def cell(values, unit="ms"):
    lo, mid, hi = stats(values)
    return "%.1f / **%.1f** / %.1f %s (spread %.2f×)" % (lo, mid, hi, unit, hi / lo)


def console_figures(exe, sizes, rounds, home_env, folder):
    """{size: {program: [ms, ...]}} for tavrine-exec and its references."""
    figures = {}
    for mb in sizes:
        path = os.path.join(folder, "f%d.txt" % mb)
        call_text = json.dumps(["B1", "File", "readAsText",
                                json.dumps(["file://" + path, "UTF-8"], separators=(",", ":"))])
        call_url = json.dumps(["B2", "File", "readAsDataURL",
                               json.dumps(["file://" + path], separators=(",", ":"))])
        programs = [("cat", ["cat", path], ""),
                    ("readAsText", [exe], call_text + "\n"),
                    ("base64", ["base64", "-w0", path], ""),
                    ("readAsDataURL", [exe], call_url + "\n")]
        runs = {name: [] for name, _, _ in programs}
        # 500 MB: fewer rounds, each run holds the file's statement and
        # the reader's copy of it.
        n = rounds if mb < 500 else max(3, rounds // 2)
        read_text_bench.measure(["cat", path], "", home_env)  # into the page cache
        for r in range(n):
            k = r % len(programs)
            for name, cmd, text in programs[k:] + programs[:k]:
                seconds, _, size = read_text_bench.measure(cmd, text, home_env)
                if size < mb * MB:
                    raise RuntimeError("%s of %d MB printed %d bytes" % (name, mb, size))
                runs[name].append(seconds * 1000.0)
        figures[mb] = runs
        print("console: %d MB done" % mb, file=sys.stderr)
    return figures


def host_figures(host, sizes, rounds, env, timeout_per_mb, ways=None):
    """{size: {way: [ms, ...]}} from the page in the host, one launch."""
    app = tempfile.mkdtemp(prefix="tavrine-files-")
    try:
        os.makedirs(os.path.join(app, "www"))
        shutil.copy(PAGE, os.path.join(app, "www", "index.html"))
        mode = os.path.join(app, "www", "mode.js")

        def launch(m, timeout):
            with open(mode, "w") as f:
                f.write("window.benchMode = %s;\n" % json.dumps(m))
            return hosttest_launch([host], app, env, timeout)

        launch({"run": "start"}, 60).stop()  # makes the File roots
        roots = glob.glob(os.path.join(env["XDG_DATA_HOME"], "*", "fs", "persistent"))
        if len(roots) != 1:
            raise RuntimeError("no single File root under %s: %s" % (env["XDG_DATA_HOME"], roots))
        files = []
        for mb in sizes:
            path = os.path.join(roots[0], "f%d.txt" % mb)
            write_file(path, mb)
            with open(path, "rb") as f:  # into the page cache
                while f.read(MB * 8):
                    pass
            files.append({"name": str(mb), "url": "file://" + path, "page": "file://" + path})
        page_mode = {"run": "files", "files": files, "rounds": rounds, "settle": 500}
        if ways:
            page_mode["ways"] = ways
        report = launch(page_mode,
                        60 + timeout_per_mb * sum(sizes) * rounds)
        report.stop()
        return {int(k): v for k, v in report.report.items()}
    finally:
        shutil.rmtree(app, ignore_errors=True)


def hosttest_launch(argv, app, env, timeout):
    import compare_bench  # the launch and stop of the side-by-side benchmark
    return compare_bench.Launch(argv, app, env, timeout)


def print_console(figures, rounds):
    print()
    print("console (tavrine-exec, one call per process, output drained by a reader; "
          "%d runs each, 500 MB fewer)" % rounds)
    print("| file | cat | readAsText | readAsText/cat | base64 -w0 | readAsDataURL | "
          "readAsDataURL/cat | readAsDataURL/base64 |")
    print("|---|---|---|---|---|---|---|---|")
    for mb, runs in sorted(figures.items()):
        med = {k: statistics.median(v) for k, v in runs.items()}
        print("| %d MB | %s | %s | %.2f× | %s | %s | %.2f× | %.2f× |" % (
            mb, cell(runs["cat"]), cell(runs["readAsText"]), med["readAsText"] / med["cat"],
            cell(runs["base64"]), cell(runs["readAsDataURL"]),
            med["readAsDataURL"] / med["cat"], med["readAsDataURL"] / med["base64"]))


def print_host(figures, rounds):
    print()
    print("host (shell/tavrine, the page's own reads against the File service's; "
          "%d reads of each per size in one launch)" % rounds)
    print("| file | fetch().text() | readAsText | readAsText/fetch | fetch + FileReader "
          "data URL | readAsDataURL | readAsDataURL/fetch |")
    print("|---|---|---|---|---|---|---|")
    for mb, ways in sorted(figures.items()):
        med = {k: statistics.median(v) for k, v in ways.items()}
        print("| %d MB | %s | %s | %.2f× | %s | %s | %.2f× |" % (
            mb, cell(ways["fetchText"]), cell(ways["readAsText"]),
            med["readAsText"] / med["fetchText"], cell(ways["fetchDataURL"]),
            cell(ways["readAsDataURL"]), med["readAsDataURL"] / med["fetchDataURL"]))
    print("until the call returned (the host's side: the read, the statement and its way to "
          "the page), medians: " + "; ".join(
              "%d MB %.0f ms of %.0f (text), %.0f ms of %.0f (data URL)" % (
                  mb, statistics.median(w["readAsTextCall"]), statistics.median(w["readAsText"]),
                  statistics.median(w["readAsDataURLCall"]),
                  statistics.median(w["readAsDataURL"]))
              for mb, w in sorted(figures.items())))


def build(build_dir):
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                       check=True, stdout=sys.stderr)
    subprocess.run(["cmake", "--build", build_dir, "-j4", "--target", "tavrine", "tavrine-exec"],
                   check=True, stdout=sys.stderr)


def run(build_dir, sizes, rounds, page_rounds, console=True, host=True):
    """Measures and prints both tables; compare_bench.py calls this."""
    load_before = os.getloadavg()[0]
    home = hosttest.Home()
    try:
        env = home.env()
        figures = None
        if console:
            folder = os.path.join(home.data, "Tavrine", "fs", "persistent")
            os.makedirs(folder, exist_ok=True)
            for mb in sizes:
                write_file(os.path.join(folder, "f%d.txt" % mb), mb)
            figures = console_figures(os.path.join(build_dir, "tools", "tavrine-exec"), sizes,
                                      rounds, env, folder)
            shutil.rmtree(folder)
        page = None
        if host:
            display = None if os.environ.get("DISPLAY") else hosttest.Display()
            try:
                if display:
                    env["DISPLAY"] = display.name
                    env.pop("WAYLAND_DISPLAY", None)
                page = host_figures(os.path.join(build_dir, "shell", "tavrine"), sizes,
                                    page_rounds, dict(env, TAVRINE_CONSOLE="1"), 0.2)
            finally:
                if display:
                    display.close()
    finally:
        home.cleanup()
    if figures:
        print_console(figures, rounds)
    if page:
        print_host(page, page_rounds)
    print("%d cores; load average %.1f at the start, %.1f at the end" % (
        os.cpu_count(), load_before, os.getloadavg()[0]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--sizes", default="1,10,100,500", help="file sizes in MiB")
    parser.add_argument("--rounds", type=int, default=7, help="console runs of each program")
    parser.add_argument("--page-rounds", type=int, default=3, help="reads of each way per size")
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--no-console", action="store_true")
    parser.add_argument("--no-host", action="store_true")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build)
    if not args.no_build:
        build(build_dir)
    run(build_dir, [int(s) for s in args.sizes.split(",")], args.rounds, args.page_rounds,
        console=not args.no_console, host=not args.no_host)


if __name__ == "__main__":
    main()
