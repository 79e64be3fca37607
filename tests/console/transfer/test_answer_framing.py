"""Answers whose body length cannot be trusted: Content-Length fields that
disagree are refused (RFC 9112 §6.3) rather than read to whichever length
the HTTP library keeps, for downloads and for an upload's answer alike. A
raw server on 127.0.0.1 sends each head exactly as written."""
import os
import unittest

from support.raw_server import RawServer
from transfer_support import TransferCase

CONNECTION_ERR = 3


class ScriptedServer(RawServer):
    """Answers every request with `self.answer`, bytes as they are, after
    reading the request's head and the body its Content-Length gives;
    then closes the connection."""

    def __init__(self):
        self.answer = b""
        self.requests = 0
        super().__init__()

    def handle(self, conn):
        with conn:
            conn.settimeout(10)
            try:
                self.read_request(conn)
                self.requests += 1
                conn.sendall(self.answer)
            except OSError:
                pass

    @staticmethod
    def read_request(conn):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(65536)
            if not chunk:
                return
            data += chunk
        head, body = data.split(b"\r\n\r\n", 1)
        length = 0
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value)
        while len(body) < length:
            chunk = conn.recv(65536)
            if not chunk:
                return
            body += chunk


def answer(*length_fields, body=b"hello"):
    head = b"HTTP/1.1 200 OK\r\n" + b"".join(b"Content-Length: %s\r\n" % f for f in length_fields)
    return head + b"Connection: close\r\n\r\n" + body


# (what the answer's Content-Length fields are, the answer) -> accepted?
CASES = [
    ("one length", answer(b"5"), True),
    ("the same length twice", answer(b"5", b"5"), True),
    ("a list of one length", answer(b"5, 5"), True),
    ("a longer second length", answer(b"5", b"7", body=b"hello!!"), False),
    ("a shorter second length", answer(b"7", b"5", body=b"hello!!"), False),
    ("a list that disagrees", answer(b"5, 7", body=b"hello!!"), False),
    ("a length that is no number", answer(b"5", b"five"), False),
]


class AnswerFramingTest(TransferCase):

    def setUp(self):
        super().setUp()
        self.scripted = ScriptedServer()
        self.addCleanup(self.scripted.close)
        self.make("up.txt", b"up")

    def test_downloads(self):
        for what, raw, accepted in CASES:
            with self.subTest(what):
                self.scripted.answer = raw
                source, target = self.scripted.url("/d"), self.u("d.bin")
                if accepted:
                    self.download(source, target)
                    self.assertEqual(self.read("d.bin"), b"hello")
                    os.remove(self.p("d.bin"))
                else:
                    self.assertEqual(self.transfer_error("download", source, target),
                                     (CONNECTION_ERR, source, self.as_reported(target), 0))
                    self.assertFalse(os.path.exists(self.p("d.bin")))

    def test_upload_answers(self):
        for what, raw, accepted in CASES:
            with self.subTest(what):
                self.scripted.answer = raw
                args = self.upload_args(self.u("up.txt"), self.scripted.url("/u"))
                if accepted:
                    self.assertEqual(self.upload(*args), ("hello", 2))
                else:
                    self.assertEqual(self.transfer_error("upload", *args),
                                     (CONNECTION_ERR, self.as_reported(self.u("up.txt")),
                                      args[1], 0))
        self.assertEqual(self.scripted.requests, len(CASES))


if __name__ == "__main__":
    unittest.main()
