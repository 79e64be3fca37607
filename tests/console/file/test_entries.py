"""File service: listings, metadata, lookups and creation, copy, move, remove."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from filecase import E_FAIL, FileCase, parse_entry  # noqa: E402
from tavexec import WINDOWS, wine_reg  # noqa: E402
from test_paths import split_entries  # noqa: E402

NEW_YEAR_2013 = 1356998400  # 2013-01-01 00:00:00 UTC


class ListingTest(FileCase):
    def test_empty_folder(self):
        self.assertEqual(self.ok("readEntries", self.persistent), "[]")

    def test_items_of_a_folder(self):
        self.make("a.txt")
        self.make("sub", "inner.txt")
        os.makedirs(self.p("empty"))
        entries = [parse_entry(e) for e in split_entries(self.ok("readEntries", self.persistent))]
        self.assertEqual(sorted((e["name"], e["isDirectory"], e["isFile"], e["fullPath"]) for e in entries),
                         [("a.txt", False, True, self.u("a.txt")),
                          ("empty", True, False, self.u("empty")),
                          ("sub", True, False, self.u("sub"))])
        inner = split_entries(self.ok("readEntries", self.u("sub")))
        self.assertEqual([parse_entry(e)["name"] for e in inner], ["inner.txt"])

    def test_failures(self):
        self.make("a.txt")
        self.fails(11, "readEntries", self.u("a.txt"))
        self.fails(1, "readEntries", self.u("missing"))
        self.fails(5, "readEntries", "nothing")
        self.no_callback(E_FAIL, "readEntries", 5)


class MetadataTest(FileCase):
    def test_modification_time_in_milliseconds(self):
        for seconds, ns, expected in ((NEW_YEAR_2013, 0, "1356998400000"),
                                      (NEW_YEAR_2013, 123456789, "1356998400123"),
                                      (0, 0, "0")):
            with self.subTest(expected=expected):
                path = self.make("t.txt", content=b"12345")
                os.utime(path, ns=(seconds * 10 ** 9 + ns, seconds * 10 ** 9 + ns))
                self.assertEqual(self.ok("getMetadata", self.u("t.txt")), expected)
                meta = self.ok("getFileMetadata", self.u("t.txt"))
                self.assertIn(",lastModifiedDate:new Date(%s),size:5}" % expected, meta)

    def test_file_metadata(self):
        path = self.make("notes.txt", content=b"hello")
        os.utime(path, (NEW_YEAR_2013, NEW_YEAR_2013))
        self.assertEqual(self.ok("getFileMetadata", self.u("notes.txt")),
                         "{name:'notes.txt',fullPath:'%s',type:'text/plain',"
                         "lastModifiedDate:new Date(1356998400000),size:5}" % self.u("notes.txt"))

    def test_full_path_is_given_back_as_sent(self):
        self.make("dir", "x.txt")
        sent = self.u("dir", "..", "dir", "x.txt")
        if WINDOWS:
            # Sent with ":" as tenth character, given back with "_".
            sent_colon = sent[:9] + ":" + sent[10:]
            self.assertIn("fullPath:'%s'" % sent, self.ok("getFileMetadata", sent_colon))
        self.assertIn("fullPath:'%s'" % sent, self.ok("getFileMetadata", sent))

    def setUp(self):
        super().setUp()
        if WINDOWS:
            # The registry of a fresh prefix has no media type for .txt.
            wine_reg("add", r"HKCR\.txt", "/v", "Content Type", "/t", "REG_SZ", "/d", "text/plain", "/f")
            wine_reg("add", r"HKCR\.tavtest", "/v", "Content Type", "/t", "REG_SZ",
                     "/d", "application/x-tavtest", "/f")
            self.addCleanup(wine_reg, "delete", r"HKCR\.tavtest", "/f")

    def test_media_types(self):
        cases = [("notes.txt", "text/plain"), ("notes.TXT", "text/plain"),
                 ("archive.zzqx", "application/octetstream"), ("noextension", "application/octetstream")]
        if WINDOWS:
            cases += [("x.tavtest", "application/x-tavtest"), ("x.TavTest", "application/x-tavtest")]
        else:
            cases += [("trailing.", "application/octetstream"),("photo.jpg", "image/jpeg"), ("photo.JPG", "image/jpeg"),
                      ("page.html", "text/html"), ("a.tar.gz", "application/gzip"),
                      ("data.JSON", "application/json"), ("main.C", "text/x-csrc")]
        for name, expected in cases:
            with self.subTest(name=name):
                self.make(name)
                self.assertIn(",type:'%s'," % expected, self.ok("getFileMetadata", self.u(name)))

    def test_folders_have_size_zero(self):
        os.makedirs(self.p("d.v"))
        self.make("d.v", "content", content=b"x" * 100)
        meta = self.ok("getFileMetadata", self.u("d.v"))
        self.assertTrue(meta.startswith("{name:'d.v',"), meta)
        self.assertTrue(meta.endswith(",size:0}"), meta)

    def test_missing_items(self):
        for action in ("getMetadata", "getFileMetadata"):
            with self.subTest(action=action):
                self.fails(1, action, self.u("missing.txt"))
                self.fails(5, action, self.u("bad|name"))


class GetEntryTest(FileCase):
    def test_lookups_and_creation(self):
        self.make("file.txt", content=b"keep")
        os.makedirs(self.p("folder"))
        root_colon = self.persistent
        P = self.persistent
        create = {"create": True}
        both = {"create": True, "exclusive": True}
        cases = [
            # action, folder URL, path, options, expected code or (isDirectory, URL)
            ("getFile", P, "missing.txt", None, 1),
            ("getFile", P, "missing.txt", {}, 1),
            ("getFile", P, "missing.txt", {"create": 1}, 1),
            ("getFile", P, "missing.txt", {"create": "true"}, 1),
            ("getFile", P, "file.txt", None, (False, self.u("file.txt"))),
            ("getFile", P, "file.txt", create, (False, self.u("file.txt"))),
            ("getFile", P, "file.txt", {"exclusive": True}, (False, self.u("file.txt"))),
            ("getFile", P, "file.txt", both, 12),
            ("getFile", P, "folder", None, 11),
            ("getDirectory", P, "file.txt", None, 11),
            ("getDirectory", P, "file.txt", create, 11),
            ("getDirectory", P, "folder", both, 12),
            ("getDirectory", P, "folder", create, (True, self.u("folder"))),
            ("getFile", P, "/x.txt", create, 5),
            ("getFile", P, "a|b.txt", create, 5),
            ("getFile", P, "a:b.txt", create, 5),
            ("getFile", P, "../../x.txt", create, 1),
            ("getFile", P, "folder/../../x.txt", create, 1),
            ("getFile", P, "folder/../file.txt", None, (False, self.u("file.txt"))),
            ("getFile", P, P, None, 6),
            ("getDirectory", P, self.temporary, create, 6),
            ("getFile", P, self.u("folder", "full.txt"), create, (False, self.u("folder", "full.txt"))),
            ("getFile", P, P + "/../elsewhere.txt", create, 1),
            ("getFile", P, "file:///%", create, 5),
            ("getFile", self.u("missing"), "x.txt", create, 1),
            ("getFile", "nothing", "x.txt", create, 5),
            ("getFile", self.u("folder"), "in/sub.txt", create, E_FAIL),
            # "." names the folder itself, whatever follows it.
            ("getDirectory", self.u("folder"), ".", None, (True, self.u("folder"))),
            ("getDirectory", self.u("folder"), "./", None, (True, self.u("folder"))),
            ("getDirectory", self.u("folder"), "sub/..", None, (True, self.u("folder"))),
            ("getDirectory", P, ".", None, (True, P)),
            ("getFile", self.u("folder"), "../file.txt/.", None, (False, self.u("file.txt"))),
            # Nothing is below a file: not found, and not made.
            ("getFile", self.u("file.txt"), "below.txt", None, 1),
            ("getFile", self.u("file.txt"), "below.txt", create, E_FAIL),
            ("getFile", self.u("file.txt"), "a/below.txt", None, 1),
            ("getDirectory", self.u("file.txt"), "below", None, 1),
            ("getDirectory", self.u("file.txt"), "below", create, E_FAIL),
            # Windows drops trailing periods and spaces and would open
            # another item, so such a name is refused there.
            ("getDirectory", P, "folder/. ", None, 5 if WINDOWS else 1),
            ("getDirectory", P, "folder/...", None, 5 if WINDOWS else 1),
            ("getFile", P, "file.txt.", None, 5 if WINDOWS else 1),
            ("getFile", P, "file.txt ", None, 5 if WINDOWS else 1),
        ]
        for action, folder, path, options, expected in cases:
            with self.subTest(action=action, folder=folder, path=path, options=options):
                if expected == E_FAIL:
                    self.no_callback(E_FAIL, action, folder, path, options)
                elif isinstance(expected, int):
                    self.fails(expected, action, folder, path, options)
                else:
                    e = self.entry(action, folder, path, options)
                    self.assertEqual((e["isDirectory"], e["fullPath"]), expected)
                    self.assertEqual(e["name"], expected[1].rsplit("/", 1)[1])
        self.assertEqual(root_colon, self.persistent)
        self.assertEqual(self.read("file.txt"), b"keep")
        self.assertFalse(os.path.exists(self.p("missing.txt")))
        self.assertFalse(os.path.exists(self.p("x.txt")))
        self.assertEqual(sorted(os.listdir(self.p("folder"))), ["full.txt"])

    def test_create_makes_an_empty_file_then_exclusive_refuses(self):
        e = self.entry("getFile", self.persistent, "new.txt", {"create": True})
        self.assertEqual((e["isFile"], e["name"]), (True, "new.txt"))
        self.assertEqual(self.read("new.txt"), b"")
        self.fails(12, "getFile", self.persistent, "new.txt", {"create": True, "exclusive": True})

    def test_create_makes_every_missing_folder(self):
        e = self.entry("getDirectory", self.temporary, "a/b/c", {"create": True})
        self.assertEqual((e["isDirectory"], e["name"], e["fullPath"]),
                         (True, "c", self.temporary + "/a/b/c"))
        self.assertTrue(os.path.isdir(os.path.join(self.local(self.temporary), "a", "b", "c")))

    def test_argument_types(self):
        for raw in ('["%s","x"]' % self.persistent, '["%s","x",true]' % self.persistent,
                    '["%s",1,null]' % self.persistent, '[null,"x",null]'):
            with self.subTest(raw=raw):
                self.no_callback(E_FAIL, "getFile", raw=raw)


class MoveCopyTest(FileCase):
    def setUp(self):
        super().setUp()
        self.make("a.txt", content=b"A")
        self.make("b.txt", content=b"B")
        self.make("tree", "x.txt", content=b"X")
        self.make("tree", "deep", "y.txt", content=b"Y")
        os.makedirs(self.p("empty"))
        self.make("full", "keep.txt", content=b"K")

    def test_refusals(self):
        P, u = self.persistent, self.u
        for action in ("moveTo", "copyTo"):
            cases = [
                (u("missing.txt"), P, "n.txt", 1),
                (P, u("empty"), "root", 6),
                (self.temporary, P, "root", 6),
                (u("a.txt"), u("missing"), "n.txt", 1),
                (u("a.txt"), u("b.txt"), "n.txt", 11),
                (u("a.txt"), P, "bad|name", 5),
                (u("a.txt"), P, "bad:name", 5),
                (u("a.txt"), P, "../../out.txt", 1),
                (u("a.txt"), P, "a.txt", 9),
                (u("a.txt"), P, "./a.txt", 9),
                (u("a.txt"), P, "empty", 9),
                (u("tree"), P, "a.txt", 9),
                (u("tree"), P, "full", 9),
                (u("tree"), u("tree"), "inside", 9),
                ("nothing", P, "n.txt", 5),
                # A root named with a step that leads back to it is a root.
                (P + "/.", self.temporary, "root", 6),
                (self.temporary + "/.", P, "root", 6),
                (P + "/./", self.temporary, "root", 6),
                (u("tree", ".."), self.temporary, "root", 6),
                (u("tree", "deep", "..", ".."), self.temporary, "root", 6),
                # Windows would open the root for these.
                (P + "/. ", self.temporary, "root", 5 if WINDOWS else 1),
                (P + "/ ", self.temporary, "root", 5 if WINDOWS else 1),
                (P + "/...", self.temporary, "root", 5 if WINDOWS else 1),
            ]
            if WINDOWS:
                # It would replace b.txt; on Linux it is a name of its own.
                cases.append((u("a.txt"), P, "b.txt.", 5))
            for source, parent, name, code in cases:
                with self.subTest(action=action, source=source, parent=parent, name=name):
                    self.fails(code, action, source, parent, name)
        self.assertEqual((self.read("a.txt"), self.read("b.txt")), (b"A", b"B"))
        self.assertEqual(sorted(os.listdir(self.p())),
                         ["a.txt", "b.txt", "empty", "full", "tree"])
        self.assertFalse(os.path.exists(os.path.join(self.local(self.temporary), "root")))
        self.assertEqual(self.read("full", "keep.txt"), b"K")
        self.assertFalse(os.path.exists(self.p("tree", "inside")))

    def test_file_onto_file_replaces_it(self):
        for action, expect_source in (("copyTo", True), ("moveTo", False)):
            with self.subTest(action=action):
                self.make("src.txt", content=b"new")
                self.make("dst.txt", content=b"old and longer")
                e = self.entry(action, self.u("src.txt"), self.persistent, "dst.txt")
                self.assertEqual((e["isFile"], e["name"], e["fullPath"]), (True, "dst.txt", self.u("dst.txt")))
                self.assertEqual(self.read("dst.txt"), b"new")
                self.assertEqual(os.path.exists(self.p("src.txt")), expect_source)

    def test_folder_onto_empty_folder_replaces_it(self):
        e = self.entry("copyTo", self.u("tree"), self.persistent, "empty")
        self.assertEqual((e["isDirectory"], e["fullPath"]), (True, self.u("empty")))
        self.assertEqual(self.read("empty", "deep", "y.txt"), b"Y")
        self.assertEqual(self.read("tree", "x.txt"), b"X")
        os.makedirs(self.p("empty2"))
        e = self.entry("moveTo", self.u("tree"), self.persistent, "empty2")
        self.assertEqual(e["fullPath"], self.u("empty2"))
        self.assertEqual(self.read("empty2", "x.txt"), b"X")
        self.assertFalse(os.path.exists(self.p("tree")))

    def test_new_places(self):
        e = self.entry("copyTo", self.u("tree"), self.temporary, "copied")
        self.assertEqual(e["fullPath"], self.temporary + "/copied")
        self.assertEqual(sorted(os.listdir(os.path.join(self.local(self.temporary), "copied"))),
                         ["deep", "x.txt"])
        # A name with "/" places the result in a subfolder of the parent.
        e = self.entry("moveTo", self.u("a.txt"), self.persistent, "full/renamed.txt")
        self.assertEqual((e["name"], e["fullPath"]), ("renamed.txt", self.u("full", "renamed.txt")))
        self.assertEqual(self.read("full", "renamed.txt"), b"A")
        self.assertFalse(os.path.exists(self.p("a.txt")))
        # Missing folders on the way are made.
        e = self.entry("copyTo", self.u("b.txt"), self.persistent, "new/deeper/b.txt")
        self.assertEqual(e["fullPath"], self.u("new", "deeper", "b.txt"))
        self.assertEqual(self.read("new", "deeper", "b.txt"), b"B")
        e = self.entry("moveTo", self.u("b.txt"), self.persistent, "made/on/the/way/b.txt")
        self.assertEqual((e["isFile"], e["fullPath"]), (True, self.u("made", "on", "the", "way", "b.txt")))
        self.assertEqual(self.read("made", "on", "the", "way", "b.txt"), b"B")
        self.assertFalse(os.path.exists(self.p("b.txt")))
        e = self.entry("moveTo", self.u("tree"), self.temporary, "made/tree")
        self.assertEqual((e["isDirectory"], e["fullPath"]), (True, self.temporary + "/made/tree"))
        self.assertEqual(sorted(os.listdir(os.path.join(self.local(self.temporary), "made", "tree"))),
                         ["deep", "x.txt"])
        self.assertFalse(os.path.exists(self.p("tree")))
        e = self.entry("moveTo", self.u("full"), self.u("empty"), "moved")
        self.assertEqual(e["fullPath"], self.u("empty", "moved"))
        self.assertEqual(self.read("empty", "moved", "keep.txt"), b"K")


class RemoveTest(FileCase):
    def test_remove(self):
        self.make("a.txt")
        os.makedirs(self.p("empty"))
        self.make("full", "deep", "x.txt")
        self.assertEqual(self.ok("remove", self.u("a.txt")), "null")
        self.assertEqual(self.ok("remove", self.u("empty")), "null")
        self.fails(9, "remove", self.u("full"))
        self.assertTrue(os.path.exists(self.p("full", "deep", "x.txt")))
        self.assertEqual(self.ok("removeRecursively", self.u("full")), "null")
        self.assertEqual(os.listdir(self.p()), [])

    def test_refusals(self):
        for action in ("remove", "removeRecursively"):
            with self.subTest(action=action):
                self.fails(6, action, self.persistent)
                self.fails(6, action, self.temporary)
                self.fails(1, action, self.u("missing"))
                self.fails(5, action, self.u("a?b"))
                self.no_callback(E_FAIL, action, raw="[]")
                # A step that leads back to a root, or (on Windows) a name
                # the system would open as the root.
                for root in (self.persistent, self.temporary):
                    self.fails(6, action, root + "/.")
                    self.fails(6, action, root + "/sub/..")
                    self.fails(5 if WINDOWS else 1, action, root + "/ ")
                    self.fails(5 if WINDOWS else 1, action, root + "/. ")
                    self.fails(5 if WINDOWS else 1, action, root + "/...")
        self.assertTrue(os.path.isdir(self.local(self.persistent)))
        self.assertTrue(os.path.isdir(self.local(self.temporary)))

    def test_remove_recursively_a_file(self):
        self.make("f.txt")
        self.assertEqual(self.ok("removeRecursively", self.u("f.txt")), "null")
        self.assertFalse(os.path.exists(self.p("f.txt")))


class ParentTest(FileCase):
    def test_parents(self):
        self.make("a", "b", "c.txt")
        cases = [
            (self.u("a", "b", "c.txt"), "b", self.u("a", "b")),
            (self.u("a", "b"), "a", self.u("a")),
            (self.u("a"), "persistent", self.persistent),
            (self.persistent, "persistent", self.persistent),
            (self.temporary, self.temporary.rsplit("/", 1)[1], self.temporary),
        ]
        for url, name, parent in cases:
            with self.subTest(url=url):
                e = self.entry("getParent", url)
                self.assertEqual((e["isDirectory"], e["name"], e["fullPath"]), (True, name, parent))
        self.fails(1, "getParent", self.u("missing"))


if __name__ == "__main__":
    unittest.main()
