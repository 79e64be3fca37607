"""End-to-end harness: the real `tavrine` host on a private X display.

Every piece runs in private folders: the display, the window manager and
the host get a temporary HOME with the XDG folders and TMPDIR inside it,
so a test never touches the user's data. The host binary comes from
TAVRINE_HOST (set by CTest); the web process extension is found next to it.

    import hosttest

    with hosttest.Display() as display, hosttest.TempApp(INDEX_HTML) as app:
        with hosttest.Host(app.root, display) as host:
            host.wait_for("window.kit && kit.ready")
            host.execute("return kit.calls")
            host.key("F11")
            host.wait_console("fired onDestroy")

API
---
Display(width=1280, height=1024, window_manager=True)
    A private Xvfb (display number chosen by `Xvfb -displayfd`) with
    openbox as window manager (full screen and maximize need one).
    .name (":N"), .env() (DISPLAY and a private HOME), .close().
    Usable as a context manager.

TempApp(index_html, files=None, kit=True)
    A temporary application folder: .root holds www/index.html (the given
    text) and www/kit.js (tests/e2e/pages/kit.js, the page-side test kit:
    a `tavrine` object recording every callback, channel and document event
    in `kit.log`, and `kit.call(service, action, args)`), plus `files`
    ({relative path: text}). .www, .path(rel), .cleanup(); context manager.

Home()
    A private home (from tests/console/tavexec.py): .root, .env().

Host(app_dir, display, home=None, env=None, args=(), webdriver=True,
     console=True, binary=None)
    Starts the host with app_dir as its current folder (it loads
    www/index.html from there), with TAVRINE_CONSOLE=1 unless console is
    False, and, with webdriver, attaches WebKitWebDriver to it (the host is
    started with --automation and WEBKIT_INSPECTOR_SERVER; the driver with
    --target) and opens a session. `binary` picks another host build, e.g.
    test_host_path(): the host plus the "HostProbe" service (actions
    runAtOnce ["stmt"], postMany ["stmt", n], answer [n], nothing, fail).
    Page:    execute(script, *args) -> value   (WebDriver execute/sync;
                                                 `return` gives the value)
             execute_async(script, *args)      (last argument is the callback)
             wait_for(expression, timeout=15)  (polls a JS expression until
                                                 truthy; gives its value)
             screenshot(path)                  (PNG of the page)
             screen_pixels() -> Pixels         (what the screen shows over the
                                                 client area, native widgets
                                                 over the page included;
                                                 .at(x, y) -> (r, g, b) in
                                                 client coordinates)
             click(x, y, button=1)             (the pointer at client (x, y))
    Console: console() -> [text, ...]          (the page's console messages
                                                 seen on the host's stderr)
             wait_console(text, timeout=15)    (until a message contains text)
             output()                          (all of stderr so far)
    Window:  window_id()                       (X window id, waits for it)
             activate()                        (raise and focus it)
             key(*keys)                        (xdotool key names, e.g. "F11",
                                                 "BackSpace", "ctrl+c"; the
                                                 window is activated first)
             geometry() -> (x, y, w, h)        (GTK's placement of the window
                                                 via WebDriver: frame origin,
                                                 client size)
             client_geometry() -> (x, y, w, h) (the client area on the screen)
             wm_state() -> set of atoms        (_NET_WM_STATE, e.g.
                                                 "_NET_WM_STATE_FULLSCREEN")
             maximize(), minimize()            (asked of the window manager,
                                                 as the title bar buttons do)
             close()                           (asks the window manager to
                                                 close the window, as the
                                                 close button does)
    Process: wait_exit(timeout=20) -> exit code; running(); stop() (ends
             the session, the driver and, if still running, the host).
    Context manager: stop() on exit.

run_host(app_dir, env=None, args=(), timeout=20) -> (exit code, stderr)
    Runs the host without a driver until it ends (prerequisite checks).

wait_until(predicate, timeout=15, interval=0.05, what="condition")
    Polls predicate() until it gives a true value; raises AssertionError.
"""
import atexit
import base64
import ctypes
import ctypes.util
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

_HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(_HERE), "console"))
from tavexec import Home, stop_process  # noqa: E402  (shared private-home helper)

KIT_JS = os.path.join(_HERE, "pages", "kit.js")


def host_path():
    path = os.environ.get("TAVRINE_HOST")
    if not path:
        raise RuntimeError("TAVRINE_HOST is not set (run through ctest)")
    return path


