"""A private X display for the console's dialog tests: Xvfb on a display
number of its own choosing, optionally with openbox so windows get a close
box. (The end-to-end harness has its own, tied to the host's lifetime.)"""
import os
import shutil
import signal
import subprocess
import sys
import time

from tavexec import stop_process


def _wine_desktops(prefix):
    """The prefix's desktop processes (explorer.exe /desktop)."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if b"explorer.exe" not in f.read():
                    continue
            with open("/proc/%s/environ" % pid, "rb") as f:
                if ("WINEPREFIX=%s" % prefix).encode() in f.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            pass
    return found


def end_wine_desktop(prefix=None, patience=3.0):
    """A Wine prefix's desktop process keeps the display of the program
    that started it (or none) until about a second after the prefix's last
    program has left; a program started meanwhile joins that desktop and
    cannot make windows on a display of its own. Waits for it to end, and
    ends it when it stays longer than `patience` seconds. Nothing to do
    outside Wine."""
    prefix = prefix or os.environ.get("WINEPREFIX")
    if not prefix:
        return
    prefix = os.path.realpath(prefix)
    deadline = time.monotonic() + patience
    while _wine_desktops(prefix) and time.monotonic() < deadline:
        time.sleep(0.05)  # polled until it has gone
    for pid in _wine_desktops(prefix):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    deadline = time.monotonic() + 5
    while _wine_desktops(prefix) and time.monotonic() < deadline:
        time.sleep(0.05)  # polled until it has gone
    if _wine_desktops(prefix):
        raise RuntimeError("the Wine prefix's desktop process did not end")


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
        # A Wine program started on this display must not join a desktop
        # left by an earlier one.
        end_wine_desktop()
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


if __name__ == "__main__":
    # xdisplay.py end-wine-desktop PREFIX: for scripts that boot a prefix.
    if len(sys.argv) != 3 or sys.argv[1] != "end-wine-desktop":
        sys.exit("usage: xdisplay.py end-wine-desktop PREFIX")
    try:
        end_wine_desktop(sys.argv[2])
    except RuntimeError as e:
        sys.exit("xdisplay.py: %s" % e)
