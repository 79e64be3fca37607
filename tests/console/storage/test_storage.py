"""The Storage service on real database files in a private home."""
import json
import os
import sqlite3
import subprocess
import unittest

from tavexec import Home, WINDOWS
from storage_support import (DATABASE_ERROR, E_FAIL, MEMBER_NOT_FOUND, S_OK, SYNTAX_ERROR,
                             Ident, Storage, compact, db_folder, forget_databases, read_literal)


class StorageCase(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        forget_databases(self.home)
        self.storage = Storage(self.home)

    def tearDown(self):
        self.storage.kill()
        forget_databases(self.home)
        self.home.cleanup()

    def db_path(self, name):
        return os.path.join(db_folder(self.home), name)

    def assert_syntax_error(self, answer):
        self.assertFalse(answer.ok, answer.statement)
        self.assertEqual(answer.message, SYNTAX_ERROR)

    def assert_database_error(self, answer):
        self.assertFalse(answer.ok, answer.statement)
        self.assertEqual(answer.message, DATABASE_ERROR)


class WorkedExampleTest(StorageCase):
    def test_rows_empty_table_and_schema_statement(self):
        s = self.storage
        h = s.open("example")
        created = s.sql(h, "CREATE TABLE t(a,b,c)", sid="q8")
        self.assertTrue(created.ok)
        self.assertEqual(created.message, "{id:'q8',data:''}")
        self.assertEqual(s.sql(h, "SELECT a,b,c FROM t", sid="q7").message, "{id:'q7',data:[]}")
        inserted = s.sql(h, "INSERT INTO t VALUES(?,?,?)", [1, "x", None], sid="q6")
        self.assertEqual(inserted.message, "{id:'q6',data:[]}")
        self.assertEqual(s.sql(h, "SELECT a,b,c FROM t", sid="q7").message,
                         "{id:'q7',data:[{\"a\":1,\"b\":\"x\",\"c\":null}]}")

    def test_rows_are_on_disk_in_a_file_named_as_given(self):
        s = self.storage
        h = s.open("ledger")
        s.sql(h, "CREATE TABLE t(a,b)")
        for i in range(3):
            self.assertTrue(s.sql(h, "INSERT INTO t VALUES(?,?)", [i, "row%d" % i]).ok)
        rows = s.rows(h, "SELECT a,b FROM t ORDER BY a DESC")
        self.assertEqual(rows, [{"a": 2, "b": "row2"}, {"a": 1, "b": "row1"},
                                {"a": 0, "b": "row0"}])
        self.assertEqual(os.listdir(db_folder(self.home)), ["ledger"])
        # The closing of the service at exit leaves the file in place.
        self.assertEqual(s.close(), 0)
        with sqlite3.connect(self.db_path("ledger")) as db:
            self.assertEqual(db.execute("SELECT a,b FROM t ORDER BY a").fetchall(),
                             [(0, "row0"), (1, "row1"), (2, "row2")])


class ArgumentsTest(StorageCase):
    def test_unknown_action_and_arguments_that_do_not_parse(self):
        s = self.storage
        h = s.open("args")
        cases = [
            ("openDatabase", "[]", E_FAIL),
            ("openDatabase", '["a","1","a"]', E_FAIL),           # estimated size missing
            ("openDatabase", '["a","1","a",5.5]', E_FAIL),       # size not an integer
            ("openDatabase", '[1,"1","a",5]', E_FAIL),           # name not a text
            ("openDatabase", '["a", "1","a",5]', E_FAIL),        # blank outside a text
            ("executeSql", '[%d,"SELECT 1",[]]' % h, E_FAIL),    # id missing
            ("executeSql", '[%d,"SELECT 1","x","q"]' % h, E_FAIL),
            ("executeSql", '["%d","SELECT 1",[],"q"]' % h, E_FAIL),
            ("executeSql", '[2147483648,"SELECT 1",[],"q"]', E_FAIL),
            ("removeDatabase", "[]", E_FAIL),
            ("removeDatabase", "[1]", E_FAIL),
            ("executesql", '[%d,"SELECT 1",[],"q"]' % h, MEMBER_NOT_FOUND),
            ("closeDatabase", "[]", MEMBER_NOT_FOUND),
        ]
        for action, args, hr in cases:
            with self.subTest(action=action, args=args):
                out = s.console.call("Storage9", "Storage", action, args)
                self.assertEqual(out["hr"], hr)
                self.assertIsNone(out["result"])
                self.assertEqual(out["statements"], [])
        self.assertTrue(s.sql(h, "SELECT 1 AS one").ok)  # nothing above broke the entry

    def test_extra_elements_are_ignored(self):
        s = self.storage
        out = s.open_raw('["extra","1","x",0,"more",[1]]')
        self.assertEqual(out["hr"], S_OK)
        a = s.exec_raw('[%d,"SELECT 1 AS v",[],"q",true,{}]' % out["result"], "Storage99")
        self.assertEqual(a["statements"][0].count("{id:'q',data:[{\"v\":1}]}"), 1, a)

    def test_remove_with_nothing_open_parses_nothing(self):
        out = self.storage.console.call("Storage1", "Storage", "removeDatabase", "not json")
        self.assertEqual((out["hr"], out["result"], out["statements"]), (S_OK, None, []))

    def test_handle_that_names_no_open_database(self):
        s = self.storage
        h = s.open("only")
        s.sql(h, "CREATE TABLE t(a)")
        for handle in (h + 1, h - 1, -1):
            with self.subTest(handle=handle):
                self.assert_database_error(s.sql(handle, "INSERT INTO t VALUES(1)"))
        self.assertEqual(s.rows(h, "SELECT count(*) AS n FROM t"), [{"n": 0}])

    def test_handle_uses_the_low_32_bits(self):
        # All negative integers parse as integers; the handle is their low
        # 32 bits, as for every integer argument.
        s = self.storage
        h = s.open("bits")
        self.assertEqual(s.sql(h - 2 ** 32, "SELECT 5 AS v").rows, [{"v": 5}])


class NamesTest(StorageCase):
    def test_names_that_are_not_plain_file_names(self):
        for name in ["", ".", "..", "a/b", "/abs", "a\\b", "c:x", "x:", "a\0b"]:
            with self.subTest(name=name):
                out = self.storage.open_raw(compact([name, "1", "d", 1]))
                self.assertEqual((out["hr"], out["result"], out["statements"]), (E_FAIL, None, []))
        self.assertEqual(os.listdir(db_folder(self.home)), [])

    def test_plain_names_with_dots_blanks_and_letters(self):
        s = self.storage
        names = [".hidden", "a.b", "a..b", "name with blanks", "caf\u00e9 \u65e5\u672c"]
        if WINDOWS:
            # Windows drops trailing dots from a path, so "..." names the
            # database folder itself, which SQLite cannot open.
            self.assertEqual(s.open_raw('["...","1","d",1]')["hr"], E_FAIL)
        else:
            names.append("...")
        handles = {}
        for name in names:
            with self.subTest(name=name):
                handles[name] = s.open(name)
                self.assertTrue(s.sql(handles[name], "CREATE TABLE t(a)").ok)
                self.assertTrue(os.path.isfile(self.db_path(name)))
        self.assertEqual(len(set(handles.values())), len(names))
        self.assertEqual(sorted(os.listdir(db_folder(self.home))), sorted(names))

    def test_same_name_twice_and_names_differing_in_case(self):
        s = self.storage
        first = s.open("Shop")
        self.assertEqual(s.open("Shop"), first)
        s.sql(first, "CREATE TABLE t(a)")
        s.sql(first, "INSERT INTO t VALUES(1)")
        other = s.open("shop")
        self.assertNotEqual(other, first)
        if not WINDOWS:
            # Separate files on a case-sensitive file system.
            self.assert_syntax_error(s.sql(other, "SELECT a FROM t"))
        self.assertEqual(s.rows(first, "SELECT a FROM t"), [{"a": 1}])


class RemoveTest(StorageCase):
    def test_remove_the_newest_of_three(self):
        s = self.storage
        handles = {}
        for name in ("one", "two", "three"):
            handles[name] = s.open(name)
            s.sql(handles[name], "CREATE TABLE t(a)")
            s.sql(handles[name], "INSERT INTO t VALUES(?)", [name])
        out = s.remove("three")
        self.assertEqual((out["hr"], out["result"], out["statements"]), (S_OK, None, []))
        self.assertFalse(os.path.exists(self.db_path("three")))
        for name in ("one", "two"):
            with self.subTest(name=name):
                self.assertEqual(s.rows(handles[name], "SELECT a FROM t"), [{"a": name}])
                self.assertTrue(os.path.isfile(self.db_path(name)))
        self.assert_database_error(s.sql(handles["three"], "SELECT 1 AS a"))
        # Opening the name again starts an empty database.
        again = s.open("three")
        self.assert_syntax_error(s.sql(again, "SELECT a FROM t"))

    def test_remove_the_oldest_and_a_name_not_open(self):
        s = self.storage
        a, b = s.open("first"), s.open("second")
        for h in (a, b):
            s.sql(h, "CREATE TABLE t(a)")
        with open(self.db_path("stray"), "wb") as f:
            f.write(b"not a database")
        for name in ("stray", "First", "nothing"):
            with self.subTest(name=name):
                self.assertEqual(s.remove(name)["hr"], S_OK)
        self.assertEqual(sorted(os.listdir(db_folder(self.home))), ["first", "second", "stray"])
        self.assertEqual(s.remove("first")["hr"], S_OK)
        self.assertEqual(sorted(os.listdir(db_folder(self.home))), ["second", "stray"])
        self.assertTrue(s.sql(b, "INSERT INTO t VALUES(2)").ok)
        self.assertEqual(s.rows(b, "SELECT a FROM t"), [{"a": 2}])


class StatementsTest(StorageCase):
    def setUp(self):
        super().setUp()
        self.h = self.storage.open("statements")
        self.assertTrue(self.storage.sql(self.h, "CREATE TABLE t(a)").ok)

    def count(self):
        return self.storage.rows(self.h, "SELECT count(*) AS n FROM t")[0]["n"]

    def test_schema_statement_rule(self):
        s, h = self.storage, self.h
        cases = [
            # statement, parameters, what the page hears
            ("  CREATE TABLE t2(a)", [], "{id:'q1',data:[]}"),   # not a schema statement
            ("Create Table t3(a)", [True, {"x": 1}, [2]], "{id:'q1',data:''}"),
            ("dRoP TABLE t3", [], "{id:'q1',data:''}"),
            ("ALTER TABLE t2 ADD COLUMN b", [], "{id:'q1',data:''}"),
            ("create index i ON t2(a)", [2 ** 31], "{id:'q1',data:''}"),
            ("\nCREATE TABLE t4(a)", [True], SYNTAX_ERROR),  # binds, and true has no binding
            ("truncate table t", [], SYNTAX_ERROR),
            ("TRUNCATE t", [], SYNTAX_ERROR),
        ]
        for statement, params, message in cases:
            with self.subTest(statement=statement):
                self.assertEqual(s.sql(h, statement, params).message, message)
        names = [r["name"] for r in s.rows(h, "SELECT name FROM sqlite_master ORDER BY name")]
        self.assertEqual(names, ["i", "t", "t2"])

    def test_schema_statement_whose_step_fails(self):
        s, h = self.storage, self.h
        s.sql(h, "INSERT INTO t VALUES(1)")
        s.sql(h, "INSERT INTO t VALUES(1)")
        self.assert_database_error(s.sql(h, "CREATE UNIQUE INDEX u ON t(a)"))
        self.assertEqual(s.rows(h, "SELECT count(*) AS n FROM sqlite_master WHERE name='u'"),
                         [{"n": 0}])

    def test_statements_that_do_not_prepare(self):
        for statement in ["SELEC 1", "SELECT a FROM missing", "INSERT INTO t VALUES(1,2)",
                          "CREATE TABLE t(a)", "drop table missing", ""]:
            with self.subTest(statement=statement):
                answer = self.storage.sql(self.h, statement, [])
                if statement == "":
                    # Nothing to run: the text prepares to no statement.
                    self.assert_database_error(answer)
                else:
                    self.assert_syntax_error(answer)

    def test_only_the_first_of_two_statements_runs(self):
        s, h = self.storage, self.h
        self.assertEqual(s.sql(h, "INSERT INTO t VALUES(1); INSERT INTO t VALUES(2)").rows, [])
        self.assertEqual(s.rows(h, "SELECT a FROM t"), [{"a": 1}])
        self.assertEqual(s.rows(h, "SELECT 1 AS x; SELECT 2 AS y"), [{"x": 1}])
        # A broken second statement is never looked at.
        self.assertEqual(s.rows(h, "SELECT 3 AS z; this is not SQL"), [{"z": 3}])

    def test_column_values(self):
        s, h = self.storage, self.h
        cases = [
            ("SELECT 2147483647 AS v", [{"v": 2147483647}]),
            ("SELECT 2147483648 AS v", [{"v": 2147483648}]),     # the whole value
            ("SELECT 4294967297 AS v", [{"v": 4294967297}]),
            ("SELECT -2147483649 AS v", [{"v": -2147483649}]),
            ("SELECT 9223372036854775807 AS v", [{"v": 9223372036854775807}]),
            ("SELECT 1.5 AS v, 2.0 AS w, 0.1 AS x", [{"v": 1.5, "w": 2.0, "x": 0.1}]),
            ("SELECT NULL AS v", [{"v": None}]),
            ("SELECT '' AS v", [{"v": ""}]),
            ("SELECT 1 AS a, 'two' AS b, NULL AS a", [{"a": None, "b": "two"}]),
            ("SELECT 7", [{"7": 7}]),
            ("SELECT 1 AS \"a\"\"b\", 2 AS [c'd]", [{'a"b': 1, "c'd": 2}]),
        ]
        for statement, rows in cases:
            with self.subTest(statement=statement):
                self.assertEqual(s.rows(h, statement), rows)
        raw = s.sql(h, "SELECT 1 AS a, 'two' AS b, NULL AS a").message
        self.assertEqual(raw, "{id:'q1',data:[{\"a\":1,\"b\":\"two\",\"a\":null}]}")

    def test_blob_values(self):
        s, h = self.storage, self.h
        for statement in ["SELECT x'00ff' AS v", "SELECT 1 AS a, x'00' AS b",
                          "SELECT zeroblob(0) AS v"]:
            with self.subTest(statement=statement):
                self.assert_database_error(s.sql(h, statement))
        # Rows before the first blob are dropped with it.
        s.sql(h, "CREATE TABLE m(a)")
        for v in ("1", "'x'", "2.5", "x'00'", "3"):
            s.sql(h, "INSERT INTO m VALUES(%s)" % v)
        self.assert_database_error(s.sql(h, "SELECT a FROM m ORDER BY rowid"))
        self.assertEqual(s.rows(h, "SELECT a FROM m WHERE typeof(a) != 'blob' ORDER BY rowid"),
                         [{"a": 1}, {"a": "x"}, {"a": 2.5}, {"a": 3}])

    def test_blob_is_logged_by_column(self):
        home = self.home
        storage = Storage(home, extra_env={"TAVRINE_LOG": "1"}, stderr=subprocess.PIPE)
        try:
            h = storage.open("logged")
            self.assertTrue(storage.sql(h, "SELECT 1 AS a, 'x' AS b").ok)
            self.assert_database_error(storage.sql(h, "SELECT 1 AS a, x'00' AS \"pic\"\"ture\""))
        finally:
            self.assertEqual(storage.close(), 0)
        logged = [line for line in storage.console.errors.splitlines()
                  if line.startswith("tavrine: ")]
        self.assertEqual(logged, ['tavrine: Storage executeSql logged: column 2 "pic\\\"ture" '
                                  "holds a blob, which has no value the page can be given"])

    def test_parameters(self):
        s, h = self.storage, self.h
        q = "SELECT ? AS a, ? AS b"
        cases = [
            ("[]", [{"a": None, "b": None}]),              # nothing bound: NULL
            ("[7]", [{"a": 7, "b": None}]),
            ('["x",null]', [{"a": "x", "b": None}]),
            ("[-2147483648,-1]", [{"a": -2147483648, "b": -1}]),
            ("[-2147483649,0]", [{"a": -2147483649, "b": 0}]),  # the whole value
            ("[2147483648,9007199254740993]", [{"a": 2147483648, "b": 9007199254740993}]),
            ("[9223372036854775807,1.5]", [{"a": 9223372036854775807, "b": 1.5}]),
            # beyond 64 bits: the nearest double, as the page's number is
            ("[9223372036854775808,-0.0]", [{"a": 9223372036854775808.0, "b": -0.0}]),
        ]
        for params, rows in cases:
            with self.subTest(params=params):
                self.assertEqual(s.sql(h, q, raw_params=params).rows, rows)
        reals = [("[2.5]", 5), ("[.5]", 1), ("[5.]", 10), ("[-1.25]", -2)]
        for params, doubled in reals:
            with self.subTest(params=params):
                self.assertEqual(s.sql(h, "SELECT CAST(? * 2 AS INTEGER) AS v",
                                       raw_params=params).rows, [{"v": doubled}])
        self.assertEqual(s.sql(h, "SELECT typeof(?) AS t", raw_params="[1.0]").rows,
                         [{"t": "real"}])

    def test_parameters_without_a_binding(self):
        s, h = self.storage, self.h
        q = "INSERT INTO t VALUES(?)"
        for params in ["[true]", "[false]", "[[1]]", '[{"a":1}]', "[[]]", "[1,2]", '["x",null]',
                       "[1,true]"]:
            with self.subTest(params=params):
                self.assert_syntax_error(s.sql(h, q, raw_params=params))
        self.assertEqual(self.count(), 0)
        self.assert_syntax_error(s.sql(h, "SELECT 1 AS v", raw_params="[1]"))
        self.assertEqual(s.sql(h, q, raw_params="[2147483647]").rows, [])
        self.assertEqual(self.count(), 1)

    def test_first_step_failures(self):
        s, h = self.storage, self.h
        s.sql(h, "CREATE TABLE u(a UNIQUE, b NOT NULL)")
        s.sql(h, "INSERT INTO u VALUES(1, 1)")
        for statement, params in [("INSERT INTO u VALUES(?, 2)", [1]),
                                  ("INSERT INTO u VALUES(2, ?)", [None]),
                                  ("SELECT abs(-9223372036854775807 - 1) AS v", [])]:
            with self.subTest(statement=statement):
                self.assert_database_error(s.sql(h, statement, params))
        self.assertEqual(s.rows(h, "SELECT a, b FROM u"), [{"a": 1, "b": 1}])

    def test_error_after_the_first_row(self):
        # The rows read before a failing step are not a complete result:
        # the whole statement answers the database error.
        s, h = self.storage, self.h
        s.sql(h, "INSERT INTO t VALUES(-5)")
        s.sql(h, "INSERT INTO t VALUES(-9223372036854775807 - 1)")
        self.assert_database_error(s.sql(h, "SELECT abs(a) AS v FROM t ORDER BY rowid"))
        self.assertEqual(s.rows(h, "SELECT abs(a) AS v FROM t WHERE rowid = 1"), [{"v": 5}])

    def test_texts_reach_the_page_unchanged(self):
        s, h = self.storage, self.h
        texts = ['he said "hi"', "it's", "two\nlines", "cr\r\nlf", "back\\slash\\",
                 "tab\there", "\u2028\u2029", "nul\0inside", "caf\u00e9 \U0001F600", "\"'\\",
                 "</script>", "\\u0041"]
        for text in texts:
            s.sql(h, "INSERT INTO t VALUES(?)", [text])
        answer = s.sql(h, "SELECT a FROM t ORDER BY rowid", sid="it's \"q\"\n")
        self.assertEqual(answer.value["id"], "it's \"q\"\n")
        self.assertEqual([r["a"] for r in answer.rows], texts)
        for text in texts:
            if "\0" in text:
                continue  # the statement text ends at a zero character
            with self.subTest(text=text):
                # Written through the statement text, not a parameter.
                literal = "'" + text.replace("'", "''") + "'"
                self.assertEqual(s.rows(h, "SELECT %s AS v" % literal), [{"v": text}])

    def test_error_answers_are_script_literals(self):
        value = read_literal(SYNTAX_ERROR)
        self.assertEqual(value, {"code": Ident("SQLError.SYNTAX_ERR"), "message": "Syntax error"})
        self.assertEqual(read_literal(DATABASE_ERROR)["code"], "SQLError.DATABASE_ERR")


class FolderFailuresTest(unittest.TestCase):
    """The application-data folder missing or unusable (Linux: the folder
    follows the environment)."""

    def setUp(self):
        if WINDOWS:
            self.skipTest("the application-data folder comes from the Wine prefix")
        self.home = Home()

    def tearDown(self):
        self.home.cleanup()

    def open_in(self, extra_env):
        storage = Storage(self.home, extra_env)
        try:
            return storage.open_raw('["x","1","x",0]')
        finally:
            storage.kill()

    def test_no_application_data_folder(self):
        out = self.open_in({"HOME": "", "XDG_DATA_HOME": ""})
        self.assertEqual((out["hr"], out["result"], out["statements"]), (E_FAIL, None, []))

    def test_database_folder_cannot_be_made(self):
        with open(os.path.join(self.home.data, "Tavrine"), "w") as f:
            f.write("a file where the folder should be")
        out = self.open_in({})
        self.assertEqual((out["hr"], out["result"]), (E_FAIL, None))

    def test_file_that_sqlite_cannot_open(self):
        folder = os.path.join(self.home.data, "Tavrine", "db")
        os.makedirs(os.path.join(folder, "a folder"))
        storage = Storage(self.home)
        try:
            for name in ["a folder", "n" * 300]:
                with self.subTest(name=name[:20]):
                    out = storage.open_raw(compact([name, "1", "x", 0]))
                    self.assertEqual((out["hr"], out["result"]), (E_FAIL, None))
            # A failed open adds nothing: a later good open still works.
            h = storage.open("fine")
            self.assertTrue(storage.sql(h, "SELECT 1 AS v").ok)
        finally:
            storage.kill()


if __name__ == "__main__":
    unittest.main()
