"""File service: the longest local path. Whatever the service creates has an
entry that can be answered and resolved again; a longer path is refused
with ENCODING_ERR before anything is made."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from filecase import FileCase  # noqa: E402
from tavexec import WINDOWS  # noqa: E402

# The local path is the file URL without what comes before the path; the
# URL may hold 2083 characters.
URL_PREFIX = "file:///" if WINDOWS else "file://"
CAP = 259 if WINDOWS else 2083 - len(URL_PREFIX)
NAME_MAX = 255


def names_of_length(room):
    """A relative path of exactly `room` characters, names of at most 100."""
    count = -(-(room + 1) // 101)
    lengths = [(room - (count - 1)) // count] * count
    for i in range((room - (count - 1)) % count):
        lengths[i] += 1
    return "/".join(chr(ord("a") + i % 26) * n for i, n in enumerate(lengths))


class PathLimitTest(FileCase):
    def setUp(self):
        super().setUp()
        self.case = 0

    def base(self):
        """A fresh folder for one case: its URL."""
        self.case += 1
        os.makedirs(self.p("c%d" % self.case))
        return self.u("c%d" % self.case)

    def relative(self, base, length):
        """The relative path that makes a local path of `length` under base."""
        return names_of_length(length - (len(base) - len(URL_PREFIX)) - 1)

    def url(self, base, length, make_parent=True):
        """A URL under base whose local path has `length` characters."""
        url = base + "/" + self.relative(base, length)
        if make_parent:
            os.makedirs(os.path.dirname(self.local(url)), exist_ok=True)
        return url

    def resolves(self, entry, is_directory):
        self.assertEqual(len(entry["fullPath"]) - len(URL_PREFIX), self.length)
        self.assertEqual(entry["isDirectory"], is_directory)
        self.assertEqual(self.entry("resolveLocalFileSystemURI", entry["fullPath"]), entry)

    def test_what_is_created_up_to_the_limit_resolves_and_nothing_past_it_is_made(self):
        self.make("src.txt", content=b"src")
        os.makedirs(self.p("tree", "sub"))
        self.make("tree", "sub", "leaf.txt", content=b"leaf")
        for self.length in (CAP - 1, CAP, CAP + 1):
            fits = self.length <= CAP

            def check(make, is_directory, left=None):
                """`make(base)` gives the action's entry or reports the code."""
                base = self.base()
                if fits:
                    self.resolves(make(base), is_directory)
                else:
                    make(base)
                    for name in left or []:
                        self.assertTrue(os.path.exists(self.p(name)), name)
                    # Nothing but the parent folders laid out by the test.
                    for folder, _, files in os.walk(self.local(base)):
                        self.assertEqual(files, [], folder)

            def create(action, relative):
                def make(base):
                    # "getDirectory" makes every missing folder, "getFile" none.
                    url = self.url(base, self.length, make_parent=action == "getFile" or not relative)
                    target = url[len(base) + 1:] if relative else url
                    if fits:
                        return self.entry(action, base, target, {"create": True})
                    self.fails(5, action, base, target, {"create": True})
                return make

            def move_or_copy(action, source, is_directory):
                def make(base):
                    parent, _, name = self.url(base, self.length).rpartition("/")
                    if is_directory:
                        # Its deepest item lands at the length.
                        cut = len("/sub/leaf.txt")
                        parent, _, name = self.url(base, self.length - cut).rpartition("/")
                    if not fits:
                        return self.fails(5, action, self.u(source), parent, name)
                    entry = self.entry(action, self.u(source), parent, name)
                    self.assertEqual(entry["isDirectory"], is_directory)
                    if is_directory:
                        entry = self.entry("resolveLocalFileSystemURI",
                                           entry["fullPath"] + "/sub/leaf.txt")
                    return entry
                return make

            def write(base):
                target = self.url(base, self.length)
                if fits:
                    self.assertEqual(self.ok("write", target, "x", 0), "1")
                    return self.entry("resolveLocalFileSystemURI", target)
                self.fails(5, "write", target, "x", 0)

            cases = [
                ("getFile, relative", create("getFile", True), False),
                ("getFile, full URL", create("getFile", False), False),
                ("write to a new file", write, False),
                ("copyTo of a file", move_or_copy("copyTo", "src.txt", False), False),
            ]
            if not WINDOWS:
                # Windows makes no folder past 248 characters, and its shell
                # refuses copies whose inner paths grow too long by itself.
                cases += [
                    ("getDirectory, relative", create("getDirectory", True), True),
                    ("getDirectory, full URL", create("getDirectory", False), True),
                    ("copyTo of a folder", move_or_copy("copyTo", "tree", True), False),
                ]
            for what, make, is_directory in cases:
                with self.subTest(what, length=self.length):
                    check(make, is_directory)
            with self.subTest("moveTo of a file", length=self.length):
                self.make("moved.txt")
                check(move_or_copy("moveTo", "moved.txt", False), False,
                      left=None if fits else ["moved.txt"])
            if not WINDOWS:
                with self.subTest("moveTo of a folder", length=self.length):
                    os.makedirs(self.p("mtree", "sub"))
                    self.make("mtree", "sub", "leaf.txt")
                    check(move_or_copy("moveTo", "mtree", True), False,
                          left=None if fits else ["mtree/sub/leaf.txt"])
                    if fits:
                        self.assertFalse(os.path.exists(self.p("mtree")))
                    else:
                        shutil.rmtree(self.p("mtree"))

    @unittest.skipIf(WINDOWS, "Windows file URLs write no escapes")
    def test_a_percent_that_reads_as_an_escape_counts_three_characters(self):
        # "%41" is written "%2541" in the URL, two characters more than the path.
        base = self.base()
        relative = self.relative(base, CAP - 2)
        self.assertEqual(self.entry("getDirectory", base, relative[:-3] + "%41",
                                    {"create": True})["fullPath"].count("%25"), 1)
        base = self.base()
        relative = self.relative(base, CAP - 1)
        self.fails(5, "getDirectory", base, relative[:-3] + "%41", {"create": True})
        self.assertEqual(os.listdir(self.local(base)), [])

    def test_a_name_longer_than_the_system_allows_cannot_be_a_path(self):
        for length, code in ((NAME_MAX, 1), (NAME_MAX + 1, 5), (300, 5)):
            with self.subTest(length=length):
                if WINDOWS and len(self.persistent) - len(URL_PREFIX) + 1 + length > CAP:
                    code = 5
                self.fails(code, "resolveLocalFileSystemURI", self.u("n" * length))
                self.fails(code, "getFile", self.persistent, "n" * length, None)


if __name__ == "__main__":
    unittest.main()
