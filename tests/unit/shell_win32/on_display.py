"""Runs a command on a private Xvfb of its own and gives its exit code:
the Windows host's windows need a display under Wine.

    on_display.py COMMAND...
"""
import subprocess
import sys

from support.display import Display

# No private home: Wine finds the prefix's server through TMPDIR.
display = Display(1280, 1024, window_manager=False, private_home=False)
try:
    code = subprocess.run(sys.argv[1:], env=display.env(), timeout=120).returncode
finally:
    display.close()
sys.exit(code)
