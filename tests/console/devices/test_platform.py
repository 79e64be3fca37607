"""Platform: the back-button switch answers only through its result code;
neither action ever sends a statement. What the switch does to Backspace
is the host's and is tested end to end there."""
import unittest

from tavexec import Console, Home

QUIET_OK = {"hr": "0x00000000", "result": None, "statements": []}
UNKNOWN = {"hr": "0x80020003", "result": None, "statements": []}


class PlatformTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.console = Console(self.home)

    def tearDown(self):
        self.assertEqual(self.console.close(), 0)
        self.home.cleanup()

    def test_switching(self):
        for n, action in enumerate(["backButtonEventOff", "backButtonEventOff", "backButtonEventOn",
                                    "backButtonEventOn", "backButtonEventOff"]):
            with self.subTest(n=n, action=action):
                self.assertEqual(self.console.call("P%d" % n, "Platform", action, '["ignored"]'), QUIET_OK)
        # Nothing was left to arrive later either.
        self.assertEqual(self.console.wait(50), {"statements": []})

    def test_other_actions(self):
        for action in ("BackButtonEventOn", "backbuttoneventoff", "backButtonEvent", "backButtonEventOn ", ""):
            with self.subTest(action=action):
                self.assertEqual(self.console.call("P1", "Platform", action), UNKNOWN)


if __name__ == "__main__":
    unittest.main()
