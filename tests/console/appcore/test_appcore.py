import base64
import hmac
import hashlib
import json
import os
import re
import shutil
import subprocess
import unittest

from tavexec import Console, Home, WINDOWS, error, success
from appcore_support import (APP_JS, ENCODED, SHIPPED, E_FAIL, MINUS_ONE, S_OK, App,
                             answer_message, b64, key_stream_of, scramble_tool, scramble_with,
                             single)

# A script with text outside ASCII (two- and three-byte UTF-8), a zero
# byte inside a string literal's escape and a long enough body to wrap
# the key stream several times.
APP_SCRIPT = ("var text = 'h\u00e9llo \u20ac \u2713 \u00dcn\u00efc\u00f6d\u00e9 \u0416';\n"
              "log.push('script ran');\n"
              "var Application = {run: function (mode) { log.push('run ' + mode); }};\n"
              "log.push(text);\n" + "// padding line to pass 88 characters\n" * 8)

IO_ERROR = error("", "'Error reading app.js'", status="IO_EXCEPTION")


def io_error(cb):
    return error(cb, "'Error reading app.js'", status="IO_EXCEPTION")


class ScriptFileTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.app = App(self.home)
        self.console = Console(self.home, cwd=self.app.root)

    def tearDown(self):
        self.assertEqual(self.console.close(), 0)
        self.home.cleanup()

    def call(self, cb, action, args="[]"):
        return self.console.call(cb, "TeskCore", action, args)

    def test_encode_without_plain_script_still_answers_one(self):
        # No www/js folder at all: nothing can be made, the answer is the same.
        single(self.call("E1", "encodeAppJsFile"), success("E1", "1"))
        self.assertFalse(self.app.exists("www"))
        # The folder exists: the output is made empty.
        os.makedirs(self.app.path("www/js"))
        single(self.call("E2", "encodeAppJsFile"), success("E2", "1"))
        self.assertEqual(self.app.read(ENCODED), b"")
        # An earlier output is emptied.
        self.app.write(ENCODED, b"stale")
        single(self.call("E3", "encodeAppJsFile", "{not even json"), success("E3", "1"))
        self.assertEqual(self.app.read(ENCODED), b"")

    def test_encoded_file_follows_the_format(self):
        plain = APP_SCRIPT.encode("utf-8")
        self.app.write(APP_JS, plain)
        single(self.call("E1", "encodeAppJsFile"), success("E1", "1"))
        scrambled = self.app.read(ENCODED)
        self.assertRegex(scrambled, rb"^[A-Za-z0-9+/]*={0,2}$")
        stream = key_stream_of(plain, scrambled)
        # The stream restarts for every text: rebuilt here, it predicts
        # the scrambling of any other text.
        other = bytes(range(256)) * 3
        self.app.write(APP_JS, other)
        single(self.call("E2", "encodeAppJsFile"), success("E2", "1"))
        self.assertEqual(self.app.read(ENCODED), scramble_with(stream, other))
        # An empty plain script gives an empty output file.
        self.app.write(APP_JS, b"")
        single(self.call("E3", "encodeAppJsFile"), success("E3", "1"))
        self.assertEqual(self.app.read(ENCODED), b"")

    def test_get_app_js_answers(self):
        plain = APP_SCRIPT.encode("utf-8")
        self.app.write(APP_JS, plain)
        self.call("E0", "encodeAppJsFile")
        stream = key_stream_of(plain, self.app.read(ENCODED))
        binary = b"\x00\x01\xfe\xff" * 1500  # several KB with zeros and high bytes
        cases = [
            ("made by encodeAppJsFile", self.app.read(ENCODED), "'%s'" % b64(plain)),
            ("empty file: empty script", b"", "''"),
            ("binary content", scramble_with(stream, binary), "'%s'" % b64(binary)),
            ("one byte", scramble_with(stream, b"x"), "'%s'" % b64(b"x")),
            ("5 bytes", b"QUJDR", None),
            ("not Base64 length", b"QUJD\n", None),
            # Outer text decodes, the inner text it gives is 5 bytes long.
            ("inner text of 5 bytes",
             base64.b64encode(bytes(b ^ stream[i] for i, b in enumerate(b"QUJDR"))), None),
        ]
        for n, (what, content, message) in enumerate(cases):
            with self.subTest(what):
                self.app.write(SHIPPED, content)
                cb = "G%d" % n
                expected = success(cb, message) if message else io_error(cb)
                single(self.call(cb, "getAppJs", "[1,2"), expected)
        self.app.remove(SHIPPED)
        single(self.call("G9", "getAppJs"), io_error("G9"))
        # A folder where the file should be is no script either.
        os.makedirs(self.app.path(SHIPPED))
        single(self.call("G10", "getAppJs"), io_error("G10"))

    def test_tool_and_service_agree(self):
        plain = APP_SCRIPT.encode("utf-8") + b"\x00\xff"
        self.app.write("plain.js", plain)
        os.makedirs(self.app.path("www/jadro/js"))
        self.assertEqual(scramble_tool("encode", "plain.js", SHIPPED, self.app.root), 0)
        single(self.call("T1", "getAppJs"), success("T1", "'%s'" % b64(plain)))
        self.app.write(APP_JS, plain)
        self.call("T2", "encodeAppJsFile")
        self.assertEqual(self.app.read(ENCODED), self.app.read(SHIPPED))
        self.assertEqual(scramble_tool("decode", ENCODED, "back.js", self.app.root), 0)
        self.assertEqual(self.app.read("back.js"), plain)
        # Refusals: a file that does not unscramble, a missing one, bad usage.
        self.app.write("five", b"QUJDR")
        self.assertNotEqual(scramble_tool("decode", "five", "out", self.app.root), 0)
        self.assertFalse(self.app.exists("out"))
        self.assertNotEqual(scramble_tool("encode", "missing", "out", self.app.root), 0)
        self.assertNotEqual(scramble_tool("mix", "plain.js", "out", self.app.root), 0)


