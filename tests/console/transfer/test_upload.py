"""FileTransfer "upload" against a local HTTP server that takes the
multipart body apart with the email package's parser."""
import base64
import os
import unittest

from tavexec import WINDOWS
from transfer_support import (BOUNDARY, E_FAIL, TestServer, TransferCase, expected_body,
                              free_port, parse_multipart)

CONTENT_TYPE = "multipart/form-data; boundary=" + BOUNDARY


class UploadTest(TransferCase):

    def setUp(self):
        super().setUp()
        self.make("hello.txt", b"hello")

    def only_post(self):
        posts = self.posts()
        self.assertEqual(len(posts), 1, [r.target for r in self.server.requests])
        return posts[0]

    def test_defaults_give_the_exact_body_of_205_bytes(self):
        response, sent = self.upload(*self.upload_args(self.u("hello.txt"),
                                                       self.server.url("/upload")))
        self.assertEqual((response, sent), ("ok", 5))
        req = self.only_post()
        self.assertEqual(req.target, "/upload")
        self.assertEqual(req.header("Content-Type"), CONTENT_TYPE)
        self.assertEqual(req.header("Content-Length"), "205")
        self.assertEqual(req.header("User-Agent"), "Tavrine")
        self.assertEqual(req.body, expected_body(b"hello"))
        self.assertEqual(len(req.body), 205)
        [part] = parse_multipart(req.header("Content-Type"), req.body)
        self.assertEqual(part.get_content_disposition(), "form-data")
        self.assertEqual(part.get_param("name", header="content-disposition"), "uploaded_name")
        self.assertEqual(part.get_filename(), "uploaded_file")
        self.assertEqual(part.get_content_type(), "application/octet-stream")
        self.assertEqual(part.get_payload(decode=True), b"hello")

    def test_key_name_and_media_type_are_sent_as_given(self):
        content = b"\xff\xd8 not really a jpeg \r\n--\r\n"
        self.make("pic.jpg", content)
        self.upload(*self.upload_args(self.u("pic.jpg"), self.server.url("/photos"),
                                      "photo", "holiday pic.jpg", "image/jpeg"))
        req = self.only_post()
        self.assertEqual(req.body, expected_body(content, "photo", "holiday pic.jpg",
                                                 "image/jpeg"))
        [part] = parse_multipart(req.header("Content-Type"), req.body)
        self.assertEqual(part.get_param("name", header="content-disposition"), "photo")
        self.assertEqual(part.get_filename(), "holiday pic.jpg")
        self.assertEqual(part.get_content_type(), "image/jpeg")
        self.assertEqual(part.get_payload(decode=True), content)

    def test_non_ascii_file_name_goes_out_in_utf8(self):
        self.upload(*self.upload_args(self.u("hello.txt"), self.server.url("/u"),
                                      "f\u00fcr", "\u00e9t\u00e9 \u6771.txt", None))
        req = self.only_post()
        self.assertEqual(req.body, expected_body(b"hello", "f\u00fcr", "\u00e9t\u00e9 \u6771.txt"))
        self.assertEqual(int(req.header("Content-Length")), len(req.body))

    def test_empty_file_sends_head_and_tail_only(self):
        self.make("empty", b"")
        self.assertEqual(self.upload(*self.upload_args(self.u("empty"), self.server.url("/e"))),
                         ("ok", 0))
        req = self.only_post()
        self.assertEqual(req.body, expected_body(b""))
        self.assertEqual(req.header("Content-Length"), str(159 + 41))
        [part] = parse_multipart(req.header("Content-Type"), req.body)
        self.assertEqual(part.get_payload(decode=True), b"")

    def test_large_file_is_streamed_whole(self):
        content = os.urandom(3 * 1048576 + 7)
        self.make("big.bin", content)
        response, sent = self.upload(*self.upload_args(self.u("big.bin"),
                                                       self.server.url("/big")))
        self.assertEqual(sent, len(content))
        req = self.only_post()
        self.assertEqual(req.header("Content-Length"), str(159 + len(content) + 41))
        self.assertTrue(req.body == expected_body(content), "body differs")

    def test_params_become_header_lines_before_content_length(self):
        params = {"a": "b", "n": 5, "z": None, "o": {"x": 1}, "l": [1, 2], "t": True,
                  "q": 'say "hi"'}
        self.upload(*self.upload_args(self.u("hello.txt"), self.server.url("/p"),
                                      params=params))
        req = self.only_post()
        names = [n.lower() for n, _ in req.headers]
        expected = [("a", '"b"'), ("n", '""'), ("z", '"null"'), ("o", '""'), ("l", '""'),
                    ("t", '""'), ("q", '"say "hi""')]
        for name, value in expected:
            with self.subTest(name=name):
                self.assertEqual(req.header(name), value)
        order = [names.index(n) for n in ["content-type"] + [n for n, _ in expected] +
                 ["content-length"]]
        self.assertEqual(order, sorted(order), req.headers)
        self.assertEqual(req.body, expected_body(b"hello"))

    def test_escapes_in_param_names_and_values_are_resolved(self):
        raw = ('["%s","%s",null,null,null,{"k\\u0065y":"v\\u00e4l","e":""},null,false]'
               % (self.u("hello.txt"), self.server.url("/p")))
        self.message(True, "upload", raw=raw)
        req = self.only_post()
        # libcurl sends the header's text in UTF-8; WinINet in the system's
        # 8-bit code page.
        encoding = "cp1252" if WINDOWS else "utf-8"
        self.assertEqual(req.header("key").encode("latin-1").decode(encoding), '"v\u00e4l"')
        self.assertEqual(req.header("e"), '""')

    def test_empty_params_add_no_header(self):
        self.upload(*self.upload_args(self.u("hello.txt"), self.server.url("/p"), params={}))
        req = self.only_post()
        ours = {"content-type", "content-length"}
        standard = {"host", "user-agent", "connection", "cache-control", "pragma",
                    "accept", "accept-encoding", "accept-language", "authorization", "cookie"}
        extra = [n for n, _ in req.headers if n.lower() not in ours | standard]
        self.assertEqual(extra, [])

    def test_explicit_port_and_object_name_with_query(self):
        other = TestServer()
        self.addCleanup(other.close)
        cases = {
            "http://127.0.0.1:%d/api/put?x=1&y=two" % other.port: "/api/put?x=1&y=two",
            "http://127.0.0.1:%d" % other.port: "/",
            "HTTP://127.0.0.1:%d/deep/er/" % other.port: "/deep/er/",
        }
        for url, target in cases.items():
            with self.subTest(url=url):
                self.upload(*self.upload_args(self.u("hello.txt"), url))
                self.assertEqual(other.requests[-1].target, target)
        self.assertEqual(self.server.requests, [])

    def test_refused_status_reports_code_3_with_it(self):
        source = self.u("hello.txt")
        for status in (500, 404, 201, 302):
            with self.subTest(status=status):
                self.server.post_answer = (status, b"no")
                server = self.server.url("/s")
                self.assertEqual(self.transfer_error("upload", *self.upload_args(source, server)),
                                 (3, self.as_reported(source), server, status))

    def test_answer_text_is_quoted_for_the_page(self):
        answer = "it's a \\ \"quote\"\nline two \u00fc\u6771 </script>"
        self.server.post_answer = (200, answer.encode("utf-8"))
        response, sent = self.upload(*self.upload_args(self.u("hello.txt"),
                                                       self.server.url("/a")))
        self.assertEqual((response, sent), (answer, 5))

    def test_answer_bytes_that_are_not_utf8_are_replaced(self):
        self.server.post_answer = (200, b"ok \xff\xfe end")
        response, _ = self.upload(*self.upload_args(self.u("hello.txt"), self.server.url("/a")))
        self.assertEqual(response, "ok \ufffd\ufffd end")

    def test_answer_is_kept_up_to_its_limit(self):
        self.server.post_answer = (200, b"a" * (1048575 - 3) + b"xyz" + b"b" * 5000)
        response, _ = self.upload(*self.upload_args(self.u("hello.txt"), self.server.url("/l")))
        self.assertEqual(len(response), 1048575)
        self.assertTrue(response.endswith("xyz"))

    def test_unusable_local_files_report_code_1(self):
        os.makedirs(self.p("folder"))
        outside = self.persistent.rsplit("/", 1)[0] + "/hello.txt"
        server = self.server.url("/x")
        for what, url in {"a folder": self.u("folder"), "missing": self.u("nope.txt"),
                          "outside": outside, "a root": self.persistent,
                          "climbing out": self.u("..", "..", "x"),
                          "too short": "file:/"}.items():
            with self.subTest(what):
                code, source, target, status = self.transfer_error(
                    "upload", *self.upload_args(url, server))
                self.assertEqual((code, target, status), (1, server, 0))
                self.assertEqual(source, self.as_reported(url))
        self.assertEqual(self.server.requests, [])

    def test_server_urls_that_cannot_be_addressed_report_code_2(self):
        port = self.server.port
        for url in ("127.0.0.1:%d/x" % port, "http:///x", "http://127.0.0.1:0/x",
                    "http://127.0.0.1:70000/x", "http://127.0.0.1:8o/x", "://127.0.0.1/",
                    "http://[::1/x", "http://127.0.0.1:%d/x\0y" % port,
                    "http://127.0.0.1:%d\0.example/x" % port):
            with self.subTest(url=url):
                code, _, target, status = self.transfer_error(
                    "upload", *self.upload_args(self.u("hello.txt"), url))
                self.assertEqual((code, target, status), (2, url, 0))
        self.assertEqual(self.server.requests, [])

    def test_unreachable_server_reports_code_3(self):
        url = "http://127.0.0.1:%d/x" % free_port()
        self.assertEqual(self.transfer_error("upload", *self.upload_args(self.u("hello.txt"), url)),
                         (3, self.as_reported(self.u("hello.txt")), url, 0))

    def test_line_breaks_and_quotes_that_would_inject_are_refused(self):
        url = self.server.url("/inject")
        cases = {
            "param value LF": {"params": {"a": "b\nX-Injected: 1"}},
            "param value CR LF": {"params": {"a": "b\r\nX-Injected: 1"}},
            "param value CR": {"params": {"a": "b\rX"}},
            "param name LF": {"params": {"X-Injected: 1\na": "b"}},
            "param name empty": {"params": {"": "b"}},
            "param value zero": {"params": {"a": "b\u0000c"}},
            "key quote": {"key": 'k"; filename="evil'},
            "key LF": {"key": "k\r\nContent-Type: text/html"},
            "name quote": {"name": 'a".txt'},
            "name CR": {"name": "a\r.txt"},
            "name LF": {"name": "a\n.txt"},
            "type LF": {"media": "text/plain\r\nX-Injected: 1"},
            "type quote": {"media": 'text/"plain'},
        }
        for what, kw in cases.items():
            with self.subTest(what):
                code, _, _, status = self.transfer_error(
                    "upload", *self.upload_args(self.u("hello.txt"), url, **kw))
                self.assertEqual((code, status), (3, 0))
        self.assertEqual(self.server.requests, [])

    def test_arguments_of_the_wrong_types_give_e_fail_and_no_callback(self):
        f, s = self.u("hello.txt"), self.server.url("/x")
        good = [f, s, None, None, None, None, None, None]
        cases = {
            "seven elements": good[:7],
            "file key a number": [f, s, 1, None, None, None, None, None],
            "file name a boolean": [f, s, None, True, None, None, None, None],
            "media type an object": [f, s, None, None, {}, None, None, None],
            "params an array": [f, s, None, None, None, [], None, None],
            "params a string": [f, s, None, None, None, "a", None, None],
            "seventh a string": [f, s, None, None, None, None, "true", None],
            "eighth a number": [f, s, None, None, None, None, None, 0],
            "server null": [f, None, None, None, None, None, None, None],
        }
        for what, args in cases.items():
            with self.subTest(what):
                cb, out = self.call("FileTransfer", "upload", args)
                self.assertEqual((out["hr"], out["statements"]), (E_FAIL, []))
        self.assertEqual(self.server.requests, [])
        # Booleans in the last two places are accepted and change nothing.
        self.upload(f, s, None, None, None, None, True, False)
        self.assertEqual(self.only_post().body, expected_body(b"hello"))

    def test_user_and_password_of_the_url_are_sent(self):
        if WINDOWS:
            self.skipTest("WinINet sends credentials only after the server asks for them")
        url = "http://ann:s3cret@127.0.0.1:%d/auth" % self.server.port
        self.upload(*self.upload_args(self.u("hello.txt"), url))
        req = self.only_post()
        self.assertEqual(req.header("Authorization"),
                         "Basic " + base64.b64encode(b"ann:s3cret").decode())
        self.assertEqual(req.target, "/auth")

    def test_scheme_without_port_uses_port_80(self):
        try:
            server = TestServer(port=80)
        except OSError as e:
            self.skipTest("port 80 is not available here: %s" % e)
        self.addCleanup(server.close)
        self.upload(*self.upload_args(self.u("hello.txt"), "http://127.0.0.1/eighty"))
        self.assertEqual(server.requests[-1].target, "/eighty")


if __name__ == "__main__":
    unittest.main()
