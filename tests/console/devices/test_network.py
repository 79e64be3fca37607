"""NetworkStatus through the service console: the four answers from
fixture trees shaped like sysfs on Linux, the real interfaces otherwise."""
import os
import unittest

from tavexec import Console, Home, WINDOWS, success

FIXTURES = os.path.join(os.environ.get("TAVRINE_SOURCE_DIR", ""), "tests", "fixtures", "sysfs")


class NetworkStatusTest(unittest.TestCase):
    def console(self, fixture=None):
        home = Home()
        env = {"TAVRINE_SYSFS_ROOT": os.path.join(FIXTURES, fixture)} if fixture else {}
        console = Console(home, extra_env=env)

        def finish():
            self.assertEqual(console.close(), 0)
            home.cleanup()
        self.addCleanup(finish)
        return console

    @unittest.skipIf(WINDOWS, "fixture trees are read on Linux only")
    def test_answers_on_fixture_trees(self):
        cases = [
            ("net-wifi-listed-first", "'ethernet'"),   # Ethernet wins over an earlier wireless LAN
            ("net-software-only", "'none'"),           # loopback, tunnel, bridge: no device behind them
            ("net-unplugged-ethernet", "'wifi'"),      # Ethernet down, wireless up
            ("net-other-type", "'unknown'"),           # only a live mobile broadband device
            ("iio-absent", "'none'"),                  # an empty interface list
            ("does-not-exist", "'none'"),              # no list at all
        ]
        for fixture, message in cases:
            with self.subTest(fixture):
                out = self.console(fixture).call("N1", "NetworkStatus", "getConnectionInfo", "[1,2]")
                self.assertEqual(out, {"hr": "0x00000000", "result": None,
                                       "statements": [success("N1", message)]})

    def test_fresh_answer_every_time(self):
        c = self.console()
        answers = set()
        for n in range(3):
            cb = "N%d" % n
            out = c.call(cb, "NetworkStatus", "getConnectionInfo")
            self.assertEqual(out["hr"], "0x00000000")
            self.assertEqual(len(out["statements"]), 1)
            message = out["statements"][0]
            self.assertIn(message, [success(cb, m) for m in ("'none'", "'ethernet'", "'wifi'", "'unknown'")])
            answers.add(message.replace(cb, "N"))
        self.assertEqual(len(answers), 1)  # the machine did not change in between

    def test_other_actions(self):
        c = self.console()
        for action in ("getconnectioninfo", "GetConnectionInfo", "getConnectionInfo ", ""):
            with self.subTest(action=action):
                self.assertEqual(c.call("N1", "NetworkStatus", action),
                                 {"hr": "0x80020003", "result": None, "statements": []})


if __name__ == "__main__":
    unittest.main()
