"""A test case with the real host: one private display for the class, a
fresh application folder and host for each test.

    class WindowTest(HostCase):
        INDEX = "<!doctype html><script src='kit.js'></script>"

        def test_something(self):
            self.host.execute(...)
            self.barrier()          # everything asked before has been done

Class settings: INDEX (the start page), FILES ({relative path: text}),
SCREEN ((width, height)), KIT (copy the page-side kit), WINDOW_MANAGER,
HOST ({keyword: value} for Host, e.g. binary, env, args); `home` (a Home
or None) for the host of each test. start_host(**kw) starts another
host, stopped at the end of the test."""
import unittest

from .display import Display
from .host import Host, TempApp, test_host_path


def start_page_host(index, add_cleanup, env=None):
    """The test host (with its probe service) on a display of its own,
    showing `index`, once the page is ready; each part is ended through
    `add_cleanup` (a class's addClassCleanup for a host the class shares).
    Gives (display, app, host)."""
    display = Display()
    add_cleanup(display.close)
    app = TempApp(index)
    add_cleanup(app.cleanup)
    host = Host(app.root, display, binary=test_host_path(), env=env)
    add_cleanup(host.stop)
    host.wait_for("kit.ready")
    return display, app, host


class HostCase(unittest.TestCase):
    INDEX = "<!doctype html><html><head><script src=\"kit.js\"></script></head></html>"
    FILES = None
    SCREEN = (1280, 1024)
    KIT = True
    WINDOW_MANAGER = True
    HOST = {}
    home = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.display = Display(*cls.SCREEN, window_manager=cls.WINDOW_MANAGER)
        cls.addClassCleanup(cls.display.close)

    def setUp(self):
        self.app = TempApp(self.INDEX, files=self.FILES, kit=self.KIT)
        self.addCleanup(self.app.cleanup)
        self.host = self.start_host()

    def start_host(self, **kw):
        options = dict(self.HOST, home=self.home)
        options.update(kw)
        host = Host(self.app.root, self.display, **options)
        self.addCleanup(host.stop)
        return host

    def call(self, service, action, args=(), host=None):
        """A service call made by the page, once its answer is in (the
        page-side kit)."""
        host = host or self.host
        made = host.execute("return kit.call(arguments[0], arguments[1], arguments[2]).id",
                            service, action, list(args))
        return host.wait_for("kit.results[%r]" % made)

    def barrier(self, host=None):
        """A round trip from the page through the bridge to a service and
        back: what the host was asked before it has been handled once this
        returns, so a check that something did not happen can follow."""
        return self.call("Device", "getDeviceInfo", host=host)
