"""A private X display: Xvfb on a display number of its own choosing
(`Xvfb -displayfd`), with openbox as window manager when asked (full
screen, maximize and close boxes need one).

    with Display() as display:
        subprocess.run(cmd, env=display.env())
        window = display.input.wait_window("Title")

Display(width=1280, height=1024, window_manager=True, private_home=True)
    .name (":N"), .width, .height, .env(extra=None) (DISPLAY set, no
    WAYLAND_DISPLAY; with private_home, also a private HOME, the XDG
    folders and TMPDIR), .input (an XInput on this display), .close().

Under Wine, a program started on a new display must not join a desktop
left by an earlier one: a display ends the prefix's desktop before it is
handed out (end_wine_desktop, also run by scripts/wine-prefix through
tests/console/xdisplay.py)."""
import os
import shutil
import signal
import subprocess
import time

from .home import Home
from .process import forget, keep_until_exit, spawn, stop_process, wait_until
from .xinput import XInput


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


class Display:
    def __init__(self, width=1280, height=1024, window_manager=True, private_home=True):
        self.width, self.height = width, height
        # Under Wine a private home keeps the prefix's server (found
        # through TMPDIR) anyway; without the emulator's flag set, the
        # caller asks for none.
        self.home = Home() if private_home else None
        self.wm = None
        read_end, write_end = os.pipe()
        self.xvfb = spawn(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx24" % (width, height), "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    self.close()
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.name = ":" + number.decode().strip()
        keep_until_exit(self, self.close)
        end_wine_desktop()
        self.input = XInput(self.env())
        if window_manager:
            self.wm = spawn(["openbox", "--sm-disable"], env=self.env(),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_until(self._wm_ready, timeout=20, what="the window manager")

    def _wm_ready(self):
        return "window id" in self.root_properties("_NET_SUPPORTING_WM_CHECK")

    def root_properties(self, *names):
        try:
            return subprocess.run(["xprop", "-root"] + list(names), env=self.env(),
                                  capture_output=True, text=True, timeout=10).stdout
        except (OSError, subprocess.TimeoutExpired):
            return ""

    def env(self, extra=None):
        env = self.home.env() if self.home else dict(os.environ)
        env["DISPLAY"] = self.name
        env.pop("WAYLAND_DISPLAY", None)
        if extra:
            env.update(extra)
        return env

    def close(self):
        forget(self)
        for proc in (self.wm, self.xvfb):
            stop_process(proc, timeout=5)
        if self.home:
            self.home.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
