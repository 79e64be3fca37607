"""Servers on 127.0.0.1 that stop answering: one that accepts and never
reads nor answers, and one whose queue of connections is full so that a
connection is never made. With the bounds shortened for the test
(TAVRINE_TEST_HTTP_TIMEOUTS), every transfer ends with the connection
error and leaves no file; without a bound it would wait for ever, so each
call is given a generous deadline to answer within."""
import json
import os
import select
import socket
import unittest

from tavexec import WINDOWS, error
from support.raw_server import SilentServer
from transfer_support import TRANSFER_ERROR, TransferCase

CONNECTION_ERR = 3
# Bounds of a fifth of a second for connecting, sending and receiving.
BOUNDS = "200,200,200"
# Far longer than any bound above: a call not answered by then never is.
DEADLINE_S = 60


class FullQueue:
    """A listening socket that never accepts, its queue filled by
    connections of its own: the next connection is never made."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(0)
        self.port = self.sock.getsockname()[1]
        self.fillers = []
        for _ in range(4):
            s = socket.socket()
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", self.port))
            self.fillers.append(s)

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def close(self):
        for s in self.fillers:
            s.close()
        self.sock.close()


class StallTest(TransferCase):

    def setUp(self):
        super().setUp()
        self.start_console(extra_env={"TAVRINE_TEST_HTTP_TIMEOUTS": BOUNDS})
        self.silent = SilentServer()
        self.addCleanup(self.silent.close)

    def answer_within_deadline(self, action, *args):
        """(code, http_status) of a transfer that must fail; fails the test
        when no answer comes before the deadline."""
        self.counter += 1
        cb = "FileTransfer%d" % self.counter
        line = json.dumps([cb, "FileTransfer", action, json.dumps(list(args), separators=(",", ":"))])
        proc = self.console.proc
        proc.stdin.write(line.encode("utf-8") + b"\n")
        proc.stdin.flush()
        ready, _, _ = select.select([proc.stdout], [], [], DEADLINE_S)
        if not ready:
            proc.kill()
            self.fail("%s got no answer within %d s" % (action, DEADLINE_S))
        out = json.loads(proc.stdout.readline().decode("utf-8"))
        self.assertEqual(len(out["statements"]), 1, out)
        statement = out["statements"][0]
        prefix = error(cb, "")[:-3]
        self.assertTrue(statement.startswith(prefix), statement)
        m = TRANSFER_ERROR.match(statement[len(prefix):-3])
        self.assertTrue(m, statement)
        return int(m.group(1)), int(m.group(4))

    def test_a_download_from_a_server_that_never_answers(self):
        self.assertEqual(self.answer_within_deadline(
            "download", self.silent.url("/files/a"), self.u("a.bin")), (CONNECTION_ERR, 0))
        self.assertTrue(self.silent.accepted.is_set())
        self.assertFalse(os.path.exists(self.p("a.bin")))

    def test_uploads_to_a_server_that_never_answers(self):
        # A small body goes out whole and no answer comes; a large one
        # stops going out once the server's buffers are full.
        for name, size in (("small.bin", 5), ("large.bin", 8 * 1048576)):
            with self.subTest(size=size):
                self.make(name, os.urandom(size))
                self.assertEqual(self.answer_within_deadline(
                    "upload", *self.upload_args(self.u(name), self.silent.url("/up"))),
                    (CONNECTION_ERR, 0))
        self.assertTrue(self.silent.accepted.is_set())

    # Wine's WinINet connects with a blocking call that takes no bound;
    # Windows applies INTERNET_OPTION_CONNECT_TIMEOUT.
    @unittest.skipIf(WINDOWS, "Wine's WinINet connects without a bound")
    def test_a_connection_that_is_never_made(self):
        queue = FullQueue()
        self.addCleanup(queue.close)
        self.make("up.bin", b"hello")
        cases = [("download", (queue.url("/files/a"), self.u("never.bin"))),
                 ("upload", self.upload_args(self.u("up.bin"), queue.url("/up")))]
        for action, args in cases:
            with self.subTest(action=action):
                self.assertEqual(self.answer_within_deadline(action, *args), (CONNECTION_ERR, 0))
        self.assertFalse(os.path.exists(self.p("never.bin")))

    def test_the_console_goes_on_after_a_stall(self):
        self.answer_within_deadline("download", self.silent.url("/files/a"), self.u("a.bin"))
        self.server.files["b"] = b"after the stall"
        self.download(self.server.url("/files/b"), self.u("b.bin"))
        self.assertEqual(self.read("b.bin"), b"after the stall")


if __name__ == "__main__":
    unittest.main()
