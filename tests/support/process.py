"""Child processes of a test and waiting for conditions."""
import atexit
import ctypes
import signal
import subprocess
import time

_libc = ctypes.CDLL(None, use_errno=True)
_live = []  # (thing, how it ends) for things not ended yet


def die_with_parent():
    """For preexec_fn: the child ends with the test process, even when the
    test process is killed."""
    _libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def spawn(cmd, **kw):
    return subprocess.Popen(cmd, preexec_fn=die_with_parent, **kw)


def stop_process(proc, timeout=10):
    """Ends a child that is still running: asked first, killed when it
    has not ended within `timeout` seconds."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def keep_until_exit(thing, end):
    """end() runs at exit unless forget(thing) was called first."""
    _live.append((thing, end))


def forget(thing):
    """False when `thing` was not (or no longer) kept."""
    for entry in _live:
        if entry[0] is thing:
            _live.remove(entry)
            return True
    return False


@atexit.register
def _end_leftovers():
    for _, end in reversed(list(_live)):
        try:
            end()
        except Exception:
            pass


def wait_until(predicate, timeout=15, interval=0.05, what="condition"):
    """Polls predicate() until it gives a true value, which it returns;
    raises AssertionError after `timeout` seconds."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out after %ss waiting for %s" % (timeout, what))
        time.sleep(interval)  # polled until the predicate holds
