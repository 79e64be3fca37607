"""Runs the Windows host (tavrine.exe) under Wine on a private X display
and looks at it from outside through the probe program.

Wine's desktop takes its size from the display of the process that first
made it, so a session restarts the prefix's server with the session's
display, and restarts it again without one when it ends (the tests after
it bring their own displays). Every Wine program here runs with its
output away from the test runner's pipes and with a time limit.
"""
import json
import os
import shutil
import subprocess
import tempfile

from support.display import Display, tools_missing

HOST = os.environ.get("TAVRINE_HOST", "")
PROBE = os.environ.get("TAVRINE_PROBE", "")
MAIN_CLASS = "Tavrine Shell Window"
TITLE = os.environ.get("TAVRINE_PRODUCT_TITLE", "Tavrine")
FEATURES = "HKCU\\Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
WM_CLOSE, WM_KEYDOWN, VK_F11 = 0x10, 0x100, 0x7A


def missing():
    return tools_missing("Xvfb", "wine", "wineserver") + [p for p in (HOST, PROBE) if not p]


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def _quiet(cmd, env, timeout=60):
    return subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=timeout).returncode


def restart_server(env):
    _quiet(["wineserver", "-k"], env)
    _quiet(["wineserver", "-p"], env)
    # The first program starts Wine's services, which keep its output
    # open: it must be one whose output goes nowhere.
    _quiet(["wine", "wineboot"], env)


class Session:
    """A private display with Wine's desktop on it."""

    def __init__(self, width=1280, height=1024):
        # No private home: Wine finds the prefix's server through TMPDIR.
        self.display = Display(width, height, window_manager=False, private_home=False)
        self.env = self.display.env()
        restart_server(self.env)

    def close(self):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        restart_server(env)
        self.display.close()

    def probe(self, *args, timeout=60):
        out = subprocess.run(["wine", PROBE] + [str(a) for a in args], env=self.env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, timeout=timeout).stdout
        lines = [l for l in out.decode("utf-8").splitlines() if l.startswith("{")]
        if not lines:
            raise AssertionError("the probe gave no answer for %s" % (args,))
        return json.loads(lines[-1])

    def find_main(self):
        return self.probe("find", MAIN_CLASS, TITLE)

    def post_main(self, msg, wparam=0):
        return self.probe("post", MAIN_CLASS, TITLE, hex(msg), hex(wparam))

    def reg(self, *args):
        return subprocess.run(["wine", "reg"] + list(args), env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60)

    def reg_value(self, key, name):
        """(type, data text) of a registry value, or None."""
        r = self.reg("query", key, "/v", name)
        for line in r.stdout.decode("utf-8", "replace").splitlines():
            parts = line.split(None, 2)
            if len(parts) >= 2 and parts[0] == name and parts[1].startswith("REG_"):
                return parts[1], parts[2] if len(parts) == 3 else ""
        return None

    def set_reg(self, key, name, kind, data):
        self.reg("add", key, "/v", name, "/t", kind, "/d", str(data), "/f")

    def delete_reg(self, key, name=None):
        self.reg(*(["delete", key] + (["/v", name] if name else []) + ["/f"]))


class App:
    """A folder holding www/index.html, to start the host in."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="tavrine-winhost-")
        os.makedirs(os.path.join(self.root, "www"))
        with open(os.path.join(self.root, "www", "index.html"), "w") as f:
            f.write("<!doctype html><title>t</title><p>page</p>\n")
        self.trace_file = os.path.join(self.root, "trace.txt")

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Host:
    def __init__(self, session, cwd, trace_file, args=()):
        env = dict(session.env, TAVRINE_HOST_TRACE=windows_path(trace_file))
        self.trace_file = trace_file
        self.proc = subprocess.Popen(["wine", HOST] + list(args), cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait(self, timeout=30):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError("the host did not end")

    def trace(self):
        """The host's records as (kind, text) pairs."""
        try:
            with open(self.trace_file, encoding="utf-8") as f:
                return [tuple(l.rstrip("\n").split(" ", 1)) for l in f if l.strip()]
        except FileNotFoundError:
            return []
