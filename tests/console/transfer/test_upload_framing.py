"""Upload params add header lines but cannot change how the request is
framed or where it goes. A raw server on 127.0.0.1 keeps the exact bytes
of every request, so a second length, a chunked body or another Host would
show even where a parsing server would smooth it over."""
import threading
import unittest

from support.raw_server import RawServer
from transfer_support import TransferCase, expected_body


class CaptureServer(RawServer):
    """Accepts connections and keeps the bytes of each request: the head
    and as many body bytes as its first numeric Content-Length gives (up
    to the chunked terminator when there is none). Answers 200 "ok" and closes."""

    def __init__(self):
        self.captured = []
        self.lock = threading.Lock()
        super().__init__()

    def handle(self, conn):
        with conn:
            conn.settimeout(10)
            data = self.read_request(conn)
            with self.lock:
                self.captured.append(data)
            try:
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n"
                             b"Connection: close\r\n\r\nok")
            except OSError:
                pass

    @staticmethod
    def read_request(conn):
        data = b""
        try:
            while b"\r\n\r\n" not in data:
                chunk = conn.recv(65536)
                if not chunk:
                    return data
                data += chunk
            head = data.split(b"\r\n\r\n", 1)[0]
            lengths = [int(value) for name, _, value in
                       (line.partition(b":") for line in head.split(b"\r\n")[1:])
                       if name.lower() == b"content-length" and value.strip().isdigit()]
            def done():
                if lengths:
                    return len(data) >= len(head) + 4 + lengths[0]
                return data.endswith(b"0\r\n\r\n")
            while not done():
                chunk = conn.recv(65536)
                if not chunk:
                    break
                data += chunk
        except OSError:
            pass
        return data


def header_lines(data):
    head = data.split(b"\r\n\r\n", 1)[0].decode("latin-1")
    return head.split("\r\n")[1:]


class UploadFramingTest(TransferCase):

    def setUp(self):
        super().setUp()
        self.make("hello.txt", b"hello")
        self.capture = CaptureServer()
        self.addCleanup(self.capture.close)

    def test_params_that_frame_or_route_the_request_are_refused_unsent(self):
        url = self.capture.url("/up")
        names = ["Content-Length", "transfer-encoding", "HOST", "Connection", "eXpect",
                 "Content-Type", "Host ", "Transfer-Encoding\t", "Host: evil.example\tX",
                 "content-length:", " X-Folded", "\tX-Folded"]
        for name in names:
            with self.subTest(name=name):
                code, _, _, status = self.transfer_error(
                    "upload", *self.upload_args(self.u("hello.txt"), url,
                                                params={"X-Fine": "1", name: "chunked"}))
                self.assertEqual((code, status), (3, 0))
        self.assertEqual(self.capture.captured, [])

    def test_other_headers_go_out_on_a_request_framed_as_before(self):
        url = self.capture.url("/up")
        params = {"X-Custom": "v", "Content-Language": "en", "X-Host": "h",
                  "Transfer-Encodings": "x"}
        response, sent = self.upload(*self.upload_args(self.u("hello.txt"), url, params=params))
        self.assertEqual((response, sent), ("ok", 5))
        self.assertEqual(len(self.capture.captured), 1)
        data = self.capture.captured[0]
        self.assertTrue(data.startswith(b"POST /up HTTP/1.1\r\n"), data[:100])
        lines = header_lines(data)
        # WinINet puts a blank after the colon; libcurl sends the line as is.
        fields = [(n, v.strip()) for n, _, v in (line.partition(":") for line in lines)]
        for name, value in params.items():
            self.assertIn((name, '"%s"' % value), fields)
        names = [n.lower() for n, _ in fields]
        body = expected_body(b"hello")
        self.assertEqual(names.count("content-length"), 1, lines)
        self.assertIn("Content-Length: %d" % len(body), lines)
        self.assertEqual(names.count("host"), 1, lines)
        self.assertIn("Host: 127.0.0.1:%d" % self.capture.port, lines)
        self.assertNotIn("transfer-encoding", names)
        self.assertEqual(names.count("content-type"), 1, lines)
        self.assertEqual(data.split(b"\r\n\r\n", 1)[1], body)


if __name__ == "__main__":
    unittest.main()
