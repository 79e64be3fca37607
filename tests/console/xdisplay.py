"""A private X display for the console's dialog tests: Xvfb on a display
number of its own choosing, optionally with openbox so windows get a close
box. (The end-to-end harness has its own, tied to the host's lifetime.)"""
import os
import shutil
import subprocess
import time

from tavexec import stop_process


def tools_missing(*tools):
    return [t for t in tools if not shutil.which(t)]


class PrivateDisplay:
    def __init__(self, window_manager=False, size="1280x1024x24"):
        self.width = int(size.split("x")[0])
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            number = pipe.readline().decode().strip()
        if not number:
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = None
        if window_manager:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.time() + 20
            while time.time() < deadline and "_NET_SUPPORTING_WM_CHECK" not in self.root_properties():
                time.sleep(0.1)

    def root_properties(self):
        try:
            return subprocess.run(["xprop", "-root"], env=self.env, capture_output=True,
                                  text=True, timeout=10).stdout
        except (OSError, subprocess.TimeoutExpired):
            return ""

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                              capture_output=True, text=True, timeout=30).stdout

    def wait_window(self, title, timeout=30, pattern=None):
        """The first visible window with exactly this title (or a title
        matching the extended regular expression), or None."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            ids = self.xdotool("search", "--onlyvisible", "--name", pattern or "^%s$" % title).split()
            if ids:
                return ids[0]
            time.sleep(0.05)
        return None

    def geometry(self, window):
        """x, y, width, height of a window's client area."""
        out = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def close(self):
        for proc in (self.wm, self.proc):
            stop_process(proc)
