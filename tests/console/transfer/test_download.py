"""FileTransfer "download" against a local HTTP server."""
import hashlib
import os
import unittest

from tavexec import WINDOWS
from transfer_support import (DISP_E_MEMBERNOTFOUND, E_FAIL, TestServer, TransferCase,
                              free_port)


class DownloadTest(TransferCase):

    def test_fetches_bytes_into_the_target_and_answers_its_entry(self):
        content = bytes(range(256)) * 3 + b"\r\n\x00end"
        self.server.files["data.bin"] = content
        entry = self.download(self.server.url("/files/data.bin"), self.u("data.bin"))
        self.assertEqual(entry, {"isFile": True, "name": "data.bin",
                                 "fullPath": self.u("data.bin")})
        self.assertEqual(self.read("data.bin"), content)
        [req] = self.server.requests
        self.assertEqual((req.method, req.target), ("GET", "/files/data.bin"))
        self.assertEqual(req.header("User-Agent"), "Tavrine")

    def test_large_file_arrives_whole_across_many_buffers(self):
        # Several times the 1 MiB transfer buffer, not a multiple of it.
        content = os.urandom(3 * 1048576 + 12345)
        self.server.files["big"] = content
        self.download(self.server.url("/files/big"), self.u("big"))
        self.assertEqual(hashlib.sha256(self.read("big")).hexdigest(),
                         hashlib.sha256(content).hexdigest())

    def test_into_the_temporary_root_and_a_subfolder(self):
        self.server.files["t"] = b"temp"
        temporary = self.root_url(0)
        self.download(self.server.url("/files/t"), temporary + "/t.txt")
        with open(self.local(temporary + "/t.txt"), "rb") as f:
            self.assertEqual(f.read(), b"temp")
        os.makedirs(self.p("sub"))
        self.download(self.server.url("/files/t"), self.u("sub", "t.txt"))
        self.assertEqual(self.read("sub/t.txt"), b"temp")

    def test_empty_answer_makes_an_empty_file(self):
        self.server.files["empty"] = b""
        self.download(self.server.url("/files/empty"), self.u("empty.txt"))
        self.assertEqual(self.read("empty.txt"), b"")

    def test_replaces_a_longer_existing_file_entirely(self):
        self.make("old.txt", b"a much longer text that was here before")
        self.server.files["short"] = b"short"
        self.download(self.server.url("/files/short"), self.u("old.txt"))
        self.assertEqual(self.read("old.txt"), b"short")

    def test_refused_status_reports_code_3_with_it_and_creates_no_file(self):
        for status in (404, 500, 403, 204):
            with self.subTest(status=status):
                source = self.server.url("/status/%d" % status)
                target = self.u("s%d.txt" % status)
                self.assertEqual(self.transfer_error("download", source, target),
                                 (3, source, self.as_reported(target), status))
                self.assertFalse(os.path.exists(self.p("s%d.txt" % status)))

    def test_refused_status_leaves_an_existing_file_alone(self):
        self.make("keep.txt", b"kept")
        source = self.server.url("/files/missing")
        self.assertEqual(self.transfer_error("download", source, self.u("keep.txt"))[3], 404)
        self.assertEqual(self.read("keep.txt"), b"kept")

    def test_redirects_are_followed(self):
        self.server.files["final"] = b"arrived"
        # Wine's WinINet does not know 308.
        for code in (301, 302, 303, 307) + (() if WINDOWS else (308,)):
            with self.subTest(code=code):
                source = self.server.url("/redirect/%d/files/final" % code)
                self.download(source, self.u("r%d" % code))
                self.assertEqual(self.read("r%d" % code), b"arrived")
        # Two hops, ending at a refusal: the final status is the one reported.
        source = self.server.url("/redirect/302/redirect/301/status/404")
        self.assertEqual(self.transfer_error("download", source, self.u("chain"))[::3],
                         (3, 404))
        self.assertFalse(os.path.exists(self.p("chain")))

    def test_a_target_past_the_longest_path_is_refused_before_anything_is_fetched(self):
        self.server.files["t"] = b"t"
        prefix = "file:///" if WINDOWS else "file://"
        cap = 259 if WINDOWS else 2083 - len(prefix)
        # Folders of 100-character names until the last name needs at most 200.
        folder = self.u("deep")
        while cap - (len(folder) - len(prefix)) - 1 > 200:
            folder += "/" + "n" * 100
        os.makedirs(self.local(folder))
        for length in (cap, cap + 1):
            with self.subTest(length=length):
                # The last name fills the path up to the length.
                name = "f" * (length - (len(folder) - len(prefix)) - 1)
                target = folder + "/" + name
                requests = len(self.server.requests)
                if length <= cap:
                    self.assertEqual(self.download(self.server.url("/files/t"), target)["fullPath"],
                                     target)
                else:
                    self.assertEqual(self.transfer_error("download", self.server.url("/files/t"),
                                                         target)[0], 1)
                    self.assertEqual(len(self.server.requests), requests)
                    self.assertFalse(os.path.exists(self.local(target)))

    def test_unreachable_host_reports_code_2_and_creates_no_file(self):
        source = "http://127.0.0.1:%d/files/x" % free_port()
        self.assertEqual(self.transfer_error("download", source, self.u("x")),
                         (2, source, self.as_reported(self.u("x")), 0))
        self.assertFalse(os.path.exists(self.p("x")))

    def test_urls_that_cannot_be_opened(self):
        # Neither is a URL the HTTP client can open.
        for source in ("not a url", "http://"):
            with self.subTest(source=source):
                self.assertEqual(self.transfer_error("download", source, self.u("y"))[0], 2)
        self.assertFalse(os.path.exists(self.p("y")))

    def test_a_nul_in_the_url_is_refused_before_anything_is_fetched(self):
        # Cut at the NUL, each would fetch a file the server has.
        self.server.files["a"] = b"the file before the NUL"
        for source in (self.server.url("/files/a\0b"), self.server.url("/files/a\0"),
                       "http://127.0.0.1:%d\0.example/files/a" % self.server.port):
            with self.subTest(source=source):
                code, _, _, status = self.transfer_error("download", source, self.u("cut.bin"))
                self.assertEqual((code, status), (2, 0))
        self.assertEqual(self.server.requests, [])
        self.assertFalse(os.path.exists(self.p("cut.bin")))

    def test_broken_transfer_reports_code_3_and_leaves_the_target_as_it_was(self):
        self.make("kept.txt", b"kept")
        for name, before in (("cut", None), ("kept.txt", b"kept")):
            with self.subTest(name=name):
                source = self.server.url("/cut/1000")
                self.assertEqual(self.transfer_error("download", source, self.u(name)),
                                 (3, source, self.as_reported(self.u(name)), 0))
                if before is None:
                    self.assertFalse(os.path.exists(self.p(name)))
                else:
                    self.assertEqual(self.read(name), before)
        # Nothing of the cut-off answer is left beside the target either.
        self.assertEqual(os.listdir(self.p("")), ["kept.txt"])

    def test_bad_targets_report_code_1(self):
        self.server.files["f"] = b"f"
        source = self.server.url("/files/f")
        os.makedirs(self.p("folder"))
        outside = self.persistent.rsplit("/", 1)[0] + "/elsewhere.txt"
        cases = {
            "outside the roots": outside,
            "climbing out": self.u("..", "..", "up.txt"),
            "missing folder": self.u("no", "such", "f.txt"),
            "a folder": self.u("folder"),
            "a root": self.persistent,
            "too short": "file://",
        }
        for what, target in cases.items():
            with self.subTest(what):
                code, src, tgt, status = self.transfer_error("download", source, target)
                self.assertEqual((code, src, status), (1, source, 0))
                self.assertEqual(tgt, self.as_reported(target))
        self.assertFalse(os.path.exists(self.p("no")))

    def test_outside_target_is_refused_before_anything_is_fetched(self):
        self.transfer_error("download", self.server.url("/files/f"), "file:///etc/x.txt")
        self.assertEqual(self.server.requests, [])

    def test_only_http_is_spoken(self):
        # A local file is never read through a download.
        for source in ("file:///etc/hostname", "ftp://127.0.0.1:%d/x" % free_port()):
            with self.subTest(source=source):
                code = self.transfer_error("download", source, self.u("z"))[0]
                self.assertIn(code, (2, 3))
                self.assertFalse(os.path.exists(self.p("z")))

    def test_redirect_to_a_local_file_is_not_followed(self):
        source = self.server.url("/goto/302?file:///etc/hostname")
        self.assertIn(self.transfer_error("download", source, self.u("z"))[0], (2, 3))
        self.assertFalse(os.path.exists(self.p("z")))

    def test_escaped_arguments_are_resolved(self):
        self.server.files["a b.txt"] = b"spaced"
        raw = '["%s","%s"]' % (self.server.url("/files/a\\u0020b.txt"),
                               self.u("a\\u0020b.txt"))
        msg = self.message(True, "download", raw=raw)
        self.assertIn("name:'a b.txt'", msg)
        self.assertEqual(self.read("a b.txt"), b"spaced")

    def test_arguments_of_the_wrong_types_give_e_fail_and_no_callback(self):
        for raw in ('["http://x/"]', '["http://x/",5]', '[null,"file:///x/y"]',
                    '["http://x/",["%s"]]' % self.u("q"), "not json"):
            with self.subTest(raw=raw):
                cb, out = self.call("FileTransfer", "download", None, raw=raw)
                self.assertEqual((out["hr"], out["statements"]), (E_FAIL, []))
        self.assertEqual(self.server.requests, [])

    def test_unknown_action_is_not_a_member(self):
        for action in ("Download", "abort", ""):
            with self.subTest(action=action):
                cb, out = self.call("FileTransfer", action, [])
                self.assertEqual((out["hr"], out["statements"]), (DISP_E_MEMBERNOTFOUND, []))

    def test_proxy_from_the_environment(self):
        if WINDOWS:
            self.skipTest("WinINet takes its proxy from the registry, not the environment")
        proxy = TestServer()
        self.addCleanup(proxy.close)
        self.start_console({"http_proxy": "http://127.0.0.1:%d" % proxy.port})
        # The name need not resolve: the proxy fetches it.
        self.download("http://tavrine-test.invalid/p.txt", self.u("p.txt"))
        self.assertEqual(self.read("p.txt"), b"via proxy")
        [req] = proxy.requests
        self.assertEqual(req.target, "http://tavrine-test.invalid/p.txt")


if __name__ == "__main__":
    unittest.main()
