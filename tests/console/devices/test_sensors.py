"""Accelerometer and Compass through the service console. On Linux the
sensors are read from fixture trees shaped like the kernel's IIO sysfs
(TAVRINE_SYSFS_ROOT); the Windows flavour runs where the Sensor API's
classes are not registered, which is the missing-interface path."""
import os
import re
import time
import unittest

from tavexec import Console, Home, WINDOWS, success

FIXTURES = os.path.join(os.environ.get("TAVRINE_SOURCE_DIR", ""), "tests", "fixtures", "sysfs")
STATEMENT = re.compile(r"^window\.tavrine\.callbackSuccess\('([^']*)',\{status:tavrine\.callbackStatus\.OK,"
                       r"keepCallback:(true|false),message:(.*)\}\);$")
ZEROS = "{x:0.000000,y:0.000000,z:0.000000}"


def generator_readings():
    """The sampling thread's readings: seed 1, state * 214013 + 2531011
    (mod 2^32), r = (state >> 16) & 0x7FFF, reading (r mod 1000) * 0.002 - 1."""
    state = 1
    while True:
        state = (state * 214013 + 2531011) & 0xFFFFFFFF
        yield ((state >> 16) & 0x7FFF) % 1000 * 0.002 - 1.0


def expected_triples(count):
    g = generator_readings()
    return ["{x:%f,y:%f,z:%f}" % (next(g), next(g), next(g)) for _ in range(count)]


def parse(statement):
    m = STATEMENT.match(statement)
    if not m:
        raise AssertionError("not a success statement: %r" % statement)
    return m.group(1), m.group(2) == "true", m.group(3)


class SensorConsole:
    def __init__(self, test, fixture=None):
        self.home = Home()
        env = {}
        if fixture:
            env["TAVRINE_SYSFS_ROOT"] = os.path.join(FIXTURES, fixture)
        self.console = Console(self.home, extra_env=env)
        test.addCleanup(self.finish, test)

    def finish(self, test):
        test.assertEqual(self.console.close(), 0)
        self.home.cleanup()

    def call(self, cb, service, action):
        out = self.console.call(cb, service, action)
        return out["hr"], [parse(s) for s in out["statements"]]

    def wait(self, ms):
        return [parse(s) for s in self.console.wait(ms)["statements"]]

    def collect(self, minimum, cb=None, limit_ms=5000):
        """Waits until at least `minimum` more reports (to `cb` if given)
        came; gives them all."""
        got = []
        waited = 0
        while waited < limit_ms and len([g for g in got if cb is None or g[0] == cb]) < minimum:
            got += self.wait(50)
            waited += 50
        return got

    def sampling_threads(self):
        if WINDOWS:
            return None
        names = []
        task_dir = "/proc/%d/task" % self.console.proc.pid
        for tid in os.listdir(task_dir):
            try:
                with open(os.path.join(task_dir, tid, "comm")) as f:
                    names.append(f.read().strip())
            except OSError:
                pass
        return sorted(n for n in names if n.endswith("Sampling") or n.endswith(" S") or "Sampl" in n)


@unittest.skipIf(WINDOWS, "fixture trees are read on Linux only")
class RandomReadingsTest(unittest.TestCase):
    """An IIO bus without a motion device: readings from the generator."""

    def test_start_reports_zeros_then_the_generator_sequence(self):
        s = SensorConsole(self, "iio-no-motion")
        hr, first = s.call("A1", "Accelerometer", "start")
        self.assertEqual(hr, "0x00000000")
        self.assertEqual(first[0], ("A1", True, ZEROS))
        got = first[1:] + s.collect(20, "A1")
        self.assertTrue(all(cb == "A1" and keep for cb, keep, _ in got))
        messages = [m for _, _, m in got]
        self.assertEqual(messages, expected_triples(len(messages)))
        for m in messages:
            for v in re.findall(r"-?\d+\.\d+", m):
                self.assertTrue(-1.0 <= float(v) <= 0.998, m)
        self.assertEqual(s.sampling_threads(), ["Accelerometer S"])

    def test_second_start_keeps_one_thread_and_moves_the_readings(self):
        s = SensorConsole(self, "iio-no-motion")
        _, got = s.call("A1", "Accelerometer", "start")
        got += s.collect(3, "A1")
        _, second = s.call("A2", "Accelerometer", "start")
        got += second
        got += s.collect(6, "A2")
        self.assertEqual(s.sampling_threads(), ["Accelerometer S"])
        self.assertEqual(got[0], ("A1", True, ZEROS))
        switch = got.index(("A2", True, ZEROS))
        before, after = got[:switch], got[switch + 1:]
        # Once the second call has reported its zeros, nothing goes to A1.
        self.assertTrue(all(cb == "A1" for cb, _, _ in before))
        self.assertTrue(all(cb == "A2" for cb, _, _ in after))
        # A report the thread asked for just before the start is made after
        # it and so shows the start's zeros: one reading can be lost there.
        if after and after[0][2] == ZEROS:
            after = after[1:]
            skipped = 1
        else:
            skipped = 0
        a1 = [m for _, _, m in before[1:]]
        a2 = [m for _, _, m in after]
        self.assertNotIn(ZEROS, a2)
        # One thread: its sequence goes on across both callbacks instead of
        # starting over.
        sequence = expected_triples(len(a1) + len(a2) + skipped)
        self.assertEqual(a1, sequence[:len(a1)])
        self.assertEqual(a2, sequence[len(a1) + skipped:])

    def test_stop_ends_the_thread_and_a_new_start_begins_again(self):
        s = SensorConsole(self, "iio-no-motion")
        s.call("A1", "Accelerometer", "start")
        s.collect(3, "A1")
        hr, stopped = s.call("S1", "Accelerometer", "stop")
        self.assertEqual(hr, "0x00000000")
        self.assertEqual(stopped[-1], ("S1", False, "null"))
        self.assertEqual(s.wait(150), [])
        self.assertEqual(s.sampling_threads(), [])
        _, again = s.call("A2", "Accelerometer", "start")
        got = again + s.collect(4, "A2")
        self.assertEqual(got[0], ("A2", True, ZEROS))
        readings = [m for _, _, m in got[1:]]
        self.assertEqual(readings, expected_triples(len(readings)))  # a fresh generator

    def test_compass_goes_on_after_the_accelerometer_stops(self):
        s = SensorConsole(self, "iio-no-motion")
        _, first = s.call("C1", "Compass", "getHeading")
        self.assertEqual(first[0], ("C1", True, "{magneticHeading:0.000000}"))
        s.call("A1", "Accelerometer", "start")
        s.collect(2, "A1")
        s.call("S1", "Accelerometer", "stop")
        self.assertEqual(s.sampling_threads(), ["Compass Samplin"])
        got = s.collect(5)
        self.assertGreaterEqual(len(got), 5)
        # No heading sensor: the random field changes every cycle, the
        # heading stays where it started.
        self.assertEqual(set(got), {("C1", True, "{magneticHeading:0.000000}")})


