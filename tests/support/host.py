"""The real `tavrine` host on a private X display, driven through WebDriver.

Every piece runs in private folders: the display, the window manager and
the host get a temporary HOME with the XDG folders and TMPDIR inside it,
so a test never touches the user's data. The host binary comes from
TAVRINE_HOST (set by CTest); the web process extension is found next to it.

    from support.host import Display, Host, TempApp

    with Display() as display, TempApp(INDEX_HTML) as app:
        with Host(app.root, display) as host:
            host.wait_for("window.kit && kit.ready")
            host.execute("return kit.calls")
            host.key("F11")
            host.wait_console("fired onDestroy")

API
---
Display(width=1280, height=1024, window_manager=True)
    support.display.Display: a private Xvfb with openbox; .name (":N"),
    .env() (DISPLAY and a private HOME), .input, .close().

TempApp(index_html, files=None, kit=True)
    A temporary application folder: .root holds www/index.html (the given
    text) and www/kit.js (tests/e2e/pages/kit.js, the page-side test kit:
    a `tavrine` object recording every callback, channel and document event
    in `kit.log`, and `kit.call(service, action, args)`), plus `files`
    ({relative path: text}). .www, .path(rel), .cleanup(); context manager.

Home()
    A private home (support.home): .root, .env().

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
free_port()
    A port on 127.0.0.1 nothing listens on.
"""

import base64
import json
import os
import shutil
import subprocess
import tempfile
import urllib.error
import urllib.request

from .display import Display
from .home import Home
from .ports import free_port
from .process import forget, keep_until_exit, spawn, stop_process, wait_until
from .xinput import Pixels, XInput, grab_window, send_wm_message

__all__ = ["Display", "Home", "Host", "Pixels", "TempApp", "WebDriverError", "free_port",
           "grab_window", "host_path", "run_host", "send_wm_message", "stop_process",
           "test_host_path", "wait_until", "KIT_JS"]

KIT_JS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e",
                      "pages", "kit.js")


def host_path():
    path = os.environ.get("TAVRINE_HOST")
    if not path:
        raise RuntimeError("TAVRINE_HOST is not set (run through ctest)")
    return path


def test_host_path():
    """The host with the HostProbe service (tests/e2e/testhost)."""
    path = os.environ.get("TAVRINE_TEST_HOST")
    if not path:
        raise RuntimeError("TAVRINE_TEST_HOST is not set (run through ctest)")
    return path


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
        self.input = XInput(full_env)
        self.proc = spawn(cmd, cwd=app_dir, env=full_env, stdout=self._log,
                          stderr=subprocess.STDOUT)
        keep_until_exit(self, self.stop)
        if webdriver:
            try:
                self._attach_driver(inspector)
            except Exception:
                self.stop()
                raise

    def _attach_driver(self, inspector):
        port = free_port()
        self.driver_proc = spawn(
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
        return self.input.run(*args, check=True)

    def window_id(self):
        if self._window is None:
            def find():
                out = self.input.search(pid=self.proc.pid)
                return out[-1] if out else None
            self._window = int(wait_until(find, timeout=15, what="the host's window"))
        return self._window

    def screen_pixels(self):
        return grab_window(self.display.name, self.window_id())

    def click(self, x, y, button=1):
        self.input.click(self.window_id(), x, y, button)

    def activate(self):
        self.input.activate(self.window_id())

    def key(self, *keys):
        self.activate()
        self.input.key(*keys, delay=30)

    def geometry(self):
        r = self.driver.session_request("GET", "/window/rect")
        return (r["x"], r["y"], r["width"], r["height"])

    def client_geometry(self):
        return self.input.geometry(self.window_id())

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
        if not forget(self):
            return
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
