"""Ports on 127.0.0.1."""
import socket


def free_port():
    """A port on 127.0.0.1 that nothing listens on (when asked)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]
