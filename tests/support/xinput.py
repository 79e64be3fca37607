"""Input and pixels on an X display: xdotool for keys, clicks and window
searches, libX11 for what the screen shows and for asking the window
manager.

XInput(env)                       (env: DISPLAY and the rest for xdotool)
    run(*args, check=False) -> stdout
    search(pattern=None, pid=None, visible=True) -> [window id, ...]
    wait_window(title, timeout=30, pattern=None) -> id or None
                                  (exactly this title, or an extended
                                   regular expression)
    geometry(window) -> (x, y, w, h)   (the client area on the screen)
    name(window), focus(window), activate(window)
    key(*keys, delay=None, clear_modifiers=False)
    click(window, x, y, button=1)      (the pointer at window (x, y))
grab_window(display_name, window) -> Pixels   (.at(x, y) -> (r, g, b))
send_wm_message(display_name, window, message, values)
"""
import ctypes
import ctypes.util
import subprocess
import time


class XInput:
    def __init__(self, env):
        self.env = env

    def run(self, *args, check=False):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                              capture_output=True, text=True, timeout=30, check=check).stdout

    def search(self, pattern=None, pid=None, visible=True):
        args = ["search"] + (["--onlyvisible"] if visible else [])
        if pid is not None:
            args += ["--pid", pid]
        if pattern is not None:
            args += ["--name", pattern]
        return self.run(*args).split()

    def wait_window(self, title, timeout=30, pattern=None):
        """The first visible window with exactly this title (or a title
        matching the extended regular expression), or None. Polled rather
        than waited for: a search fails outright when a window it looks at
        goes away meanwhile."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ids = self.search(pattern or "^%s$" % title)
            if ids:
                return ids[0]
            time.sleep(0.05)  # polled until the window shows
        return None

    def geometry(self, window):
        out = self.run("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def name(self, window):
        return self.run("getwindowname", window).strip()

    def focus(self, window):
        self.run("windowfocus", "--sync", window)

    def activate(self, window):
        self.run("windowactivate", "--sync", window, check=True)

    def key(self, *keys, delay=None, clear_modifiers=False):
        args = ["key"] + (["--clearmodifiers"] if clear_modifiers else [])
        if delay is not None:
            args += ["--delay", delay]
        self.run(*(args + list(keys)), check=True)

    def click(self, window, x, y, button=1):
        # No --sync: it waits for a motion, and there is none when the
        # pointer already stands there.
        self.run("mousemove", "--window", window, x, y, "click", button, check=True)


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
            time.sleep(0.05)  # polled until the image can be read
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
