"""The end-to-end harness's old name: everything is in tests/support
(support.host, support.display, support.xinput, support.process). Kept so
that scripts importing `hosttest` run unchanged."""
import os
import sys

_TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if _TESTS not in sys.path:
    sys.path.insert(0, _TESTS)

from support.host import *  # noqa: E402,F401,F403
from support.host import KIT_JS  # noqa: E402,F401
from support.process import die_with_parent as _die_with_parent  # noqa: E402,F401
from support.process import spawn as _spawn  # noqa: E402,F401
from support.xinput import XInput  # noqa: E402,F401
