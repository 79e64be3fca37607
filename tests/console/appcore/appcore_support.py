"""Helpers for the application core console tests: an application folder
in a private home, the scrambling tool, and the scrambling format rebuilt
on the Python side from what the build's tools produce (the key itself is
a build setting the tests never see)."""
import base64
import os
import shutil
import subprocess

from tavexec import Console, EMULATOR, WINDOWS, success

S_OK = "0x00000000"
E_FAIL = "0x80004005"
MINUS_ONE = "0xFFFFFFFF"

APP_JS = "www/js/app.js"
ENCODED = "www/js/native-app.js.encoded"
SHIPPED = "www/jadro/js/native-app.js.encoded"
KEY_ALPHABET = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")


class App:
    """An application folder (the console's current folder) in a home."""

    def __init__(self, home):
        self.root = os.path.join(home.root, "app")
        os.makedirs(self.root)

    def path(self, rel):
        return os.path.join(self.root, *rel.split("/"))

    def write(self, rel, data):
        path = self.path(rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def read(self, rel):
        with open(self.path(rel), "rb") as f:
            return f.read()

    def exists(self, rel):
        return os.path.exists(self.path(rel))

    def remove(self, rel):
        path = self.path(rel)
        if os.path.isdir(path):
            shutil.rmtree(path)
        elif os.path.exists(path):
            os.remove(path)


def scramble_tool(command, source, target, cwd):
    """Runs tavrine-scramble with paths relative to cwd; gives its exit code."""
    tool = os.environ["TAVRINE_SCRAMBLE"]
    cmd = ([EMULATOR] if EMULATOR else []) + [tool, command, source, target]
    return subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode


def recover_stream(plain, scrambled):
    """The bytes the inner Base64 text was mixed with."""
    inner = base64.b64encode(plain)
    mixed = base64.b64decode(scrambled, validate=True)
    assert len(mixed) == len(inner), (len(mixed), len(inner))
    return bytes(a ^ b for a, b in zip(inner, mixed))


def key_stream_of(plain, scrambled):
    """Checks the mixing stream's shape and gives its 88 bytes: the Base64
    text of 64 key letters and digits, repeating every 88 bytes."""
    stream = recover_stream(plain, scrambled)
    assert len(stream) >= 88, len(stream)
    for i in range(88, len(stream)):
        assert stream[i] == stream[i - 88], i
    head = stream[:88]
    assert head.endswith(b"=="), head
    key = base64.b64decode(head, validate=True)
    assert len(key) == 64 and set(key) <= KEY_ALPHABET
    return head


def scramble_with(stream, plain):
    inner = base64.b64encode(plain)
    return base64.b64encode(bytes(b ^ stream[i % 88] for i, b in enumerate(inner)))


def b64(data):
    return base64.b64encode(data).decode("ascii")


def single(out, statement):
    assert out == {"hr": S_OK, "result": None, "statements": [statement]}, out


def answer_message(out, cb):
    """The message expression of a one-statement success answer."""
    assert out["hr"] == S_OK and len(out["statements"]) == 1, out
    prefix = success(cb, "")[:-3]
    stmt = out["statements"][0]
    assert stmt.startswith(prefix) and stmt.endswith("});"), stmt
    return stmt[len(prefix):-3]