_libc = ctypes.CDLL(None, use_errno=True)
_live = []  # displays and hosts not closed yet


def _die_with_parent():
    # Children end with the test process, even when it is killed.
    _libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def _spawn(cmd, **kw):
    return subprocess.Popen(cmd, preexec_fn=_die_with_parent, **kw)


@atexit.register
def _close_leftovers():
    for thing in reversed(list(_live)):
        try:
            thing.close() if isinstance(thing, Display) else thing.stop()
        except Exception:
            pass


def test_host_path():
    """The host with the HostProbe service (tests/e2e/testhost)."""
    path = os.environ.get("TAVRINE_TEST_HOST")
    if not path:
        raise RuntimeError("TAVRINE_TEST_HOST is not set (run through ctest)")
    return path


def wait_until(predicate, timeout=15, interval=0.05, what="condition"):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out after %ss waiting for %s" % (timeout, what))
        time.sleep(interval)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Display:
    def __init__(self, width=1280, height=1024, window_manager=True):
        self.width, self.height = width, height
        self.home = Home()
        read_end, write_end = os.pipe()
        self.xvfb = _spawn(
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
        self.wm = None
        _live.append(self)
        if window_manager:
            self.wm = _spawn(["openbox"], env=self.env(), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            wait_until(self._wm_ready, timeout=15, what="the window manager")

    def _wm_ready(self):
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env(),
                             capture_output=True, text=True).stdout
        return "window id" in out

    def env(self, extra=None):
        env = self.home.env()
        env["DISPLAY"] = self.name
        env.pop("WAYLAND_DISPLAY", None)
        if extra:
            env.update(extra)
        return env

    def close(self):
        if self in _live:
            _live.remove(self)
        for proc in (self.wm, self.xvfb):
            stop_process(proc, timeout=5)
        self.home.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class TempApp:
    def __init__(self, index_html, files=None, kit=True):
        self.root = tempfile.mkdtemp(prefix="tavrine-app-")
        self.www = os.path.join(self.root, "www")
        os.makedirs(self.www)
        self.write("www/index.html", index_html)
        if kit:
            shutil.copy(KIT_JS, os.path.join(self.www, "kit.js"))
        for rel, text in (files or {}).items():
            self.write(rel, text)

    def path(self, rel):
        return os.path.join(self.root, rel)

    def write(self, rel, text):
        path = self.path(rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.cleanup()


# --- X11 client messages (maximize, close) through libX11 -----------------

class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_libx11 = None


_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
# Kept here: the library holds the pointer for the life of the process.
_keep_going = _X_ERROR_HANDLER(lambda display, event: 0)


def _x11():
    global _libx11
    if _libx11 is None:
        lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(_XEvent)]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        # Xlib's own handler ends the process on any error; a window that
        # changes size while it is grabbed gives one, and the grab retries.
        lib.XSetErrorHandler.restype = ctypes.c_void_p
        lib.XSetErrorHandler.argtypes = [_X_ERROR_HANDLER]
        lib.XSetErrorHandler(_keep_going)
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        _libx11 = lib
    return _libx11


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Pixels:
    """A 32-bit ZPixmap grab of Xvfb's 24-bit screen (B, G, R, x bytes)."""

    def __init__(self, width, height, stride, data):
        self.width, self.height, self.stride, self.data = width, height, stride, data

    def at(self, x, y):
        i = y * self.stride + x * 4
        b, g, r = self.data[i], self.data[i + 1], self.data[i + 2]
        return (r, g, b)


def grab_window(display_name, window):
    """What the screen shows of a window, its child windows included."""
    lib = _x11()
    lib.XGetImage.restype = ctypes.POINTER(_XImage)
    lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    u = ctypes.c_uint
    lib.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)] + \
        [ctypes.POINTER(u)] * 4
    lib.XFree.argtypes = [ctypes.c_void_p]
    dpy = lib.XOpenDisplay(display_name.encode())
    if not dpy:
        raise RuntimeError("cannot open display %s" % display_name)
    try:
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = u(), u(), u(), u()
        # A window resized between the two requests makes the grab fail:
        # its size is read again.
        for _ in range(20):
            if not lib.XGetGeometry(dpy, window, ctypes.byref(root), ctypes.byref(x),
                                    ctypes.byref(y), ctypes.byref(w), ctypes.byref(h),
                                    ctypes.byref(border), ctypes.byref(depth)):
                raise RuntimeError("no window %s" % window)
            image = lib.XGetImage(dpy, window, 0, 0, w.value, h.value, 0xFFFFFFFF, 2)  # ZPixmap
            if image:
                break
            time.sleep(0.05)
        else:
            raise RuntimeError("XGetImage failed")
        im = image.contents
        if im.bits_per_pixel != 32:
            raise RuntimeError("unexpected %d bits per pixel" % im.bits_per_pixel)
        data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        pixels = Pixels(im.width, im.height, im.bytes_per_line, data)
        lib.XFree(im.data)
        lib.XFree(image)
        return pixels
    finally:
        lib.XCloseDisplay(dpy)


