"""A committed INSERT survives the console being killed at once; work of a
transaction left open does not."""
import os
import sqlite3
import unittest

from tavexec import Home, WINDOWS
from storage_support import Storage, db_folder, forget_databases


class DurabilityTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        forget_databases(self.home)

    def tearDown(self):
        forget_databases(self.home)
        self.home.cleanup()

    def test_kill_right_after_commit(self):
        first = Storage(self.home)
        h = first.open("durable")
        self.assertTrue(first.sql(h, "CREATE TABLE t(a, b)").ok)
        self.assertTrue(first.sql(h, "INSERT INTO t VALUES(?, ?)", [1, "autocommit"]).ok)
        for statement, params in [("BEGIN", []), ("INSERT INTO t VALUES(?, ?)", [2, "committed"]),
                                  ("COMMIT", [])]:
            self.assertTrue(first.sql(h, statement, params).ok, statement)
        # Left open when the process dies: must be rolled back.
        for statement, params in [("BEGIN", []),
                                  ("INSERT INTO t VALUES(?, ?)", [3, "never committed"])]:
            self.assertTrue(first.sql(h, statement, params).ok, statement)
        first.kill()  # SIGKILL on Linux, TerminateProcess under Wine
        if not WINDOWS:
            self.assertEqual(first.console.proc.returncode, -9)

        second = Storage(self.home)
        try:
            h = second.open("durable")
            self.assertEqual(second.rows(h, "SELECT a, b FROM t ORDER BY a"),
                             [{"a": 1, "b": "autocommit"}, {"a": 2, "b": "committed"}])
            self.assertEqual(second.close(), 0)
        finally:
            second.kill()
        with sqlite3.connect(os.path.join(db_folder(self.home), "durable")) as db:
            self.assertEqual(db.execute("PRAGMA integrity_check").fetchone(), ("ok",))
            self.assertEqual(db.execute("SELECT count(*) FROM t").fetchone(), (2,))


if __name__ == "__main__":
    unittest.main()
