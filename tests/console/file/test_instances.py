"""Two running instances share the temporary root: the one that closes
first leaves it to the other; the last one removes it."""
import os
import unittest

from tavexec import WINDOWS, Console, Home


class InstancesTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.addCleanup(self.home.cleanup)

    def temporary_roots(self):
        fs = os.path.join(self.home.data, "Tavrine", "fs")
        return [os.path.join(fs, n) for n in os.listdir(fs)
                if n != "persistent" and not n.endswith(".lock")]

    def test_the_last_instance_removes_the_temporary_root(self):
        # The first start makes the machine identifier the root is named after.
        first = Console(self.home)
        self.assertEqual(first.call("D1", "Device", "getDeviceInfo")["hr"], "0x00000000")
        second = Console(self.home)
        self.assertEqual(second.call("D1", "Device", "getDeviceInfo")["hr"], "0x00000000")
        roots = self.temporary_roots()
        self.assertEqual(len(roots), 1)
        kept = os.path.join(roots[0], "in-use.txt")
        with open(kept, "w") as f:
            f.write("first instance's file")
        self.assertEqual(second.close(), 0)
        self.assertTrue(os.path.exists(kept))
        self.assertEqual(first.close(), 0)
        self.assertEqual(self.temporary_roots(), [])

    def test_a_lone_instance_still_removes_it(self):
        only = Console(self.home)
        self.assertEqual(only.call("D1", "Device", "getDeviceInfo")["hr"], "0x00000000")
        self.assertEqual(len(self.temporary_roots()), 1)
        self.assertEqual(only.close(), 0)
        self.assertEqual(self.temporary_roots(), [])


if __name__ == "__main__":
    if WINDOWS:
        raise SystemExit(0)  # the roots live in the prefix's own profile there
    unittest.main()
