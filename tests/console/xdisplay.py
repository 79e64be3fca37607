"""The console's old name for the private display (support.display), and
the command scripts/wine-prefix runs after booting a prefix:

    xdisplay.py end-wine-desktop PREFIX
"""
import os
import sys

_TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if _TESTS not in sys.path:
    sys.path.insert(0, _TESTS)

from support.display import Display, end_wine_desktop, tools_missing  # noqa: E402,F401

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "end-wine-desktop":
        sys.exit("usage: xdisplay.py end-wine-desktop PREFIX")
    try:
        end_wine_desktop(sys.argv[2])
    except RuntimeError as e:
        sys.exit("xdisplay.py: %s" % e)
