"""Runs a command on a private Xvfb of its own and gives its exit code:
the Windows host's windows need a display under Wine.

    on_display.py COMMAND...
"""
import subprocess
import sys

from xdisplay import PrivateDisplay

display = PrivateDisplay(size="1280x1024x24")
try:
    code = subprocess.run(sys.argv[1:], env=display.env, timeout=120).returncode
finally:
    display.close()
sys.exit(code)
