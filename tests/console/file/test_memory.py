"""File service: a whole-file read larger than the memory left."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from filecase import FileCase  # noqa: E402
from tavexec import WINDOWS, Console  # noqa: E402

# The console runs with this much address space: the reads below need
# more than that for their answer alone.
LIMIT = 1 << 30
SIZE = 3 << 30  # below the 4 GiB refusal


@unittest.skipIf(WINDOWS, "the address-space bound is Linux's")
@unittest.skipIf(os.environ.get("TAVRINE_SANITIZED"), "the sanitizers need more address space")
@unittest.skipUnless(shutil.which("prlimit"), "prlimit is missing")
class OutOfMemoryTest(FileCase):
    def start_console(self):
        return Console(self.home, wrapper=["prlimit", "--as=%d" % LIMIT, "--"])

    def test_reads_too_large_for_memory_answer_abort(self):
        # Sparse: the file costs no disk.
        with open(self.p("huge.txt"), "wb") as f:
            f.truncate(SIZE)
        self.make("small.txt", content=b"still here")
        for action, args in (("readAsText", [self.u("huge.txt"), "UTF-8"]),
                             ("readAsDataURL", [self.u("huge.txt")])):
            with self.subTest(action):
                self.fails(3, action, *args)
        # The console is still there and its memory is back.
        self.assertEqual(self.ok("readAsText", self.u("small.txt"), "UTF-8"), "'still here'")
        self.assertEqual(self.console.close(), 0)


if __name__ == "__main__":
    unittest.main()
