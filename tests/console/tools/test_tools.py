"""The tools' command lines, read as the host reads its own: --help and -h
print the usage on standard output, --version the tool's name and
version, both ending with 0 without waiting for input; a wrong command
line ends with 2 and a pointer to --help on standard error."""
import os
import subprocess
import unittest

from tavexec import EMULATOR, Home, exec_path, stop_process

VERSION = os.environ.get("TAVRINE_VERSION", "")


def tools():
    return (("tavrine-exec", exec_path()), ("tavrine-scramble", os.environ["TAVRINE_SCRAMBLE"]))


class ToolCommandLineTest(unittest.TestCase):
    def setUp(self):
        self.home = Home()
        self.addCleanup(self.home.cleanup)

    def run_tool(self, path, *args):
        """Exit code, standard output and standard error. Input stays open
        and empty: a tool that waits for it runs into the time limit."""
        cmd = ([EMULATOR] if EMULATOR else []) + [path] + list(args)
        proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=self.home.env(), cwd=self.home.root)
        try:
            # The texts are far smaller than a pipe holds.
            code = proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            code = None
        finally:
            stop_process(proc)
            proc.stdin.close()
        out = proc.stdout.read().decode("utf-8").replace("\r\n", "\n")
        err = proc.stderr.read().decode("utf-8").replace("\r\n", "\n")
        proc.stdout.close()
        proc.stderr.close()
        return code, out, err

    def test_help_and_version(self):
        self.assertTrue(VERSION)
        for name, path in tools():
            with self.subTest(tool=name):
                code, out, err = self.run_tool(path, "--help")
                self.assertEqual((code, err), (0, ""), out)
                self.assertTrue(out.startswith("Usage: %s " % name), out)
                for line in ("  --help         print this text and exit\n",
                             "  --version      print the version and exit\n", "\nExit codes:\n   0  "):
                    self.assertIn(line, out)
                self.assertEqual(self.run_tool(path, "-h"), (0, out, ""))
                # The first of --help and --version counts, as for the host.
                self.assertEqual(self.run_tool(path, "--help", "--version"), (0, out, ""))
                self.assertEqual(self.run_tool(path, "--version"),
                                 (0, "%s %s\n" % (name, VERSION), ""))
                self.assertEqual(self.run_tool(path, "--version", "--bogus")[:2],
                                 (0, "%s %s\n" % (name, VERSION)))

    def test_wrong_command_lines_end_with_2(self):
        wrong = [("tavrine-exec", args) for args in (["--bogus"], ["calls.txt"])]
        wrong += [("tavrine-scramble", args) for args in
                  ([], ["--bogus"], ["mix", "a", "b"], ["encode", "a"],
                   ["decode", "a", "b", "c"], ["encode", "--bogus", "a", "b"])]
        paths = dict(tools())
        for name, args in wrong:
            with self.subTest(tool=name, args=args):
                code, out, err = self.run_tool(paths[name], *args)
                self.assertEqual((code, out), (2, ""), err)
                self.assertTrue(err.startswith(name + ": "), err)
                self.assertTrue(err.endswith("Try '%s --help' for more information.\n" % name),
                                err)

    def test_options_end_at_a_double_dash(self):
        # "--help" after "--" is a file name: the tool reads it (and finds none).
        code, out, err = self.run_tool(os.environ["TAVRINE_SCRAMBLE"], "--", "encode", "--help",
                                       "out.txt")
        self.assertEqual((code, out), (1, ""))
        self.assertIn("cannot read", err)
        self.assertFalse(os.path.exists(os.path.join(self.home.root, "out.txt")))


if __name__ == "__main__":
    unittest.main()
