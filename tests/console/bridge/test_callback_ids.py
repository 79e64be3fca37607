"""Result statements run in a script engine with the page's callbackId
intact, whatever characters the id holds."""
import json
import shutil
import subprocess
import unittest

from tavexec import Console, Home, error, success

# Runs each statement in a fresh context that stands in for the page's
# script, and prints what each called, or the error it threw.
RUNNER = r"""
const vm = require('vm');
const statements = JSON.parse(require('fs').readFileSync(0, 'utf8'));
const results = statements.map((statement) => {
  const calls = [];
  const page = {
    callbackStatus: {OK: 1, ERROR: 9},
    callbackSuccess: (id, r) => calls.push(['success', id, r.status, r.keepCallback]),
    callbackError: (id, r) => calls.push(['error', id, r.status, r.keepCallback]),
  };
  const context = {tavrine: page, FileError: {NOT_FOUND_ERR: 1}};
  context.window = context;
  try {
    vm.runInNewContext(statement, context);
    return {calls};
  } catch (e) {
    return {thrown: String(e)};
  }
});
process.stdout.write(JSON.stringify(results));
"""

ORDINARY = ["Device1", "File12", "Storage4", "cb-1_2.3", "with space", "say \"hi\"",
            "caf\u00e9 \U0001F600"]
AWKWARD = ["it's", "two\nlines", "cr\r\nlf", "back\\slash", "end\\", "sep\u2028", "par\u2029",
           "tab\there", "');throw 1;('", "\\'"]


def run_in_engine(statements):
    node = shutil.which("node") or shutil.which("nodejs")
    assert node, "node is needed to run the statements (.ci/packages has nodejs)"
    done = subprocess.run([node, "-e", RUNNER], input=json.dumps(statements).encode("utf-8"),
                          stdout=subprocess.PIPE, check=True, timeout=60)
    return json.loads(done.stdout.decode("utf-8"))


class CallbackIdTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.console = Console(self.home)
        self.addCleanup(self.home.cleanup)
        self.addCleanup(self.console.close)

    def answer(self, cb, service, action, args):
        out = self.console.call(cb, service, action, json.dumps(args, separators=(",", ":")))
        self.assertEqual(out["hr"], "0x00000000", out)
        self.assertEqual(len(out["statements"]), 1, out)
        return out["statements"][0]

    def test_every_id_reaches_its_callback(self):
        statements, expected = [], []
        for cb in ORDINARY + AWKWARD:
            statements.append(self.answer(cb, "Device", "getDeviceInfo", []))
            expected.append({"calls": [["success", cb, 1, False]]})
            statements.append(self.answer(cb, "File", "readAsText",
                                          ["file:///nowhere/missing.txt", "UTF-8"]))
            expected.append({"calls": [["error", cb, 9, False]]})
        results = run_in_engine(statements)
        for cb, statement, got, want in zip(
                [c for c in ORDINARY + AWKWARD for _ in (0, 1)], statements, results, expected):
            with self.subTest(callback_id=cb):
                self.assertEqual(got, want, statement)

    def test_ordinary_ids_keep_the_statement_as_it_was(self):
        for cb in ORDINARY:
            with self.subTest(callback_id=cb):
                self.assertEqual(self.answer(cb, "File", "readAsText",
                                             ["file:///nowhere/missing.txt", "UTF-8"]),
                                 error(cb, "FileError.NOT_FOUND_ERR"))
                statement = self.answer(cb, "Device", "getDeviceInfo", [])
                self.assertTrue(statement.startswith(success(cb, "")[:-3]), statement)


if __name__ == "__main__":
    unittest.main()
