"""A private home for everything a test starts.

HOME, the XDG folders and TMPDIR point into a temporary folder, so tests
never touch the user's data. Under Wine (TAVRINE_EMULATOR=wine) the
per-user data lives in the test prefix instead."""
import os
import shutil
import tempfile

EMULATOR = os.environ.get("TAVRINE_EMULATOR", "")
WINDOWS = EMULATOR == "wine"


class Home:
    """A temporary home with the per-user folders inside it."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="tavrine-test-")
        self.config = os.path.join(self.root, "config")
        self.data = os.path.join(self.root, "data")
        self.tmp = os.path.join(self.root, "tmp")
        for d in (self.config, self.data, self.tmp):
            os.makedirs(d)

    def env(self, extra=None):
        env = dict(os.environ)
        if WINDOWS:
            # Wine finds its server through the temporary folder: a private
            # TMPDIR would start a second server with its own registry.
            env.update(extra or {})
            return env
        env.update({
            "HOME": self.root,
            "XDG_CONFIG_HOME": self.config,
            # The machine's own settings (GTK's settings.ini among them)
            # stay out of the tests.
            "XDG_CONFIG_DIRS": os.path.join(self.root, "config-dirs"),
            "XDG_DATA_HOME": self.data,
            "XDG_CACHE_HOME": os.path.join(self.root, "cache"),
            "XDG_RUNTIME_DIR": self.tmp,
            "TMPDIR": self.tmp,
        })
        if extra:
            env.update(extra)
        return env

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)
