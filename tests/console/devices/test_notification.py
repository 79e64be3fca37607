"""Notification's actions that need no display: argument checks, vibrate
and beep. On Linux without a display the beep is the terminal's bell on
standard error, so the test gives the console a terminal there and
counts the bells."""
import json
import os
import select
import subprocess
import time
import unittest

from tavexec import EMULATOR, Home, WINDOWS, exec_path, success


class BellConsole:
    """The service console with standard error on a pseudo-terminal."""

    def __init__(self, home):
        self.master, slave = os.openpty()
        env = home.env()
        if not WINDOWS:
            env["DISPLAY"] = ""
            env.pop("WAYLAND_DISPLAY", None)
        cmd = ([EMULATOR] if EMULATOR else []) + [exec_path()]
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=slave, env=env, cwd=home.root)
        os.close(slave)
        self.terminal = b""

    def call(self, cb, service, action, args="[]"):
        line = json.dumps([cb, service, action, args]) + "\n"
        self.proc.stdin.write(line.encode())
        self.proc.stdin.flush()
        return json.loads(self.proc.stdout.readline())

    def bells(self):
        """Bells written to the terminal since the last look."""
        while select.select([self.master], [], [], 0.05)[0]:
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                break
            if not chunk:
                break
            self.terminal += chunk
        count = self.terminal.count(b"\a")
        self.terminal = self.terminal.replace(b"\a", b"")
        return count

    def close(self):
        self.proc.stdin.close()
        self.proc.stdout.read()
        code = self.proc.wait(timeout=60)
        self.proc.stdout.close()
        self.bells()
        os.close(self.master)
        return code


class NotificationTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.console = BellConsole(self.home)

    def tearDown(self):
        self.assertEqual(self.console.close(), 0)
        self.home.cleanup()

    def test_beep_counts(self):
        cases = [
            ("[2]", 2), ("[]", 0), ('["2"]', 0), ("[0]", 0), ("[-3]", 0), ("[ 3]", 3),
            ("[1,9]", 1), ("[4x]", 4), ("7", 0), ("", 0),
        ]
        for args, count in cases:
            with self.subTest(args=args):
                start = time.monotonic()
                out = self.console.call("B1", "Notification", "beep", args)
                elapsed = time.monotonic() - start
                self.assertEqual(out, {"hr": "0x00000000", "result": None, "statements": []})
                # 100 ms after each beep, before the call returns.
                self.assertGreaterEqual(elapsed, count * 0.1 - 0.01)
                if not WINDOWS:
                    self.assertEqual(self.console.bells(), count)

    def test_vibrate_answers_nothing(self):
        for args in ("[1000]", "[]", "not json"):
            self.assertEqual(self.console.call("V1", "Notification", "vibrate", args),
                             {"hr": "0x00000000", "result": None, "statements": []})

    def test_dialog_arguments_must_be_three_strings(self):
        cases = ['["m","t"]', '["m","t",1]', '[1,"t","OK"]', '["m",null,"OK"]',
                 '["m", "t", "OK"]', '', '[]', '{"m":"t"}']
        for action in ("alert", "confirm"):
            for args in cases:
                with self.subTest(action=action, args=args):
                    self.assertEqual(self.console.call("D1", "Notification", action, args),
                                     {"hr": "0xFFFFFFFF", "result": None, "statements": []})

    @unittest.skipIf(WINDOWS, "the Windows flavour cannot start without a display")
    def test_elements_after_the_third_are_not_checked(self):
        # The arguments pass; with no display the dialog cannot be shown,
        # which is answered as a cancel.
        self.assertEqual(self.console.call("D2", "Notification", "confirm", '["m","t","OK",5]'),
                         {"hr": "0x00000000", "result": None,
                          "statements": [success("D2", "-1")]})

    def test_other_actions(self):
        for action in ("Alert", "CONFIRM", "beep ", "prompt", ""):
            with self.subTest(action=action):
                self.assertEqual(self.console.call("X1", "Notification", action, "[1]"),
                                 {"hr": "0x80020003", "result": None, "statements": []})


if __name__ == "__main__":
    unittest.main()