def send_wm_message(display_name, window, message, values):
    """Sends a client message about `window` to the root window, the way
    pagers and title bars ask the window manager for a change. Values are
    numbers or atom names."""
    x = _x11()
    dpy = x.XOpenDisplay(display_name.encode())
    if not dpy:
        raise RuntimeError("cannot open display %s" % display_name)
    try:
        ev = _XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.send_event = 1
        ev.xclient.display = dpy
        ev.xclient.window = window
        ev.xclient.message_type = x.XInternAtom(dpy, message.encode(), 0)
        ev.xclient.format = 32
        for i, v in enumerate(values):
            ev.xclient.data[i] = x.XInternAtom(dpy, v.encode(), 0) if isinstance(v, str) else v
        mask = (1 << 19) | (1 << 20)  # SubstructureNotify | SubstructureRedirect
        x.XSendEvent(dpy, x.XDefaultRootWindow(dpy), 0, mask, ctypes.byref(ev))
        x.XFlush(dpy)
    finally:
        x.XCloseDisplay(dpy)


# --- WebDriver over HTTP ---------------------------------------------------

class WebDriverError(RuntimeError):
    pass


class _Driver:
    def __init__(self, port):
        self.base = "http://127.0.0.1:%d" % port
        self.session = None

    def request(self, method, path, body=None, timeout=60):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as f:
                answer = json.loads(f.read().decode("utf-8"))
        except urllib.error.HTTPError as e:
            answer = json.loads(e.read().decode("utf-8") or "{}")
            value = answer.get("value", {})
            raise WebDriverError("%s %s: %s: %s" % (method, path, value.get("error"),
                                                     value.get("message")))
        return answer.get("value")

    def session_request(self, method, path, body=None, timeout=60):
        return self.request(method, "/session/%s%s" % (self.session, path), body, timeout)


