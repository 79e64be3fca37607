"""Numbers the page stores and reads back, checked in a real script
engine: the statement the console answers with is run by node, and the
numbers the page's callback receives must be exactly those SQLite keeps in
the file (read with Python's own sqlite3 module)."""
import json
import os
import shutil
import sqlite3
import struct
import subprocess
import unittest

from tavexec import Home
from storage_support import Storage, db_folder, forget_databases

# The page side of a result statement: a callback that keeps, for every
# value of column v, its number's bits (or null), so that -0 and the last
# bit of a long number are told apart.
NODE_PAGE = r"""
const statement = require('fs').readFileSync(0, 'utf8');
globalThis.window = globalThis;
let got = null;
globalThis.tavrine = {
  callbackStatus: {OK: 1, ERROR: 9},
  callbackSuccess(id, result) { got = result.message; },
  callbackError(id, result) { got = result.message; },
};
(0, eval)(statement);
const bits = (v) => {
  if (v === null) return null;
  if (typeof v !== 'number') return 'not a number: ' + typeof v;
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, v);
  return view.getBigUint64(0).toString(16).padStart(16, '0');
};
process.stdout.write(JSON.stringify(got.data.map((row) => bits(row.v))));
"""

# What is stored, as SQL the page might send. Each goes into a column
# without a type (kept as given) and one of type REAL.
VALUES = [
    "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967297",
    "9007199254740992", "9007199254740993", "-9007199254740993", "9223372036854775807",
    "-9223372036854775808", "1152921504606846977", "0",
    "9.5", "0.1", "0.1 + 0.2", "-1.5", "2.0", "1e300", "1e21", "1e-7", "5e-324",
    "2.2250738585072014e-308", "1.7976931348623157e308", "-0.0", "0.0 / 0.0", "1e999",
    "-1e999", "1.0 / 3", "123456789012345680000.0", "NULL",
]


def expected_bits(value):
    """The bits of the double the page must hold for a stored value."""
    if value is None or (isinstance(value, float) and value in (float("inf"), float("-inf"))):
        return None
    return struct.pack(">d", float(value)).hex()


class NumbersInTheScriptEngineTest(unittest.TestCase):
    def setUp(self):
        self.node = shutil.which("node")
        if not self.node:
            self.skipTest("node is not installed")
        self.home = Home()
        forget_databases(self.home)
        self.storage = Storage(self.home)

    def tearDown(self):
        self.storage.kill()
        forget_databases(self.home)
        self.home.cleanup()

    def page_reads(self, statement):
        run = subprocess.run([self.node, "-e", NODE_PAGE], input=statement.encode("utf-8"),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                             check=False)
        self.assertEqual(run.returncode, 0, run.stderr.decode("utf-8", "replace"))
        return json.loads(run.stdout)

    def test_the_page_reads_what_the_file_holds(self):
        s = self.storage
        h = s.open("numbers")
        self.assertTrue(s.sql(h, "CREATE TABLE n(v, r REAL)").ok)
        for v in VALUES:
            self.assertTrue(s.sql(h, "INSERT INTO n VALUES(%s, %s)" % (v, v)).ok, v)
        # Through parameters, as the page's JSON writes its numbers.
        for raw in ("[2147483648]", "[-3000000000]", "[9007199254740993]", "[-0.0]",
                    "[9223372036854775808]", "[0.30000000000000004]", "[4.9]"):
            self.assertTrue(s.sql(h, "INSERT INTO n VALUES(?1, ?1)", raw_params=raw).ok, raw)

        with sqlite3.connect(os.path.join(db_folder(self.home), "numbers")) as db:
            held = db.execute("SELECT v, r FROM n ORDER BY rowid").fetchall()
        for column, index in (("v", 0), ("r", 1)):
            with self.subTest(column=column):
                answer = s.sql(h, "SELECT %s AS v FROM n ORDER BY rowid" % column)
                self.assertTrue(answer.ok, answer.statement)
                got = self.page_reads(answer.statement)
                want = [expected_bits(row[index]) for row in held]
                self.assertEqual(len(got), len(want))
                for i, (g, w) in enumerate(zip(got, want)):
                    self.assertEqual(g, w, "row %d: %r" % (i + 1, held[i][index]))
        # Negative zero kept by the untyped column reaches the page as -0.
        self.assertIn(struct.pack(">d", -0.0).hex(),
                      self.page_reads(s.sql(h, "SELECT v FROM n ORDER BY rowid").statement))


if __name__ == "__main__":
    unittest.main()
