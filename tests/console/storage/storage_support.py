"""Helpers for the Storage console tests: the database folder of a test
home, a driver for the three actions, and a strict reader for the script
literals the service answers with."""
import getpass
import json
import os
import shutil

from tavexec import Console, WINDOWS, error, success

S_OK = "0x00000000"
E_FAIL = "0x80004005"
MEMBER_NOT_FOUND = "0x80020003"

SYNTAX_ERROR = '{code:SQLError.SYNTAX_ERR,message:"Syntax error"}'
DATABASE_ERROR = '{code:SQLError.DATABASE_ERR,message:"Database error"}'


def db_folder(home):
    """Where the console keeps the databases of this home."""
    if WINDOWS:
        user = os.environ.get("USER") or getpass.getuser()
        return os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", user, "AppData",
                            "Roaming", "Tavrine", "db")
    return os.path.join(home.data, "Tavrine", "db")


def forget_databases(home):
    """Under Wine every test shares the prefix's folder: start clean."""
    if WINDOWS:
        shutil.rmtree(db_folder(home), ignore_errors=True)


class Ident(str):
    """A bare (dotted) name in a literal, such as SQLError.SYNTAX_ERR."""


class LiteralReader:
    """Reads the subset of script literals the host writes: objects with
    bare or quoted keys, arrays, quoted texts, numbers, null and dotted
    names. Anything else is an error, so a badly escaped text fails."""

    ESCAPES = {"\\": "\\", "'": "'", '"': '"', "n": "\n", "r": "\r"}

    def __init__(self, text):
        self.s = text
        self.i = 0

    def fail(self, why):
        raise ValueError("%s at %d in %r" % (why, self.i, self.s))

    def peek(self):
        return self.s[self.i] if self.i < len(self.s) else ""

    def expect(self, ch):
        if self.peek() != ch:
            self.fail("expected %r" % ch)
        self.i += 1

    def read(self):
        value = self.value()
        if self.i != len(self.s):
            self.fail("trailing text")
        return value

    def value(self):
        c = self.peek()
        if c == "{":
            return self.obj()
        if c == "[":
            return self.arr()
        if c in "'\"":
            return self.string()
        if c == "-" or c.isdigit():
            return self.number()
        if c.isalpha() or c == "_":
            name = self.name(dotted=True)
            if name == "null":
                return None
            if name in ("true", "false"):
                return name == "true"
            return Ident(name)
        self.fail("unexpected character")

    def number(self):
        """An integer as an int; a number with a fraction or an exponent
        as the float it reads as ("-0" is negative zero, as in script)."""
        start = self.i
        self.i += 1
        while self.peek().isdigit():
            self.i += 1
        real = False
        if self.peek() == ".":
            real = True
            self.i += 1
            while self.peek().isdigit():
                self.i += 1
        if self.peek() == "e":
            real = True
            self.i += 1
            if self.peek() in ("+", "-"):
                self.i += 1
            while self.peek().isdigit():
                self.i += 1
        text = self.s[start:self.i]
        if text == "-0":
            return -0.0
        return float(text) if real else int(text)

    def name(self, dotted=False):
        start = self.i
        while self.peek() and (self.peek().isalnum() or self.peek() in "_$" or
                               (dotted and self.peek() == ".")):
            self.i += 1
        if start == self.i:
            self.fail("expected a name")
        return self.s[start:self.i]

    def string(self):
        quote = self.peek()
        self.i += 1
        units = []
        while True:
            c = self.peek()
            if not c:
                self.fail("unterminated text")
            self.i += 1
            if c == quote:
                break
            if c in "\r\n\u2028\u2029" or ord(c) < 0x20:
                self.fail("raw line break or control character in a text")
            if c != "\\":
                units.extend(self.utf16(c))
                continue
            e = self.peek()
            self.i += 1
            if e in self.ESCAPES:
                units.extend(self.utf16(self.ESCAPES[e]))
            elif e == "u":
                digits = self.s[self.i:self.i + 4]
                if len(digits) != 4 or any(d not in "0123456789abcdefABCDEF" for d in digits):
                    self.fail("bad \\u escape")
                units.append(int(digits, 16))
                self.i += 4
            else:
                self.fail("unexpected escape \\%s" % e)
        data = b"".join(u.to_bytes(2, "little") for u in units)
        return data.decode("utf-16-le", "surrogatepass")

    @staticmethod
    def utf16(ch):
        data = ch.encode("utf-16-le", "surrogatepass")
        return [int.from_bytes(data[k:k + 2], "little") for k in range(0, len(data), 2)]

    def obj(self):
        self.expect("{")
        out = {}
        if self.peek() == "}":
            self.i += 1
            return out
        while True:
            key = self.string() if self.peek() in "'\"" else self.name()
            self.expect(":")
            out[key] = self.value()
            if self.peek() == ",":
                self.i += 1
                continue
            self.expect("}")
            return out

    def arr(self):
        self.expect("[")
        out = []
        if self.peek() == "]":
            self.i += 1
            return out
        while True:
            out.append(self.value())
            if self.peek() == ",":
                self.i += 1
                continue
            self.expect("]")
            return out


