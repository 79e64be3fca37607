"""The web engine's own data belongs to one application: local storage
written by one identifier is not seen by another in the same home, it
stays for the next start of the same application, and it lives in the
application's folder rather than the engine's shared default one."""
import os
import unittest

import hosttest

INDEX = """<!doctype html>
<html><head><meta charset="utf-8"></head><body><p>storage</p></body></html>
"""
APPS = {"tavrine": "Tavrine", "tav-test-other": "tav-test-other"}


class AppIdentityTest(unittest.TestCase):
    def setUp(self):
        self.display = hosttest.Display()
        self.addCleanup(self.display.close)
        self.app = hosttest.TempApp(INDEX, kit=False)
        self.addCleanup(self.app.cleanup)
        self.home = hosttest.Home()
        self.addCleanup(self.home.cleanup)

    def visit(self, app_id, value):
        """Starts the application `app_id`, gives what its local storage
        held, stores `value` and closes it as the user would."""
        with hosttest.Host(self.app.root, self.display, home=self.home,
                           env={"TAVRINE_TEST_APP_ID": app_id}) as host:
            host.wait_for("document.readyState === 'complete'")
            seen = host.execute("var v = localStorage.getItem('who');"
                                "localStorage.setItem('who', arguments[0]); return v;", value)
            host.close()
            self.assertEqual(host.wait_exit(), 0)
        return seen

    def test_local_storage_is_the_applications_own(self):
        self.assertIsNone(self.visit("tavrine", "first"))
        self.assertIsNone(self.visit("tav-test-other", "second"))
        self.assertEqual(self.visit("tavrine", "third"), "first")
        data = os.path.join(self.home.root, "data")
        for app_id, folder in APPS.items():
            with self.subTest(app=app_id):
                self.assertTrue(os.path.isdir(os.path.join(data, folder, "webkit")))
        self.assertFalse(os.path.exists(os.path.join(data, "webkitgtk")))
        self.assertFalse(os.path.exists(os.path.join(self.home.root, "cache", "webkitgtk")))


if __name__ == "__main__":
    unittest.main()