@unittest.skipIf(WINDOWS, "fixture trees are read on Linux only")
class SteadySensorTest(unittest.TestCase):
    def test_unchanging_accelerometer_reports_once(self):
        s = SensorConsole(self, "iio-steady")
        _, got = s.call("A1", "Accelerometer", "start")
        got += s.collect(1, "A1")
        self.assertEqual(got, [("A1", True, ZEROS), ("A1", True, "{x:0.500000,y:-0.250000,z:1.000000}")])
        self.assertEqual(s.wait(300), [])
        # A second start reports zeros; the thread then sees its reading
        # differ from those zeros and reports it again, unless its cycle
        # had taken the previous triple before the zeros were set.
        _, again = s.call("A2", "Accelerometer", "start")
        again += s.collect(1, "A2", limit_ms=500)
        steady = ("A2", True, "{x:0.500000,y:-0.250000,z:1.000000}")
        self.assertIn(again, ([("A2", True, ZEROS), steady], [("A2", True, ZEROS)]))
        self.assertEqual(s.wait(200), [])

    def test_unchanging_compass_reports_once(self):
        s = SensorConsole(self, "iio-steady")
        _, got = s.call("C1", "Compass", "getHeading")
        got += s.collect(1, "C1")
        self.assertEqual(got, [("C1", True, "{magneticHeading:0.000000}"),
                               ("C1", True, "{magneticHeading:123.400000}")])
        self.assertEqual(s.wait(300), [])
        _, again = s.call("C2", "Compass", "getHeading")
        again += s.collect(1, "C2", limit_ms=500)
        # The heading is kept across calls; only the triple is zeroed, so
        # the thread reports the same heading once more at most.
        heading = ("C2", True, "{magneticHeading:123.400000}")
        self.assertIn(again, ([heading, heading], [heading]))
        self.assertEqual(s.wait(200), [])


class NoSensorInterfaceTest(unittest.TestCase):
    """No IIO bus (Linux) or no Sensor API classes (Wine): the first
    report only; the ended thread stays held until "stop"."""

    def console(self):
        return SensorConsole(self, "iio-absent")

    def test_first_report_only(self):
        s = self.console()
        hr, got = s.call("A1", "Accelerometer", "start")
        self.assertEqual((hr, got), ("0x00000000", [("A1", True, ZEROS)]))
        hr, got = s.call("C1", "Compass", "getHeading")
        self.assertEqual((hr, got), ("0x00000000", [("C1", True, "{magneticHeading:0.000000}")]))
        self.assertEqual(s.wait(200), [])
        # Held but ended: a second start starts nothing and reports zeros.
        self.assertEqual(s.call("A2", "Accelerometer", "start")[1], [("A2", True, ZEROS)])
        self.assertEqual(s.wait(100), [])
        self.assertEqual(s.call("S1", "Accelerometer", "stop")[1], [("S1", False, "null")])
        # After a stop, start tries again: zeros, and still nothing more.
        self.assertEqual(s.call("A3", "Accelerometer", "start")[1], [("A3", True, ZEROS)])
        self.assertEqual(s.wait(100), [])
        self.assertEqual(s.call("S2", "Accelerometer", "stop")[1], [("S2", False, "null")])

    def test_stop_without_a_thread(self):
        s = self.console()
        for cb in ("S1", "S2"):
            self.assertEqual(s.call(cb, "Accelerometer", "stop"), ("0x00000000", [(cb, False, "null")]))

    def test_unknown_actions(self):
        s = self.console()
        for service, action in (("Accelerometer", "Start"), ("Accelerometer", "getHeading"),
                                ("Compass", "stop"), ("Compass", "start"), ("Compass", "getheading")):
            with self.subTest(service=service, action=action):
                self.assertEqual(s.call("X", service, action), ("0x80020003", []))


if __name__ == "__main__":
    unittest.main()
