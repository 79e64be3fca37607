"""A local HTTP(S) server and a console fixture for the FileTransfer tests.

The server runs in threads of the test process on 127.0.0.1 and records
every request it receives (method, target, header lines in order, body
bytes). Routes:

  GET  /files/<name>              the bytes registered in server.files
  GET  /status/<code>             that status with a short body
  GET  /redirect/<code>/<rest>    that status with Location: /<rest>
  GET  /goto/<code>?<url>         that status with Location: <url>
  GET  /cut/<n>                   200 announcing 2n bytes, n sent, then closed
  GET  http://...                 (as a proxy) 200 with the body "via proxy"
  POST anything                   server.post_answer (status, body)
"""
import email.parser
import email.policy
import http.server
import json
import os
import re
import shutil
import socket
import ssl
import subprocess
import tempfile
import threading
import urllib.parse
import unittest

from tavexec import Console, Home, WINDOWS, error, success
from support.ports import free_port  # noqa: F401  (used by the tests through here)
from support.unquote import ENTRY, LITERAL, js_unquote

S_OK = "0x00000000"
E_FAIL = "0x80004005"
DISP_E_MEMBERNOTFOUND = "0x80020003"
BOUNDARY = "-" * 26 + "tavrine"

# The transfers must reach the test's own servers, never a proxy of the
# machine the tests run on (the proxy test sets its own).
for _name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
              "ALL_PROXY", "no_proxy", "NO_PROXY", "SSL_CERT_FILE", "SSL_CERT_DIR"):
    os.environ.pop(_name, None)


class Request:
    def __init__(self, method, target, headers, body):
        self.method = method
        self.target = target
        self.headers = headers  # [(name, value)] in the order received
        self.body = body

    def header(self, name):
        values = [v for n, v in self.headers if n.lower() == name.lower()]
        return values[0] if len(values) == 1 else values or None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def record(self, body=b""):
        req = Request(self.command, self.path, list(self.headers.items()), body)
        with self.server.app.lock:
            self.server.app.requests.append(req)
        return req

    def do_GET(self):
        self.record()
        app = self.server.app
        path = urllib.parse.unquote(self.path)
        if path.startswith("http://"):
            self.answer(200, b"via proxy")
        elif path.startswith("/files/"):
            name = path[len("/files/"):]
            if name in app.files:
                self.answer(200, app.files[name])
            else:
                self.answer(404, b"no such file")
        elif path.startswith("/status/"):
            code = int(path.split("/")[2])
            self.answer(code, b"status %d" % code)
        elif path.startswith("/redirect/"):
            _, _, code, rest = path.split("/", 3)
            self.answer(int(code), b"moved", [("Location", "/" + rest)])
        elif path.startswith("/goto/"):
            code, location = path[len("/goto/"):].split("?", 1)
            self.answer(int(code), b"moved", [("Location", location)])
        elif path.startswith("/cut/"):
            n = int(path.split("/")[2])
            self.send_response(200)
            self.send_header("Content-Length", str(2 * n))
            self.end_headers()
            self.wfile.write(b"x" * n)
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        else:
            self.answer(404, b"unknown route")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = b""
        while len(body) < length:
            chunk = self.rfile.read(min(length - len(body), 1 << 20))
            if not chunk:
                break
            body += chunk
        self.record(body)
        status, answer = self.server.app.post_answer
        self.answer(status, answer)


class QuietServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that give up mid-request are part of the tests


