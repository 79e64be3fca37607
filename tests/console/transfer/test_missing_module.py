"""A download when the HTTP module cannot be loaded: the console copied
into a folder whose tavrine-modules holds a file that is no module. The
transfer answers as when the HTTP library cannot be started, and the log
names the module."""
import os
import shutil
import subprocess
import tempfile
import unittest

from tavexec import Console, exec_path
from transfer_support import TransferCase

CONNECTION_ERR = 3


class MissingModuleTest(TransferCase):

    def setUp(self):
        folder = tempfile.mkdtemp(prefix="tavrine-nomodule-")
        self.addCleanup(shutil.rmtree, folder, True)
        copy = os.path.join(folder, "tavrine-exec")
        shutil.copy2(exec_path(), copy)
        os.makedirs(os.path.join(folder, "tavrine-modules"))
        with open(os.path.join(folder, "tavrine-modules", "libtavrine-http.so"), "w") as f:
            f.write("not a module\n")
        saved = os.environ["TAVRINE_EXEC"]
        os.environ["TAVRINE_EXEC"] = copy
        self.addCleanup(os.environ.__setitem__, "TAVRINE_EXEC", saved)
        super().setUp()

    def start_console(self, extra_env=None, wrapper=None):
        # Standard error is kept for the log.
        self.console = Console(self.home, extra_env={"TAVRINE_LOG": "1"},
                               stderr=subprocess.PIPE)
        self.persistent = self.root_url(1)
        self.addCleanup(self.finish_console)

    def test_transfers_fail_as_without_the_library(self):
        self.server.files["data.bin"] = b"bytes"
        source = self.server.url("/files/data.bin")
        for name in ("a.bin", "b.bin"):
            target = self.u(name)
            self.assertEqual(self.transfer_error("download", source, target),
                             (CONNECTION_ERR, source, self.as_reported(target), 0))
            self.assertFalse(os.path.exists(self.p(name)))
        self.assertEqual(self.server.requests, [])
        console = self.console
        self.finish_console()
        self.assertIn("tavrine: module libtavrine-http.so: ", console.errors)
        # Once: the failure is remembered, not retried per transfer.
        self.assertEqual(console.errors.count("tavrine: module "), 1, console.errors)


if __name__ == "__main__":
    unittest.main()
