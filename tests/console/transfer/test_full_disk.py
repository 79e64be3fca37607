"""FileTransfer "download" onto a file system that fills up: a 1 MiB tmpfs
mounted in a mount namespace of the console's own, so that nothing outside
the test sees it and it goes with the console."""
import os
import subprocess
import unittest

from tavexec import WINDOWS
from transfer_support import TransferCase

MOUNT = 'mount -t tmpfs -o size=1m tavrine-full "$0" && exec "$@"'


def namespace_wrapper(mount_point):
    """A command prefix that runs a program with the tmpfs at mount_point,
    or None when this machine lets no such namespace be made."""
    for unshare in (["unshare", "-m"], ["unshare", "-rm"]):
        try:
            probe = subprocess.run(unshare + ["sh", "-c", MOUNT, mount_point, "true"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except OSError:
            return None
        if probe.returncode == 0:
            return unshare + ["sh", "-c", MOUNT, mount_point]
    return None


class FullDiskTest(TransferCase):

    def setUp(self):
        super().setUp()
        if WINDOWS:
            self.skipTest("a tmpfs is a Linux file system")
        os.makedirs(self.p("small"))
        wrapper = namespace_wrapper(self.p("small"))
        if wrapper is None:
            self.skipTest("neither unshare -m nor unshare -rm may mount a tmpfs here")
        self.start_console(wrapper=wrapper)
        # The folder as the console sees it, through its own mount namespace.
        self.inside = "/proc/%d/root%s" % (self.console.proc.pid, self.p("small"))
        fs = os.statvfs(self.inside)
        self.assertEqual(fs.f_blocks * fs.f_frsize, 1 << 20)

    def read_inside(self, name):
        with open(os.path.join(self.inside, name), "rb") as f:
            return f.read()

    def test_download_larger_than_the_room_left_keeps_the_target(self):
        kept = os.urandom(300 * 1024)
        with open(os.path.join(self.inside, "kept.bin"), "wb") as f:
            f.write(kept)
        self.server.files["big"] = os.urandom(2 << 20)
        source = self.server.url("/files/big")
        for name in ("kept.bin", "new.bin"):
            with self.subTest(name=name):
                target = self.u("small", name)
                self.assertEqual(self.transfer_error("download", source, target),
                                 (1, source, target, 0))
        self.assertEqual(self.read_inside("kept.bin"), kept)
        self.assertEqual(os.listdir(self.inside), ["kept.bin"])
        # A download that fits beside the old content still replaces it.
        fits = os.urandom(100 * 1024)
        self.server.files["fits"] = fits
        self.download(self.server.url("/files/fits"), self.u("small", "kept.bin"))
        self.assertEqual(self.read_inside("kept.bin"), fits)
        self.assertEqual(os.listdir(self.inside), ["kept.bin"])


if __name__ == "__main__":
    unittest.main()
