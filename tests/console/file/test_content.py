"""File service: reading and writing file content."""
import base64
import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from filecase import E_FAIL, S_OK, FileCase, js_quote, quoted  # noqa: E402
from tavexec import success  # noqa: E402

PIECE = 1 << 20  # a multiple of the size of the pieces the service reads


class ReadTest(FileCase):
    def test_read_as_text(self):
        cases = [
            ("two lines", b"first\nsecond\r\n", "UTF-8", "first\nsecond\r\n"),
            ("lower-case encoding", b"abc", "utf-8", "abc"),
            ("mixed-case encoding", b"abc", "Utf-8", "abc"),
            ("non-ASCII", "é – 日本語 😀".encode("utf-8"), "UTF-8", "é – 日本語 😀"),
            ("quotes and backslashes", b"it's \\ \"q\"", "UTF-8", "it's \\ \"q\""),
            ("line separators", "a\u2028b\u2029c".encode("utf-8"), "UTF-8", "a\u2028b\u2029c"),
            ("a zero byte ends the text", b"before\x00after", "UTF-8", "before"),
            ("a byte-order mark stays", b"\xef\xbb\xbfbom", "UTF-8", "\ufeffbom"),
            ("malformed bytes are replaced", b"a\xffb", "UTF-8", "a\ufffdb"),
            ("empty", b"", "UTF-8", ""),
        ]
        for what, content, encoding, expected in cases:
            with self.subTest(what):
                self.make("t.txt", content=content)
                self.assertEqual(quoted(self.ok("readAsText", self.u("t.txt"), encoding)), expected)

    def test_read_as_text_failures(self):
        self.make("t.txt", content=b"abc")
        os.makedirs(self.p("dir"))
        for encoding in ("UTF-16", "utf8", "", "latin1"):
            with self.subTest(encoding=encoding):
                self.fails(3, "readAsText", self.u("t.txt"), encoding)
        self.fails(11, "readAsText", self.u("dir"), "UTF-8")
        self.fails(1, "readAsText", self.u("missing.txt"), "UTF-8")
        self.fails(5, "readAsText", self.u("a*b"), "UTF-8")
        self.no_callback(E_FAIL, "readAsText", self.u("t.txt"))
        self.no_callback(E_FAIL, "readAsText", self.u("t.txt"), None)

    def test_read_as_data_url(self):
        blob = random.Random(7).randbytes(3 * PIECE + 5)
        # Large enough for the statement's memory to be made ready ahead.
        large = random.Random(8).randbytes(9 * PIECE + 1)
        cases = [
            ("abc", b"abc", "data:text/plain;base64,YWJj"),
            ("empty", b"", "data:text/plain;base64,"),
            ("zero bytes included", b"a\x00b", "data:text/plain;base64,YQBi"),
            ("several pieces", blob, "data:text/plain;base64," + base64.b64encode(blob).decode()),
            ("large", large, "data:text/plain;base64," + base64.b64encode(large).decode()),
        ]
        for what, content, expected in cases:
            with self.subTest(what):
                self.make("b.bin", content=content)
                self.assertEqual(quoted(self.ok("readAsDataURL", self.u("b.bin"))), expected)
        os.makedirs(self.p("dir"))
        self.fails(11, "readAsDataURL", self.u("dir"))
        self.fails(1, "readAsDataURL", self.u("missing"))

    def test_text_across_read_pieces(self):
        # Characters of every width straddle the piece boundaries.
        for width, char in ((2, "é"), (3, "語"), (4, "😀")):
            with self.subTest(width=width):
                for shift in range(width):
                    text = "x" * (PIECE - shift - 1) + char * 3 + "tail"
                    self.make("w.txt", content=text.encode("utf-8"))
                    self.assertEqual(quoted(self.ok("readAsText", self.u("w.txt"), "UTF-8")), text)

    def test_mixed_text_is_the_quoting_of_the_whole(self):
        # About 1 MB mixing plain runs with everything a literal escapes:
        # the answer is the whole text's quoting, byte for byte, wherever
        # the service's read pieces and its writing rounds end.
        rng = random.Random(20)
        pieces = ["'", "\"", "\\", "\n", "\r\n", "\r", "\t", "\x01", "\x1f", "\x7f", "\u00e9",
                  "\u65e5\u672c", "\U0001F600", "\u2028", "\u2029", "a"]
        parts, size = [], 0
        while size < 1 << 20:
            part = "plain" * rng.randrange(1, 9) if rng.random() < 0.3 else rng.choice(pieces)
            parts.append(part)
            size += len(part.encode("utf-8"))
        text = "".join(parts)
        self.make("mixed.txt", content=text.encode("utf-8"))
        cb, out = self.call("readAsText", self.u("mixed.txt"), "UTF-8")
        self.assertEqual(out["hr"], S_OK, out["hr"])
        self.assertEqual(len(out["statements"]), 1)
        got, want = out["statements"][0], success(cb, "'" + js_quote(text) + "'")
        if got != want:
            at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b),
                      min(len(got), len(want)))
            self.fail("lengths %d and %d, first difference at %d: %r instead of %r" % (
                len(got), len(want), at, got[at - 16:at + 24], want[at - 16:at + 24]))

    def test_large_file(self):
        unit = "line one\nzwei – drei 日本 😀 'q'\n"
        text = unit * (50 * 1024 * 1024 // len(unit.encode("utf-8")) + 1)
        data = text.encode("utf-8")
        self.assertGreaterEqual(len(data), 50 * 1024 * 1024)
        self.make("big.txt", content=data)
        self.assertEqual(quoted(self.ok("readAsText", self.u("big.txt"), "UTF-8")), text)
        self.assertEqual(self.ok("getFileMetadata", self.u("big.txt")).rsplit(",size:", 1)[1],
                         "%d}" % len(data))
        # And back: the same text written through the service.
        self.assertEqual(self.ok("write", self.u("copy.txt"), text, 0), str(len(data)))
        self.assertEqual(self.read("copy.txt"), data)

    def test_large_text_of_escapes(self):
        # Every character escaped: the statement outgrows the room made
        # ready for it, several times over.
        text = "'\n\t" * (3 * PIECE)
        self.make("escapes.txt", content=text.encode("utf-8"))
        self.assertEqual(quoted(self.ok("readAsText", self.u("escapes.txt"), "UTF-8")), text)


class WriteTest(FileCase):
    def test_write_at_positions(self):
        cases = [
            ("the start leaves the rest", "hello", 0, b"hello world", 5, b"hello world"),
            ("inside overwrites", "hi", 6, b"hello world", 2, b"hello hirld"),
            ("the end appends", "!", 11, b"hello world", 1, b"hello world!"),
            ("past the end extends", "x", 14, b"hello", 1, b"hello" + b"\x00" * 9 + b"x"),
            ("non-ASCII counts bytes", "é日😀", 0, b"", 9, "é日😀".encode("utf-8")),
            ("a new file", "new", 0, None, 3, b"new"),
            ("a large position", "z", 2 ** 32 + 1, None, 1, None),
        ]
        for what, data, position, before, written, after in cases:
            with self.subTest(what):
                path = self.p("w.txt")
                if os.path.exists(path):
                    os.remove(path)
                if before is not None:
                    self.make("w.txt", content=before)
                self.assertEqual(self.ok("write", self.u("w.txt"), data, position), str(written))
                if after is not None:
                    self.assertEqual(self.read("w.txt"), after)
                else:
                    self.assertEqual(os.path.getsize(path), position + 1)
                    with open(path, "rb") as f:
                        f.seek(position)
                        self.assertEqual(f.read(), b"z")
        os.remove(self.p("w.txt"))

    def test_write_failures(self):
        self.make("f.txt", content=b"keep")
        os.makedirs(self.p("dir"))
        self.fails(3, "write", self.u("f.txt"), "", 0)
        self.assertEqual(self.read("f.txt"), b"keep")
        # Empty data still leaves the new file behind, empty.
        self.fails(3, "write", self.u("made.txt"), "", 0)
        self.assertEqual(self.read("made.txt"), b"")
        self.fails(9, "write", self.u("f.txt"), "x", -1)
        self.assertEqual(self.read("f.txt"), b"keep")
        self.fails(9, "write", self.u("nowhere", "f.txt"), "x", 0)
        self.assertFalse(os.path.exists(self.p("nowhere")))
        self.fails(9, "write", self.u("dir"), "x", 0)
        self.fails(1, "write", self.u("..", "..", "escape.txt"), "x", 0)
        self.fails(5, "write", self.u("a\"b.txt"), "x", 0)
        for raw in ('["%s","x"]' % self.u("f.txt"), '["%s","x",1.5]' % self.u("f.txt"),
                    '["%s",5,0]' % self.u("f.txt")):
            with self.subTest(raw=raw):
                self.no_callback(E_FAIL, "write", raw=raw)

    def test_written_text_reads_back(self):
        text = "Zeile 1\nline 2 – 'quoted' \\ \"double\"\n日本語 😀\n"
        self.assertEqual(self.ok("write", self.u("r.txt"), text, 0), str(len(text.encode("utf-8"))))
        self.assertEqual(quoted(self.ok("readAsText", self.u("r.txt"), "UTF-8")), text)
        self.assertEqual(self.read("r.txt"), text.encode("utf-8"))


class TruncateTest(FileCase):
    def test_truncate(self):
        for size, expected in ((0, b""), (5, b"hello"), (11, b"hello world"),
                               (14, b"hello world\x00\x00\x00")):
            with self.subTest(size=size):
                self.make("t.txt", content=b"hello world")
                self.assertEqual(self.ok("truncate", self.u("t.txt"), size), str(size))
                self.assertEqual(self.read("t.txt"), expected)

    def test_truncate_failures(self):
        self.make("t.txt", content=b"hello")
        os.makedirs(self.p("dir"))
        self.fails(11, "truncate", self.u("dir"), 0)
        self.fails(1, "truncate", self.u("missing.txt"), 0)
        self.fails(9, "truncate", self.u("t.txt"), -1)
        self.assertEqual(self.read("t.txt"), b"hello")
        self.no_callback(E_FAIL, "truncate", self.u("t.txt"), "0")


if __name__ == "__main__":
    unittest.main()
