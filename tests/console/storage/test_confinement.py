"""Storage statements reach no SQLite file but their own database's: every
way SQL has of naming another file is refused with the answer for a failing
statement, and no file appears outside the database folder."""
import os
import sqlite3
import unittest

from tavexec import Home, WINDOWS
from storage_support import (DATABASE_ERROR, SYNTAX_ERROR, Storage, db_folder,
                             forget_databases)


def native(path):
    """The path as the console's SQLite spells it."""
    return "Z:" + path.replace("/", "\\") if WINDOWS else path


def uri(path):
    return "file:///" + native(path).replace("\\", "/") if WINDOWS else "file:" + path


def files_under(root, skip):
    found = set()
    for folder, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs if os.path.join(folder, d) != skip]
        found.update(os.path.relpath(os.path.join(folder, n), root) for n in names)
        found.update(os.path.relpath(os.path.join(folder, d), root) + "/" for d in dirs)
    return found


class ConfinementTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        forget_databases(self.home)
        self.outside = os.path.join(self.home.root, "outside")
        self.work = os.path.join(self.home.root, "work")
        os.makedirs(self.outside)
        os.makedirs(self.work)
        # A database of the user's that the page must not read.
        self.secret = os.path.join(self.outside, "secret.db")
        with sqlite3.connect(self.secret) as db:
            db.execute("CREATE TABLE secret(v)")
            db.execute("INSERT INTO secret VALUES('hidden')")
        self.storage = Storage(self.home, cwd=self.work)
        self.h = self.storage.open("own")
        self.assertTrue(self.storage.sql(self.h, "CREATE TABLE t(a)").ok)
        self.assertTrue(self.storage.sql(self.h, "INSERT INTO t VALUES(?)", ["kept"]).ok)
        # What the console made of its own accord, before any statement
        # could name a file.
        self.before = files_under(self.home.root, db_folder(self.home))

    def tearDown(self):
        self.storage.kill()
        forget_databases(self.home)
        self.home.cleanup()

    def out(self, name):
        return native(os.path.join(self.outside, name))

    def test_statements_that_name_other_files_are_refused(self):
        s, h = self.storage, self.h
        cases = [
            # statement, parameters, answer
            ("ATTACH DATABASE '%s' AS x" % self.out("new.db"), [], SYNTAX_ERROR),
            ("ATTACH '%s' AS x" % native(self.secret), [], SYNTAX_ERROR),
            ("ATTACH 'relative.db' AS x", [], SYNTAX_ERROR),
            ("ATTACH '../up.db' AS x", [], SYNTAX_ERROR),
            ("ATTACH '%s?mode=rwc' AS x" % uri(os.path.join(self.outside, "uri.db")), [],
             SYNTAX_ERROR),
            ("ATTACH 'file:reluri.db' AS x", [], SYNTAX_ERROR),
            ("ATTACH '%s' || 'expr.db' AS x" % self.out(""), [], SYNTAX_ERROR),
            ("ATTACH ? AS x", [self.out("bound.db")], SYNTAX_ERROR),
            ("ATTACH ':memory:' AS x", [], SYNTAX_ERROR),
            ("ATTACH '' AS x", [], SYNTAX_ERROR),
            ("VACUUM INTO '%s'" % self.out("copy.db"), [], DATABASE_ERROR),
            ("VACUUM main INTO 'relcopy.db'", [], DATABASE_ERROR),
            ("VACUUM INTO ?", [self.out("boundcopy.db")], DATABASE_ERROR),
            ("VACUUM INTO '%s'" % uri(os.path.join(self.outside, "uricopy.db")), [],
             DATABASE_ERROR),
            ("SELECT load_extension('%s')" % self.out("lib"), [], SYNTAX_ERROR),
            ("SELECT load_extension(?, 'init')", [self.out("lib")], SYNTAX_ERROR),
            ("PRAGMA temp_store_directory = '%s'" % native(self.outside), [], SYNTAX_ERROR),
            ("pragma main.TEMP_STORE_DIRECTORY='%s'" % native(self.outside), [],
             SYNTAX_ERROR),
        ]
        for statement, params, answer in cases:
            with self.subTest(statement=statement):
                self.assertEqual(s.sql(h, statement, params).message, answer)
        # Nothing was attached: the secret table is not reachable by name.
        self.assertEqual(s.sql(h, "SELECT v FROM secret").message, SYNTAX_ERROR)
        self.assertEqual(s.sql(h, "SELECT v FROM x.secret").message, SYNTAX_ERROR)
        self.assertEqual(s.rows(h, "SELECT name FROM pragma_database_list ORDER BY seq"),
                         [{"name": "main"}])
        self.assert_nothing_outside()

    def test_views_and_triggers_cannot_carry_a_refused_call(self):
        s, h = self.storage, self.h
        lib = self.out("lib")
        # Whether the schema statements are accepted or not, nothing that
        # uses them runs the call.
        s.sql(h, "CREATE VIEW v AS SELECT load_extension('%s') AS r" % lib)
        s.sql(h, "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT load_extension('%s'); END"
              % lib)
        self.assertEqual(s.sql(h, "SELECT r FROM v").message, SYNTAX_ERROR)
        self.assertEqual(s.sql(h, "INSERT INTO t VALUES('more')").message, SYNTAX_ERROR)
        self.assertEqual(s.rows(h, "SELECT a FROM t"), [{"a": "kept"}])
        self.assert_nothing_outside()

    def test_ordinary_maintenance_still_works(self):
        s, h = self.storage, self.h
        self.assertEqual(s.sql(h, "VACUUM").rows, [])
        self.assertEqual(s.rows(h, "PRAGMA journal_mode=WAL"), [{"journal_mode": "wal"}])
        self.assertTrue(s.sql(h, "INSERT INTO t VALUES('after')").ok)
        self.assertEqual(s.sql(h, "VACUUM main").rows, [])
        self.assertEqual(s.rows(h, "SELECT a FROM t ORDER BY a"), [{"a": "after"}, {"a": "kept"}])
        self.assert_nothing_outside()

    def assert_nothing_outside(self):
        self.assertEqual(files_under(self.home.root, db_folder(self.home)), self.before)
        self.assertTrue(set(os.listdir(db_folder(self.home))) <= {"own", "own-journal",
                                                                  "own-wal", "own-shm"})


if __name__ == "__main__":
    unittest.main()
