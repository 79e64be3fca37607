"""The statement limits as a user sets them, in the console's environment:
a runaway statement answers the database error, the log says which limit
stopped it, and the next statement runs as before."""
import subprocess
import unittest

from tavexec import Home
from storage_support import DATABASE_ERROR, Storage, forget_databases

ENDLESS = "WITH RECURSIVE c(x) AS (VALUES(1) UNION ALL SELECT x+1 FROM c) "


class LimitsTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        forget_databases(self.home)

    def tearDown(self):
        forget_databases(self.home)
        self.home.cleanup()

    def run_with(self, env, statements):
        """Runs the statements on a fresh database; gives their answers
        and the lines the console logged."""
        storage = Storage(self.home, extra_env=dict(env, TAVRINE_LOG="1"),
                          stderr=subprocess.PIPE)
        try:
            h = storage.open("limits")
            answers = [storage.sql(h, statement) for statement in statements]
        finally:
            self.assertEqual(storage.close(), 0)
        log = [line for line in storage.console.errors.splitlines()
               if line.startswith("tavrine: ")]
        return answers, log

    def test_time_and_answer_limits_from_the_environment(self):
        answers, log = self.run_with(
            {"TAVRINE_STORAGE_TIME_LIMIT": "200", "TAVRINE_STORAGE_ANSWER_LIMIT": "100000"},
            [ENDLESS + "SELECT count(*) AS n FROM c", ENDLESS + "SELECT x FROM c",
             "SELECT 1 AS one"])
        for answer in answers[:2]:
            self.assertFalse(answer.ok)
            self.assertEqual(answer.message, DATABASE_ERROR)
        self.assertEqual(answers[2].rows, [{"one": 1}])
        self.assertEqual(log, [
            "tavrine: Storage executeSql limits: the statement ran past its time limit of 200 ms",
            "tavrine: Storage executeSql limits: the answer grew past its limit of 100000 bytes",
        ])

    def test_a_setting_that_is_not_a_number_keeps_the_default(self):
        answers, log = self.run_with({"TAVRINE_STORAGE_TIME_LIMIT": "2s",
                                      "TAVRINE_STORAGE_ANSWER_LIMIT": "-1"},
                                     ["SELECT 1 AS one"])
        self.assertEqual(answers[0].rows, [{"one": 1}])
        self.assertEqual(log, [
            'tavrine: Storage TAVRINE_STORAGE_TIME_LIMIT: "2s" is not a number of milliseconds;'
            " 5000 is used",
            'tavrine: Storage TAVRINE_STORAGE_ANSWER_LIMIT: "-1" is not a number of bytes;'
            " 134217728 is used",
        ])


if __name__ == "__main__":
    unittest.main()
