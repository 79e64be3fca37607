import re
import unittest

from tavexec import Console, Home, WINDOWS, success, wine_reg

UUID = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
INFO = re.compile(r"^\{uuid:'([^']*)',name:'((?:[^'\\]|\\.)*)',platform:'Windows',"
                  r"version:'(\d+)\.(\d+)',tavrine:'2\.1\.0'\}$")


def device_info(console, cb="Device1", args="[]"):
    out = console.call(cb, "Device", "getDeviceInfo", args)
    assert out["hr"] == "0x00000000", out
    assert out["result"] is None
    assert len(out["statements"]) == 1, out
    prefix = success(cb, "")[:-3]  # everything before the message
    stmt = out["statements"][0]
    assert stmt.startswith(prefix) and stmt.endswith("});"), stmt
    m = INFO.match(stmt[len(prefix):-3])
    assert m, stmt
    return m.group(1)


def store_machine_id(home, value):
    if WINDOWS:
        wine_reg("add", r"HKCU\Software\Halvo\Tavrine", "/v", "MachineID", "/t", "REG_SZ",
                 "/d", value, "/f")
    else:
        import os
        folder = os.path.join(home.config, "Halvo", "Tavrine")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "settings.ini"), "w") as f:
            f.write("[Tavrine]\nMachineID=%s\n" % value)


def forget_machine_id():
    if WINDOWS:
        wine_reg("delete", r"HKCU\Software\Halvo\Tavrine", "/f")


class DeviceTest(unittest.TestCase):
    def setUp(self):
        forget_machine_id()
        self.home = Home()

    def tearDown(self):
        self.home.cleanup()
        forget_machine_id()

    def run_once(self, cb="Device1"):
        c = Console(self.home)
        uid = device_info(c, cb)
        self.assertEqual(c.close(), 0)
        return uid

    def test_identifier_is_made_once_and_kept(self):
        first = self.run_once()
        self.assertRegex(first, UUID)
        self.assertEqual(self.run_once("Device2"), first)

    def test_stored_identifier_rules(self):
        upper = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"
        cases = [
            (upper, upper),  # parses, so it is kept as stored
            ("{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}", None),  # braces: replaced
            ("not-a-uuid", None),
            ("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0ab", None),  # too long
        ]
        for stored, reported in cases:
            with self.subTest(stored=stored):
                store_machine_id(self.home, stored)
                uid = self.run_once()
                if reported:
                    self.assertEqual(uid, reported)
                else:
                    self.assertRegex(uid, UUID)
                    self.assertEqual(self.run_once(), uid)  # the replacement was stored

    def test_actions_and_arguments(self):
        c = Console(self.home)
        # Arguments are never read, so even broken ones are answered.
        device_info(c, "D1", "{not json")
        for service, action in [("Device", "getdeviceinfo"), ("device", "getDeviceInfo"),
                                ("Nope", "getDeviceInfo")]:
            out = c.call("D2", service, action)
            self.assertEqual(out, {"hr": "0x80020003", "result": None, "statements": []})
        self.assertEqual(c.close(), 0)

    def test_bad_lines_do_not_stop_the_console(self):
        c = Console(self.home)
        for line in ["garbage", "[1,2,3,4]", '["a","b","c"]', '{"wait":-1}', "", "[\"a\""]:
            with self.subTest(line=line):
                self.assertIn("error", c.send(line))
        self.assertEqual(c.wait(5), {"statements": []})
        device_info(c)
        self.assertEqual(c.close(), 0)


if __name__ == "__main__":
    unittest.main()