def run_in_node(statement, after=""):
    """Runs a start statement as a page would, with `log` collecting what
    the application script does; gives the log."""
    node = shutil.which("node")
    if not node:
        raise unittest.SkipTest("node is not installed")
    program = ("const vm=require('vm');globalThis.log=[];"
               "const src=require('fs').readFileSync(0,'utf8');"
               "vm.runInThisContext(src);" + after +
               "process.stdout.write(JSON.stringify(log));")
    out = subprocess.run([node, "-e", program], input=statement.encode("utf-8"),
                         capture_output=True, check=True)
    return json.loads(out.stdout)


class ExecuteAppCodeTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.app = App(self.home)
        self.console = Console(self.home, cwd=self.app.root)
        # The page's scrambled text comes from the service's own encoder.
        self.plain = APP_SCRIPT.encode("utf-8")
        self.app.write(APP_JS, self.plain)
        self.console.call("E", "TeskCore", "encodeAppJsFile")
        self.scrambled = self.app.read(ENCODED).decode("ascii")

    def tearDown(self):
        self.assertEqual(self.console.close(), 0)
        self.home.cleanup()

    def execute(self, cb, text):
        return self.console.call(cb, "TeskCore", "executeAppCode", json.dumps([text]))

    def test_start_script_runs_before_the_answer(self):
        out = self.execute("X1", self.scrambled)
        self.assertEqual(out["hr"], S_OK)
        self.assertEqual(len(out["statements"]), 2, out)
        start, answer = out["statements"]
        self.assertEqual(answer, success("X1", "1"))
        head, sep, tail = start.partition("; eval(WinBase64.decode('")
        self.assertTrue(sep, start)
        self.assertTrue(head.startswith("var WinBase64="), head[:40])
        self.assertEqual(tail, "%s')); Application.run('win');" % b64(self.plain))
        # Run as a page would: the script's non-ASCII text survives the
        # decoder, and the application's start call comes last.
        text = APP_SCRIPT.split("'")[1]
        self.assertEqual(run_in_node(start), ["script ran", text, "run win"])

    def test_decoder_rules(self):
        start = self.execute("X1", self.scrambled)["statements"][0]
        cases = [
            ("utf8 by default", "WinBase64.decode(%r)" % b64("h\u00e9 \u20ac".encode()), "h\u00e9 \u20ac"),
            ("unicode true", "WinBase64.decode(%r,true)" % b64("\u0416".encode()), "\u0416"),
            ("bytes as they are", "WinBase64.decode(%r,false)" % b64(b"\xc3\xa9\x00"), "\u00c3\u00a9\u0000"),
            ("padding", "WinBase64.decode('QQ==')+'|'+WinBase64.decode('QUI=')", "A|AB"),
            ("other characters dropped", "WinBase64.decode('Q U\\nJ*D')", "ABC"),
            # A continuation byte as lead takes three units, unchecked.
            ("stray continuation byte", "WinBase64.decode(%r)" % b64(b"\x80AB"), "B"),
            ("alphabet", "WinBase64._keyStr.length+':'+WinBase64._keyStr.charAt(64)", "65:="),
        ]
        checks = "".join("log.push(%s);" % expr for _, expr, _ in cases)
        log = run_in_node(start.replace("Application.run('win');", ""), after=checks)
        self.assertEqual(log[:2], ["script ran", APP_SCRIPT.split("'")[1]])
        for (what, _, expected), got in zip(cases, log[2:]):
            with self.subTest(what):
                self.assertEqual(got, expected)
        self.assertEqual(len(log), 2 + len(cases))

    def test_texts_that_do_not_unscramble(self):
        cases = [
            ("5 characters", "QUJDR"),
            ("outside ASCII", "QUJD\u00c9\u00c9\u00c9\u00c9"),
            ("wide character", self.scrambled[:-4] + "\u4141" * 4),
        ]
        for n, (what, text) in enumerate(cases):
            with self.subTest(what):
                cb = "B%d" % n
                single(self.execute(cb, text), error(cb, "1"))
        # Elements after the first are not looked at.
        out = self.console.call("B8", "TeskCore", "executeAppCode",
                                json.dumps([self.scrambled, 5, "x"], separators=(",", ":")))
        self.assertEqual(out["statements"][1:], [success("B8", "1")])
        # An empty text is an empty script: it is started all the same.
        out = self.execute("B9", "")
        self.assertEqual(out["statements"][1:], [success("B9", "1")])
        self.assertTrue(out["statements"][0].endswith(
            "; eval(WinBase64.decode('')); Application.run('win');"))

    def test_arguments_that_do_not_parse(self):
        for args in ["[]", "[1]", "[null]", "not json", '[["a"]]', '[{"a":"b"}]']:
            with self.subTest(args=args):
                out = self.console.call("A", "TeskCore", "executeAppCode", args)
                self.assertEqual(out, {"hr": E_FAIL, "result": None, "statements": []})


class WindowActionsTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.console = Console(self.home)

    def tearDown(self):
        self.assertEqual(self.console.close(), 0)
        self.home.cleanup()

    def call(self, cb, action, args="[]"):
        return self.console.call(cb, "TeskCore", action, args)

    def status(self):
        # A number, not a string.
        msg = answer_message(self.call("S", "getFullSreenStatus", "{broken"), "S")
        self.assertIn(msg, ("0", "1"))
        return int(msg)

    def silent(self, action):
        self.assertEqual(self.call("F", action, "{broken"),
                         {"hr": S_OK, "result": None, "statements": []})

    def test_full_screen_actions(self):
        self.assertEqual(self.status(), 0)
        steps = [
            ("removeFullsreen", 0),  # nothing to leave
            ("setFullsreen", 1),
            ("setFullsreen", 1),     # already there
            ("toggleFullSreen", 0),
            ("toggleFullSreen", 1),
            ("removeFullsreen", 0),
            ("removeFullsreen", 0),
        ]
        for n, (action, expected) in enumerate(steps):
            with self.subTest(step=n, action=action):
                self.silent(action)
                self.assertEqual(self.status(), expected)

    def test_unknown_actions_answer_error_one(self):
        for action in ["getFullScreenStatus", "toggleFullScreen", "setFullscreen",
                       "GetAppJs", "encodeappjsfile", "getDeviceHash ", ""]:
            with self.subTest(action=action):
                single(self.call("U", action), error("U", "1"))

    def test_input_dialog_arguments(self):
        for args in ["[]", '["m","t"]', '["m","t",1]', '["m",null,"OK"]', "garbage"]:
            with self.subTest(args=args):
                self.assertEqual(self.call("D", "showInputDialog", args),
                                 {"hr": MINUS_ONE, "result": None, "statements": []})


GUID = re.compile(r"^'(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})'$")


def machine_guid():
    """The identity the host derives from, as this machine keeps it."""
    if WINDOWS:
        out = subprocess.run(["wine", "reg", "query", r"HKLM\SOFTWARE\Microsoft\Cryptography",
                              "/v", "MachineGuid"], capture_output=True, text=True).stdout
        m = re.search(r"MachineGuid\s+REG_SZ\s+(\S+)", out)
        return m.group(1) if m else None
    for path in ("/etc/machine-id", "/var/lib/dbus/machine-id"):
        try:
            with open(path) as f:
                text = f.read().strip()
        except OSError:
            continue
        if text and text != "uninitialized":
            return text
    return None


def derived_guid(identity):
    d = bytearray(hmac.new(identity.encode(), b"Tavrine device hash v1", hashlib.sha256).digest()[:16])
    d[6] = (d[6] & 0x0F) | 0x40
    d[8] = (d[8] & 0x3F) | 0x80
    h = d.hex().upper()
    return "{%s-%s-%s-%s-%s}" % (h[:8], h[8:12], h[12:16], h[16:20], h[20:])


class DeviceHashTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()

    def tearDown(self):
        self.home.cleanup()

    def hashes(self, n):
        c = Console(self.home)
        got = []
        for i in range(n):
            m = GUID.match(answer_message(c.call("H%d" % i, "TeskCore", "getDeviceHash", "{x"),
                                          "H%d" % i))
            self.assertTrue(m)
            got.append(m.group(1))
        self.assertEqual(c.close(), 0)
        return got

    def test_stable_across_calls_and_runs(self):
        first = self.hashes(3)
        self.assertEqual(len(set(first)), 1)
        self.assertEqual(self.hashes(1)[0], first[0])

    def test_derived_from_the_machine_identity_without_revealing_it(self):
        # Linux has no hardware profiles, and Wine cannot give one: both
        # answer with the GUID derived from the machine's identity.
        identity = machine_guid()
        if identity is None:
            self.skipTest("this machine keeps no identity")
        got = self.hashes(1)[0]
        self.assertEqual(got, derived_guid(identity))
        self.assertNotIn(identity.upper().replace("-", "").strip("{}")[:8], got)


if __name__ == "__main__":
    unittest.main()