class TestServer:
    """A threaded HTTP server on 127.0.0.1; HTTPS when given a TLS context."""

    def __init__(self, tls=None, port=0):
        self.files = {}
        self.requests = []
        self.post_answer = (200, b"ok")
        self.lock = threading.Lock()
        self.httpd = QuietServer(("127.0.0.1", port), Handler)
        self.httpd.app = self
        self.scheme = "https" if tls else "http"
        if tls:
            self.httpd.socket = tls.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return "%s://127.0.0.1:%d%s" % (self.scheme, self.port, path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def parse_multipart(content_type, body):
    """The parts of a multipart/form-data body, through the email parser."""
    raw = b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body
    msg = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(raw)
    assert msg.is_multipart(), content_type
    return list(msg.iter_parts())


def expected_body(content, key="uploaded_name", name="uploaded_file",
                  media="application/octet-stream"):
    head = ("--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\n"
            "Content-Type: %s\r\n\r\n" % (BOUNDARY, key, name, media)).encode("utf-8")
    return head + content + ("\r\n--%s--\r\n" % BOUNDARY).encode()


class Certificates:
    """A private CA and a server certificate for 127.0.0.1 it signed, made
    with the openssl command; one it signed for another name; and a
    self-signed one nobody trusts."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="tavrine-tls-")
        self.ca = self._path("ca.pem")
        self.server_cert = self._path("server.pem")
        self.server_key = self._path("server.key")
        self.rogue_cert = self._path("rogue.pem")
        self.rogue_key = self._path("rogue.key")
        self.misnamed_cert = self._path("misnamed.pem")
        self.misnamed_key = self._path("misnamed.key")
        ext = self._path("ext.cnf")
        with open(ext, "w") as f:
            f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                    "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                    "extendedKeyUsage=serverAuth\n")
        self._run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                  "-keyout", self._path("ca.key"), "-out", self.ca,
                  "-subj", "/CN=Tavrine Test CA",
                  "-addext", "basicConstraints=critical,CA:TRUE",
                  "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        self._run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", self.server_key,
                  "-out", self._path("server.csr"), "-subj", "/CN=127.0.0.1")
        self._run("x509", "-req", "-in", self._path("server.csr"), "-CA", self.ca,
                  "-CAkey", self._path("ca.key"), "-CAcreateserial", "-days", "2",
                  "-extfile", ext, "-out", self.server_cert)
        misnamed_ext = self._path("misnamed.cnf")
        with open(misnamed_ext, "w") as f:
            f.write("subjectAltName=DNS:other.invalid\nextendedKeyUsage=serverAuth\n")
        self._run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", self.misnamed_key,
                  "-out", self._path("misnamed.csr"), "-subj", "/CN=other.invalid")
        self._run("x509", "-req", "-in", self._path("misnamed.csr"), "-CA", self.ca,
                  "-CAkey", self._path("ca.key"), "-CAcreateserial", "-days", "2",
                  "-extfile", misnamed_ext, "-out", self.misnamed_cert)
        self._run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                  "-keyout", self.rogue_key, "-out", self.rogue_cert, "-subj", "/CN=127.0.0.1",
                  "-addext", "subjectAltName=IP:127.0.0.1")

    def _path(self, name):
        return os.path.join(self.dir, name)

    def _run(self, *args):
        subprocess.run(["openssl"] + list(args), check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def context(self, which="server"):
        """A server context with the "server", "rogue" or "misnamed" certificate."""
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(self._path(which + ".pem"), self._path(which + ".key"))
        return ctx

    def cleanup(self):
        shutil.rmtree(self.dir, ignore_errors=True)


TRANSFER_ERROR = re.compile(r"^\{code:(\d+),source:'" + LITERAL + r"',"
                            r"target:'" + LITERAL + r"',http_status:(\d+)\}$")
UPLOAD_REPORT = re.compile(r"^\{responseCode:200,response:'" + LITERAL + r"',bytesSent:(\d+)\}$",
                           re.S)


class TransferCase(unittest.TestCase):
    """A console in a private home, its persistent root and one server."""

    def setUp(self):
        self.home = Home()
        self.console = None
        self.counter = 0
        self.addCleanup(self.home.cleanup)
        self.start_console()
        self.server = TestServer()
        self.addCleanup(self.server.close)

    def start_console(self, extra_env=None, wrapper=None):
        if self.console:
            self.finish_console()
        self.console = Console(self.home, extra_env=extra_env, wrapper=wrapper)
        self.persistent = self.root_url(1)
        if WINDOWS:
            # The prefix outlives the test: start from an empty root and
            # leave nothing behind.
            root = self.local(self.persistent)
            shutil.rmtree(root, ignore_errors=True)
            os.makedirs(root, exist_ok=True)
        self.addCleanup(self.finish_console)

    def finish_console(self):
        if not self.console:
            return
        console, self.console = self.console, None
        if console.proc.poll() is None:
            # A clean end also means no sanitizer found anything at exit.
            self.assertEqual(console.close(), 0, console.rest[-2000:])
        if WINDOWS:
            shutil.rmtree(self.local(self.persistent), ignore_errors=True)

    # ---- calls

    def call(self, service, action, args, raw=None):
        self.counter += 1
        cb = "%s%d" % (service, self.counter)
        text = raw if raw is not None else json.dumps(args, separators=(",", ":"),
                                                      ensure_ascii=False)
        return cb, self.console.call(cb, service, action, text)

    def message(self, ok, action, *args, raw=None):
        cb, out = self.call("FileTransfer", action, list(args), raw=raw)
        self.assertEqual(out["hr"], S_OK, out)
        self.assertEqual(len(out["statements"]), 1, out)
        stmt = out["statements"][0]
        prefix = (success(cb, "") if ok else error(cb, ""))[:-3]
        self.assertTrue(stmt.startswith(prefix) and stmt.endswith("});"), stmt[:300])
        return stmt[len(prefix):-3]

    def download(self, source, target):
        """The entry a download must answer."""
        m = ENTRY.match(self.message(True, "download", source, target))
        self.assertTrue(m)
        return {"isFile": m.group(1) == "true", "name": js_unquote(m.group(3)),
                "fullPath": js_unquote(m.group(4))}

    def upload(self, *args):
        """(response text, bytesSent) of an upload that must succeed."""
        msg = self.message(True, "upload", *args)
        m = UPLOAD_REPORT.match(msg)
        self.assertTrue(m, msg[:300])
        return js_unquote(m.group(1)), int(m.group(2))

    def transfer_error(self, action, *args):
        """(code, source, target, http_status) of a failing transfer."""
        msg = self.message(False, action, *args)
        m = TRANSFER_ERROR.match(msg)
        self.assertTrue(m, msg)
        return int(m.group(1)), js_unquote(m.group(2)), js_unquote(m.group(3)), int(m.group(4))

    def upload_args(self, url, server, key=None, name=None, media=None, params=None):
        return [url, server, key, name, media, params, None, None]

    def root_url(self, kind):
        cb, out = self.call("File", "requestFileSystem", [kind, 0])
        self.assertEqual(len(out["statements"]), 1, out)
        m = re.search(r"fullPath:'" + LITERAL + "'", out["statements"][0])
        self.assertTrue(m, out)
        return js_unquote(m.group(1))

    # ---- the host side of the roots

    def local(self, url):
        """The host path of a file URL handed out by the service."""
        self.assertTrue(url.startswith("file:///"), url)
        if WINDOWS:
            drive, rest = url[8].lower(), url[11:]
            parts = [p for p in rest.split("/") if p]
            return os.path.join(os.environ["WINEPREFIX"], "drive_%s" % drive, *parts)
        return url[len("file://"):]

    def as_reported(self, url):
        """A file URL as transfer errors give it back: on Windows the
        conversion to a path has set its tenth character to ":"."""
        if WINDOWS and len(url) >= 10:
            return url[:9] + ":" + url[10:]
        return url

    def u(self, *names):
        """File URL of names under the persistent root."""
        return "/".join([self.persistent] + list(names))

    def p(self, *names):
        return os.path.join(self.local(self.persistent), *names)

    def make(self, name, content):
        path = self.p(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
        return path

    def read(self, name):
        with open(self.p(name), "rb") as f:
            return f.read()

    def posts(self):
        return [r for r in self.server.requests if r.method == "POST"]
