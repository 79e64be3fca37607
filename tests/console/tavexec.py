"""Drives the service console (tavrine-exec) for black-box tests.

Every Console runs in a private home (support.home.Home): HOME, the XDG
folders and TMPDIR point into a temporary folder, so tests never touch
the user's data. Under Wine (TAVRINE_EMULATOR=wine) the per-user data
lives in the test prefix instead; Console.windows tells tests which
flavour they drive.
"""
import json
import os
import subprocess
import sys

_TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if _TESTS not in sys.path:
    sys.path.insert(0, _TESTS)

from support.home import EMULATOR, WINDOWS, Home  # noqa: E402,F401
from support.process import stop_process  # noqa: E402,F401


def exec_path():
    path = os.environ.get("TAVRINE_EXEC")
    if not path:
        raise RuntimeError("TAVRINE_EXEC is not set (run through ctest)")
    return path


class Console:
    def __init__(self, home, cwd=None, extra_env=None, wrapper=None, stderr=None, user=None):
        """`wrapper`: a command prefix the console is started through.
        `stderr=subprocess.PIPE` keeps standard error for `close()` to read
        (as `self.errors`); `user` runs the console as that user id."""
        cmd = (wrapper or []) + ([EMULATOR] if EMULATOR else []) + [exec_path()]
        extra = {} if user is None else {"user": user, "group": user, "extra_groups": []}
        self.proc = subprocess.Popen(
            cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=stderr,
            env=home.env(extra_env), cwd=cwd or home.root, **extra)
        self.windows = WINDOWS
        self.errors = ""

    def send(self, line):
        """Sends one raw input line and gives the parsed output line."""
        self.proc.stdin.write(line.encode("utf-8") + b"\n")
        self.proc.stdin.flush()
        out = self.proc.stdout.readline()
        if not out:
            raise RuntimeError("console ended early (exit %s)" % self.proc.wait())
        return json.loads(out.decode("utf-8"))

    def call(self, callback_id, service, action, args="[]"):
        return self.send(json.dumps([callback_id, service, action, args]))

    def wait(self, ms):
        return self.send(json.dumps({"wait": ms}))

    def close(self):
        """Ends input; gives the exit code."""
        self.proc.stdin.close()
        rest = self.proc.stdout.read()
        if self.proc.stderr:
            self.errors = self.proc.stderr.read().decode("utf-8", "replace")
            self.proc.stderr.close()
        code = self.proc.wait(timeout=60)
        self.proc.stdout.close()
        self.rest = rest
        return code

    def kill(self):
        self.proc.kill()
        self.proc.wait()


def success(callback_id, message, keep=False):
    return ("window.tavrine.callbackSuccess('%s',{status:tavrine.callbackStatus.OK,"
            "keepCallback:%s,message:%s});" % (callback_id, "true" if keep else "false", message))


def error(callback_id, message, status="ERROR"):
    return ("window.tavrine.callbackError('%s',{status:tavrine.callbackStatus.%s,"
            "keepCallback:false,message:%s});" % (callback_id, status, message))


def wine_reg(*args):
    """Runs `wine reg ...` in the test prefix (Windows flavour only)."""
    subprocess.run(["wine", "reg"] + list(args), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
