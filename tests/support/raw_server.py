"""Raw TCP servers on 127.0.0.1 for tests that need the exact bytes on the
wire or a peer that misbehaves: one thread accepts, and each connection
goes to `handle`."""
import socket
import threading


class RawServer:
    """Subclasses set their own state before calling this constructor (the
    accepting thread starts in it) and give `handle(conn)`."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.port = self.sock.getsockname()[1]
        threading.Thread(target=self.serve, daemon=True).start()

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.handle(conn)

    def handle(self, conn):
        raise NotImplementedError

    def close(self):
        self.sock.close()


class SilentServer(RawServer):
    """Accepts every connection and holds it open, reading and answering
    nothing, until closed. Its small receive buffer makes an upload stall
    soon."""

    def __init__(self):
        self.held = []
        self.accepted = threading.Event()
        super().__init__()

    def handle(self, conn):
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.held.append(conn)
        self.accepted.set()

    def waiting(self):
        """Whether the transfer still holds its connection open."""
        conn = self.held[0]
        conn.setblocking(False)
        try:
            return conn.recv(1, socket.MSG_PEEK) != b""
        except BlockingIOError:
            return True
        finally:
            conn.setblocking(True)

    def close(self):
        super().close()
        for conn in self.held:
            conn.close()
