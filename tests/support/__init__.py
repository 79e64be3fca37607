"""What every test harness shares: private homes and child processes
(home, process), a private X display (display), input and pixels on it
(xinput), free ports (ports), the host's script literals read back
(unquote), the real host under a driver (host) and a test case that gives
each test one (hostcase).

The folder above this one (tests/) is on PYTHONPATH for every test CTest
runs; scripts started by hand put it on sys.path themselves."""
