"""File service: the roots, file URLs, path checks and the sandbox."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from filecase import E_FAIL, DISP_E_MEMBERNOTFOUND, FileCase, parse_entry  # noqa: E402
from tavexec import Console, Home, WINDOWS, wine_reg  # noqa: E402

FORBIDDEN = '<>:"|?*'


def machine_id(console):
    out = console.call("Dev", "Device", "getDeviceInfo", "[]")
    return out["statements"][0].split("uuid:'")[1].split("'")[0]


class RootsTest(FileCase):
    def test_roots_are_named_folders_of_the_data_folder(self):
        uid = machine_id(self.console)
        if WINDOWS:
            self.assertEqual(self.persistent[8:10], "C_")
            self.assertTrue(self.persistent.endswith("/AppData/Roaming/Tavrine/fs/persistent"),
                            self.persistent)
        else:
            self.assertEqual(self.persistent,
                             "file://" + self.home.data + "/Tavrine/fs/persistent")
        self.assertEqual(self.temporary, self.persistent[:-len("persistent")] + uid)
        for url in (self.persistent, self.temporary):
            self.assertTrue(os.path.isdir(self.local(url)), url)

    def test_any_type_but_zero_is_persistent(self):
        for kind, name in ((0, "temporary"), (1, "persistent"), (2, "persistent"), (-1, "persistent")):
            with self.subTest(kind=kind):
                self.assertTrue(self.ok("requestFileSystem", kind, 0).startswith(
                    "{name:'%s',root:" % name))

    def test_more_than_the_free_space_is_refused(self):
        self.fails(10, "requestFileSystem", 1, 2 ** 62)
        self.fails(10, "requestFileSystem", 0, 2 ** 62)
        self.ok("requestFileSystem", 1, 1024)

    def test_arguments_of_the_wrong_type_give_no_callback(self):
        for raw in ("[]", "[1]", '["1",0]', "[1.5,0]", '[1,"0"]', "[1,null]", "not json"):
            with self.subTest(raw=raw):
                self.no_callback(E_FAIL, "requestFileSystem", raw=raw)

    def test_action_names_are_exact(self):
        for action in ("GetFile", "getfile", "readAsDataUrl", "", "download"):
            with self.subTest(action=action):
                self.no_callback(DISP_E_MEMBERNOTFOUND, action, self.persistent)

    def test_close_removes_the_temporary_root_only(self):
        tmp_file = os.path.join(self.local(self.temporary), "sub", "t.txt")
        os.makedirs(os.path.dirname(tmp_file))
        open(tmp_file, "w").close()
        self.make("kept.txt", content=b"kept")
        self.assertEqual(self.console.close(), 0)
        self.assertFalse(os.path.exists(self.local(self.temporary)))
        self.assertEqual(self.read("kept.txt"), b"kept")


class UnusableTemporaryRootTest(FileCase):
    """A temporary root that cannot be made stays empty and matches nothing."""

    UID = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"

    def setUp(self):
        self.addCleanup(self.forget_id)
        if WINDOWS:
            wine_reg("add", r"HKCU\Software\Halvo\Tavrine", "/v", "MachineID", "/t", "REG_SZ",
                     "/d", self.UID, "/f")
            super().setUp()
        else:
            super().setUp()
            folder = os.path.join(self.home.config, "Halvo", "Tavrine")
            with open(os.path.join(folder, "settings.ini"), "w") as f:
                f.write("[Tavrine]\nMachineID=%s\n" % self.UID)
        # A file where the root would be keeps the next run from making it.
        self.assertEqual(self.console.close(), 0)
        self.fs = self.persistent[:-len("/persistent")]
        self.blocker = self.local(self.fs + "/" + self.UID)
        open(self.blocker, "w").close()
        self.console = Console(self.home)

    def forget_id(self):
        if WINDOWS:
            wine_reg("delete", r"HKCU\Software\Halvo\Tavrine", "/f")
            if os.path.isfile(self.blocker):
                os.remove(self.blocker)

    def test_requests_and_paths_fail(self):
        self.assertEqual(machine_id(self.console), self.UID)
        self.no_callback(E_FAIL, "requestFileSystem", 0, 0)
        self.ok("requestFileSystem", 1, 0)
        os.makedirs(self.local(self.fs + "/other"), exist_ok=True)
        self.fails(1, "resolveLocalFileSystemURI", self.fs + "/other")
        self.fails(1, "resolveLocalFileSystemURI", self.fs + "/" + self.UID)
        self.assertEqual(self.console.close(), 0)
        self.assertTrue(os.path.isfile(self.blocker), "close removed what was no root")
        if WINDOWS:
            os.rmdir(self.local(self.fs + "/other"))


class UrlTest(FileCase):
    def test_resolving_urls(self):
        self.make("f.txt", content=b"x")
        self.make("a b.txt")
        os.makedirs(self.p("dir"))
        fs = self.persistent[:-len("/persistent")]
        os.makedirs(self.local(fs + "/persistent2"), exist_ok=True)
        self.addCleanup(shutil.rmtree, self.local(fs + "/persistent2"), True)
        open(self.local(fs + "/persistent2/f.txt"), "w").close()
        outside_bad = "file:///C_/wi<n" if WINDOWS else "file:///etc/pa<ss"
        cases = [
            ("the root, named by its folder", self.persistent, ("persistent", True, self.persistent)),
            ("a file", self.u("f.txt"), ("f.txt", False, self.u("f.txt"))),
            ("a folder", self.u("dir"), ("dir", True, self.u("dir"))),
            ("dot segments", self.u("dir", "..", ".", "f.txt"), ("f.txt", False, self.u("f.txt"))),
            ("a trailing separator", self.u("dir") + "/", ("dir", True, self.u("dir"))),
            ("a trailing dot segment", self.u("dir") + "/.", ("dir", True, self.u("dir"))),
            ("the root and a dot segment", self.persistent + "/.",
             ("persistent", True, self.persistent)),
            ("the root and a step back", self.u("dir", ".."), ("persistent", True, self.persistent)),
            ("repeated separators", self.persistent + "//dir//", ("dir", True, self.u("dir"))),
            # Windows drops a name's trailing periods and spaces.
            ("a name ending in a period", self.u("f.txt."), 5 if WINDOWS else 1),
            ("a name ending in a space", self.u("dir") + "/ ", 5 if WINDOWS else 1),
            ("a name of three periods", self.u("dir", "..."), 5 if WINDOWS else 1),
            ("percent escapes", self.u("a%20b.txt"), ("a b.txt", False, self.u("a b.txt"))),
            ("a missing file", self.u("nothing.txt"), 1),
            ("a sibling whose name starts like the root", fs + "/persistent2/f.txt", 1),
            ("climbing out with ..", self.u("..", "persistent2", "f.txt"), 1),
            ("climbing out of the folder of the roots", self.u("..", "..", ".."), 1),
            ("a stream name after a colon", self.u("f.txt:x"), 5),
            ("outside the roots and a forbidden character", outside_bad, 5),
            ("no file URL", "hello world", 5),
            ("shorter than ten characters", "file:///a", 5),
            ("the empty text", "", 5),
            ("another scheme", "http://example.com/a/b/c", 5),
        ]
        cases += [("forbidden %r" % ch, self.u("a%sb" % ch), 5) for ch in FORBIDDEN if ch != ":"]
        if WINDOWS:
            colon = self.u("f.txt")
            colon = colon[:9] + ":" + colon[10:]
            cases.append(("a colon as tenth character", colon, ("f.txt", False, self.u("f.txt"))))
        for what, url, expected in cases:
            with self.subTest(what):
                if isinstance(expected, int):
                    self.fails(expected, "resolveLocalFileSystemURI", url)
                else:
                    e = self.entry("resolveLocalFileSystemURI", url)
                    self.assertEqual((e["name"], e["isDirectory"], e["fullPath"]), expected)
                    self.assertEqual(e["isFile"], not expected[1])

    @unittest.skipIf(WINDOWS, "the backslash separates names on Windows")
    def test_a_backslash_is_part_of_a_name(self):
        self.make("back\\slash")
        e = self.entry("resolveLocalFileSystemURI", self.u("back\\slash"))
        self.assertEqual(e["name"], "back\\slash")

    def test_names_are_quoted_in_entries(self):
        os.makedirs(self.p("it's"))
        msg = self.ok("resolveLocalFileSystemURI", self.u("it's"))
        self.assertIn("name:'it\\'s'", msg)
        self.assertEqual(parse_entry(msg)["name"], "it's")

    def test_entries_and_urls_are_inverse(self):
        names = ["a b", "100%", "é日本 ✓", "#hash", "semi;colon", "it's", "😀"]
        if not WINDOWS:
            # A "%" followed by hex digits reads as an escape on the way in,
            # so the entry has to write it as one.
            names += ["x%41y", "%zz", "tab\tname"]
        for name in names:
            self.make(name)
        listed = [parse_entry(e) for e in split_entries(self.ok("readEntries", self.persistent))]
        self.assertEqual(sorted(e["name"] for e in listed), sorted(names))
        for e in listed:
            with self.subTest(name=e["name"]):
                again = self.entry("resolveLocalFileSystemURI", e["fullPath"])
                self.assertEqual(again, e)
                if "%" not in e["name"]:
                    self.assertEqual(e["fullPath"], self.persistent + "/" + e["name"])


def split_entries(listing):
    """The entries of a readEntries answer."""
    assert listing.startswith("[") and listing.endswith("]"), listing
    body = listing[1:-1]
    if not body:
        return []
    return ["{" + part.strip("{}") + "}" for part in body.split("},{")]


@unittest.skipIf(WINDOWS and not hasattr(os, "symlink"), "no symbolic links")
class SandboxTest(FileCase):
    """A link inside a root never leads the service outside the roots."""

    def setUp(self):
        super().setUp()
        self.outside = os.path.join(self.home.root, "outside")
        os.makedirs(os.path.join(self.outside, "deep"))
        with open(os.path.join(self.outside, "secret.txt"), "wb") as f:
            f.write(b"secret")
        os.symlink(self.outside, self.p("out"))
        os.symlink(os.path.join(self.outside, "secret.txt"), self.p("secret"))
        os.symlink(os.path.join(self.outside, "none.txt"), self.p("dangling"))
        self.make("mine.txt", content=b"mine")
        os.makedirs(self.p("real", "sub"))
        self.make("real", "r.txt", content=b"inside")
        os.symlink(self.p("real"), self.p("inner"))

    def outside_state(self):
        state = {}
        for folder, dirs, files in os.walk(self.outside):
            for name in dirs + files:
                path = os.path.join(folder, name)
                state[path] = None
                if os.path.isfile(path):
                    with open(path, "rb") as f:
                        state[path] = f.read()
        return state

    def test_links_out_are_outside(self):
        before = self.outside_state()
        u = self.u
        cases = [
            ("resolveLocalFileSystemURI", u("out")),
            ("resolveLocalFileSystemURI", u("out", "secret.txt")),
            ("readEntries", u("out")),
            ("getMetadata", u("secret")),
            ("getFileMetadata", u("secret")),
            ("readAsText", u("secret"), "UTF-8"),
            ("readAsDataURL", u("out", "secret.txt")),
            ("write", u("secret"), "overwritten", 0),
            ("write", u("out", "new.txt"), "new", 0),
            ("truncate", u("secret"), 0),
            ("getFile", self.persistent, "out/new.txt", {"create": True}),
            ("getFile", u("out"), "new.txt", {"create": True}),
            ("getDirectory", self.persistent, "out/d", {"create": True}),
            ("getFile", self.persistent, u("out", "new.txt"), {"create": True}),
            ("copyTo", u("secret"), self.persistent, "copy.txt"),
            ("copyTo", u("mine.txt"), u("out"), "mine.txt"),
            ("moveTo", u("out", "secret.txt"), self.persistent, "moved.txt"),
            ("moveTo", u("mine.txt"), u("out", "deep"), "mine.txt"),
            ("remove", u("out", "secret.txt")),
            ("removeRecursively", u("out", "deep")),
            ("getParent", u("out", "secret.txt")),
        ]
        for action, *args in cases:
            with self.subTest(action=action, args=args):
                self.fails(1, action, *args)
        if not WINDOWS:
            # Under Wine a dangling host link is invisible to Win32 and is
            # written through; a Windows link is refused like any other.
            self.fails(1, "write", u("dangling"), "made", 0)
        self.assertEqual(self.outside_state(), before)
        self.assertEqual(self.read("mine.txt"), b"mine")
        for name in ("copy.txt", "moved.txt", "new.txt"):
            self.assertFalse(os.path.lexists(self.p(name)), name)

    def test_links_within_the_roots_work(self):
        self.assertEqual(self.ok("readAsText", self.u("inner", "r.txt"), "UTF-8"), "'inside'")
        listing = self.ok("readEntries", self.u("inner"))
        self.assertEqual(sorted(parse_entry(e)["name"] for e in split_entries(listing)),
                         ["r.txt", "sub"])
        e = self.entry("resolveLocalFileSystemURI", self.u("inner"))
        self.assertTrue(e["isDirectory"])

    def test_listing_shows_links_out_as_files(self):
        entries = {parse_entry(e)["name"]: parse_entry(e)
                   for e in split_entries(self.ok("readEntries", self.persistent))}
        self.assertFalse(entries["out"]["isDirectory"])
        self.assertTrue(entries["inner"]["isDirectory"])
        self.assertTrue(entries["real"]["isDirectory"])

    def test_removing_and_copying_folders_leave_link_targets_alone(self):
        os.symlink(self.outside, self.p("real", "escape"))
        before = self.outside_state()
        if WINDOWS:
            # The shell's copy and delete would follow the link, so a tree
            # holding one that leads out is refused as a whole.
            self.fails(9, "copyTo", self.u("real"), self.persistent, "copy")
            self.fails(1, "removeRecursively", self.u("real"))
        else:
            # Here the copy holds the link itself, and removing takes the link.
            self.entry("copyTo", self.u("real"), self.persistent, "copy")
            self.assertTrue(os.path.islink(self.p("copy", "escape")))
            self.fails(1, "readEntries", self.u("copy", "escape"))
        if not WINDOWS:
            self.assertEqual(self.ok("removeRecursively", self.u("real")), "null")
            self.assertFalse(os.path.lexists(self.p("real")))
        # The link itself leads outside, so it is not the page's to remove.
        self.fails(1, "remove", self.u("out"))
        self.assertTrue(os.path.islink(self.p("out")))
        self.assertEqual(self.outside_state(), before)


if __name__ == "__main__":
    unittest.main()