def compact(value):
    """JSON as the page's serializer writes it: no blanks."""
    return json.dumps(value, separators=(",", ":"))


def read_literal(text):
    return LiteralReader(text).read()


class Answer:
    """The one statement an executeSql call produced, taken apart."""

    def __init__(self, cb, out):
        statements = out.get("statements", [])
        if out.get("hr") != S_OK or len(statements) != 1:
            raise AssertionError("expected S_OK and one statement: %r" % out)
        self.statement = statements[0]
        ok_head, ok_tail = success(cb, "\0").split("\0")
        err_head, err_tail = error(cb, "\0").split("\0")
        if self.statement.startswith(ok_head) and self.statement.endswith(ok_tail):
            self.ok = True
            self.message = self.statement[len(ok_head):-len(ok_tail)]
        elif self.statement.startswith(err_head) and self.statement.endswith(err_tail):
            self.ok = False
            self.message = self.statement[len(err_head):-len(err_tail)]
        else:
            raise AssertionError("not a result statement for %s: %r" % (cb, self.statement))
        self.value = read_literal(self.message)

    @property
    def rows(self):
        if not self.ok or not isinstance(self.value.get("data"), list):
            raise AssertionError("not a row answer: %r" % self.statement)
        return self.value["data"]


class Storage:
    """The Storage service through one console."""

    def __init__(self, home, extra_env=None, cwd=None, stderr=None):
        self.console = Console(home, cwd=cwd, extra_env=extra_env, stderr=stderr)
        self.count = 0

    def next_cb(self):
        self.count += 1
        return "Storage%d" % self.count

    def open_raw(self, args):
        return self.console.call(self.next_cb(), "Storage", "openDatabase", args)

    def open(self, name):
        out = self.open_raw(compact([name, "1.0", name, 65536]))
        if out["hr"] != S_OK or out["statements"] or not isinstance(out["result"], int):
            raise AssertionError("openDatabase %r: %r" % (name, out))
        return out["result"]

    def remove(self, name):
        return self.console.call(self.next_cb(), "Storage", "removeDatabase", compact([name]))

    def exec_raw(self, args, cb=None):
        return self.console.call(cb or self.next_cb(), "Storage", "executeSql", args)

    def sql(self, handle, statement, params=(), sid="q1", raw_params=None):
        """Runs one statement; gives its Answer. raw_params is JSON text
        for parameter arrays that json.dumps would not write (e.g. 5.)."""
        params_text = raw_params if raw_params is not None else compact(list(params))
        args = "[%d,%s,%s,%s]" % (handle, json.dumps(statement), params_text, json.dumps(sid))
        cb = self.next_cb()
        return Answer(cb, self.exec_raw(args, cb))

    def rows(self, handle, statement, params=()):
        return self.sql(handle, statement, params).rows

    def close(self):
        return self.console.close()

    def kill(self):
        self.console.kill()
        for pipe in (self.console.proc.stdin, self.console.proc.stdout):
            if pipe and not pipe.closed:
                pipe.close()