class Host:
    def __init__(self, app_dir, display, home=None, env=None, args=(), webdriver=True,
                 console=True, binary=None):
        self.display = display
        self.own_home = home is None
        self.home = home or Home()
        self.app_dir = app_dir
        self.log_path = os.path.join(self.home.root, "host-stderr.log")
        self._log = open(self.log_path, "wb")
        full_env = self.home.env()
        full_env["DISPLAY"] = display.name
        full_env.pop("WAYLAND_DISPLAY", None)
        if console:
            full_env["TAVRINE_CONSOLE"] = "1"
        cmd = [binary or host_path()] + list(args)
        self.driver = None
        self.driver_proc = None
        self._window = None
        if webdriver:
            inspector = free_port()
            full_env["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:%d" % inspector
            cmd.append("--automation")
        if env:
            full_env.update(env)
        self.env = full_env
        self.proc = _spawn(cmd, cwd=app_dir, env=full_env, stdout=self._log,
                           stderr=subprocess.STDOUT)
        _live.append(self)
        if webdriver:
            try:
                self._attach_driver(inspector)
            except Exception:
                self.stop()
                raise

    def _attach_driver(self, inspector):
        port = free_port()
        self.driver_proc = _spawn(
            ["WebKitWebDriver", "--port=%d" % port, "--target=127.0.0.1:%d" % inspector],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.driver = _Driver(port)
        wait_until(self._driver_up, timeout=15, what="WebKitWebDriver")

        def try_session():
            if self.proc.poll() is not None:
                raise RuntimeError("host ended early (%s):\n%s" % (self.proc.returncode,
                                                                   self.output()))
            try:
                value = self.driver.request("POST", "/session",
                                            {"capabilities": {"alwaysMatch": {}}}, timeout=20)
            except (WebDriverError, OSError):
                return None
            self.capabilities = value.get("capabilities", {})
            return value.get("sessionId")

        self.driver.session = wait_until(try_session, timeout=30, interval=0.2,
                                         what="a WebDriver session")

    def _driver_up(self):
        try:
            return self.driver.request("GET", "/status", timeout=2) is not None
        except (OSError, WebDriverError):
            return False

    # --- page ---
    def execute(self, script, *args):
        return self.driver.session_request("POST", "/execute/sync",
                                           {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        return self.driver.session_request("POST", "/execute/async",
                                           {"script": script, "args": list(args)})

    def wait_for(self, expression, timeout=15):
        def check():
            try:
                return self.execute("return (%s);" % expression)
            except WebDriverError:
                return None
        return wait_until(check, timeout=timeout, interval=0.05, what=expression)

    def screenshot(self, path):
        # The snapshot shows what was last painted: let two frames pass so
        # that changes just made are on it.
        self.execute_async("var done = arguments[0]; requestAnimationFrame(function () {"
                           " requestAnimationFrame(function () { setTimeout(done, 50); }); });")
        data = self.driver.session_request("GET", "/screenshot")
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
        return path

    # --- console ---
    def output(self):
        self._log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def console(self):
        messages = []
        for line in self.output().splitlines():
            marker = line.find(": CONSOLE ")
            if marker < 0:
                continue
            rest = line[marker + len(": CONSOLE "):]
            level, _, text = rest.partition(" ")
            messages.append(text)
        return messages

    def wait_console(self, text, timeout=15):
        return wait_until(lambda: [m for m in self.console() if text in m], timeout=timeout,
                          what="console message %r" % text)

    # --- window ---
    def _xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True,
                              text=True, check=True).stdout

    def window_id(self):
        if self._window is None:
            def find():
                out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                      str(self.proc.pid)], env=self.env, capture_output=True,
                                     text=True).stdout.split()
                return out[-1] if out else None
            self._window = int(wait_until(find, timeout=15, what="the host's window"))
        return self._window

    def screen_pixels(self):
        return grab_window(self.display.name, self.window_id())

    def click(self, x, y, button=1):
        # No --sync: it waits for a motion, and there is none when the
        # pointer already stands there.
        self._xdotool("mousemove", "--window", str(self.window_id()), str(x), str(y),
                      "click", str(button))

    def activate(self):
        self._xdotool("windowactivate", "--sync", str(self.window_id()))

    def key(self, *keys):
        self.activate()
        self._xdotool("key", "--delay", "30", *keys)

    def geometry(self):
        r = self.driver.session_request("GET", "/window/rect")
        return (r["x"], r["y"], r["width"], r["height"])

    def client_geometry(self):
        out = self._xdotool("getwindowgeometry", "--shell", str(self.window_id()))
        v = dict(line.split("=", 1) for line in out.split())
        return (int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"]))

    def wm_state(self):
        out = subprocess.run(["xprop", "-id", str(self.window_id()), "_NET_WM_STATE"],
                             env=self.env, capture_output=True, text=True).stdout
        if "=" not in out:
            return set()
        return {a.strip() for a in out.split("=", 1)[1].split(",") if a.strip()}

    def maximize(self):
        send_wm_message(self.display.name, self.window_id(), "_NET_WM_STATE",
                        [1, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", 1])

    def minimize(self):
        self._xdotool("windowminimize", "--sync", str(self.window_id()))

    def close(self):
        send_wm_message(self.display.name, self.window_id(), "_NET_CLOSE_WINDOW", [0, 1])

    # --- process ---
    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=20):
        return self.proc.wait(timeout=timeout)

    def stop(self):
        if self not in _live:
            return
        _live.remove(self)
        if self.driver and self.driver.session and self.running():
            try:
                self.driver.request("DELETE", "/session/%s" % self.driver.session, timeout=10)
            except (OSError, WebDriverError):
                pass
            self.driver.session = None
        for proc in (self.driver_proc, self.proc):
            stop_process(proc)
        self._log.close()
        if self.own_home:
            self.home.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def run_host(app_dir, env=None, args=(), timeout=20):
    home = Home()
    try:
        full_env = home.env()
        if env:
            full_env.update(env)
        for name, value in list(full_env.items()):
            if value is None:
                del full_env[name]
        proc = subprocess.run([host_path()] + list(args), cwd=app_dir, env=full_env,
                              capture_output=True, timeout=timeout)
        return proc.returncode, proc.stderr.decode("utf-8", "replace")
    finally:
        home.cleanup()
