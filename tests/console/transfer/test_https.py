"""FileTransfer over HTTPS: a server certificate made for the test by a
private CA, trusted through SSL_CERT_FILE, and one that nobody trusts."""
import os
import unittest

from tavexec import WINDOWS
from transfer_support import Certificates, TestServer, TransferCase, expected_body

CERTS = None


def setUpModule():
    global CERTS
    CERTS = Certificates()


def tearDownModule():
    CERTS.cleanup()


class HttpsTest(TransferCase):

    def setUp(self):
        super().setUp()
        self.trusted = TestServer(tls=CERTS.context())
        self.addCleanup(self.trusted.close)
        self.rogue = TestServer(tls=CERTS.context("rogue"))
        self.addCleanup(self.rogue.close)
        self.misnamed = TestServer(tls=CERTS.context("misnamed"))
        self.addCleanup(self.misnamed.close)
        for server in (self.trusted, self.rogue, self.misnamed):
            server.files["s.txt"] = b"secret"
        self.make("hello.txt", b"hello")

    def trust_test_ca(self):
        if WINDOWS:
            self.skipTest("Wine's WinINet trusts only the host's system store; a private "
                          "CA cannot be added to it without changing the machine")
        self.start_console({"SSL_CERT_FILE": CERTS.ca})

    def test_download_from_a_trusted_server(self):
        self.trust_test_ca()
        self.download(self.trusted.url("/files/s.txt"), self.u("s.txt"))
        self.assertEqual(self.read("s.txt"), b"secret")
        self.assertEqual(self.trusted.requests[0].header("User-Agent"), "Tavrine")

    def test_upload_to_a_trusted_server_on_an_explicit_port(self):
        self.trust_test_ca()
        url = self.trusted.url("/tls/up?x=1")
        self.assertEqual(self.upload(self.u("hello.txt"), url, None, None, None, None, None,
                                     None), ("ok", 5))
        [req] = self.trusted.requests
        self.assertEqual((req.method, req.target), ("POST", "/tls/up?x=1"))
        self.assertEqual(req.body, expected_body(b"hello"))

    def test_untrusted_certificates_are_refused(self):
        # With the test CA trusted too (on Linux), so that it is the
        # verification of these certificates that fails.
        if not WINDOWS:
            self.start_console({"SSL_CERT_FILE": CERTS.ca})
        for what, server in {"self-signed": self.rogue, "another name": self.misnamed}.items():
            with self.subTest(what):
                code, _, _, status = self.transfer_error(
                    "download", server.url("/files/s.txt"), self.u("s.txt"))
                self.assertEqual((code, status), (2, 0))
                self.assertFalse(os.path.exists(self.p("s.txt")))
                url = server.url("/up")
                code, _, _, status = self.transfer_error(
                    "upload", self.u("hello.txt"), url, None, None, None, None, None, None)
                self.assertEqual((code, status), (3, 0))
                self.assertEqual(server.requests, [])

    def test_private_ca_is_not_trusted_by_default(self):
        # Only the system's certificates are trusted unless told otherwise.
        code, _, _, status = self.transfer_error(
            "download", self.trusted.url("/files/s.txt"), self.u("s.txt"))
        self.assertEqual((code, status), (2, 0))
        self.assertFalse(os.path.exists(self.p("s.txt")))
        self.assertEqual(self.trusted.requests, [])

    def test_plain_http_to_a_tls_port_fails(self):
        source = "http://127.0.0.1:%d/files/s.txt" % self.trusted.port
        code = self.transfer_error("download", source, self.u("s.txt"))[0]
        self.assertIn(code, (2, 3))
        self.assertFalse(os.path.exists(self.p("s.txt")))


if __name__ == "__main__":
    unittest.main()
