#!/usr/bin/env python3
"""Reads an application's manifest (tavrine.json) for scripts/package-app
with the host's rules: one object of the known members, each once and of
its type. Prints the members as NUL-separated name and value pairs (a
list as its items joined by newlines); a fault is one line on standard
error, "FILE:LINE: what is wrong", and exit code 2.

    scripts/app-manifest.py FILE
"""
import json
import re
import sys

TEXTS = {
    "id": (r"[a-z0-9][a-z0-9.-]{0,62}[a-z0-9]",
           "2 to 64 lowercase letters, digits, '.' and '-', starting and ending with a "
           "letter or digit"),
    "title": None,
    "version": (r"[0-9][A-Za-z0-9.+~]*",
                "a package version: a digit first, then letters, digits, '.', '+' and '~'"),
    "description": None,
    "icon": ("path", "a relative path inside the application folder"),
    "script": ("path", "a relative path inside the application folder"),
    "copyright": None,
    "maintainer": (r"[^<]+<[^>]*@[^>]*>", "\"Name <address>\""),
    "homepage": (r"https?://\S+", "an http:// or https:// address"),
}
SIZES = ("width", "height", "minWidth", "minHeight")
KNOWN = ("id, title, version, description, icon, window, copyright, maintainer, homepage, "
         "script, exclude")


class Fault(Exception):
    def __init__(self, line, what):
        super().__init__(what)
        self.line = line
        self.what = what


def line_of(text, name, after=0):
    """The line of the member `name` (its first mention after `after`)."""
    m = re.compile(r'"%s"\s*:' % re.escape(name)).search(text, after)
    return (text.count("\n", 0, m.start()) + 1, m.end()) if m else (1, after)


def unique(pairs):
    seen = {}
    for name, value in pairs:
        if name in seen:
            raise ValueError('member "%s" given twice' % name)
        seen[name] = value
    return seen


def inside_folder(path):
    return (path and not path.startswith(("/", "\\")) and ":" not in path and "\\" not in path
            and ".." not in path.split("/"))


def read(text):
    try:
        manifest = json.loads(text, object_pairs_hook=unique)
    except json.JSONDecodeError as e:
        raise Fault(e.lineno, e.msg)
    except ValueError as e:
        name = str(e).split('"')[1]
        first = line_of(text, name)
        raise Fault(line_of(text, name, first[1])[0], str(e))
    if not isinstance(manifest, dict):
        raise Fault(1, "the manifest must be an object")
    out = {}
    for name, value in manifest.items():
        line = line_of(text, name)[0]
        if name in TEXTS:
            if not isinstance(value, str):
                raise Fault(line, '"%s" must be a string' % name)
            if not value:
                raise Fault(line, '"%s" is empty' % name)
            if re.search(r"[\x00-\x1f\x7f]", value):
                raise Fault(line, '"%s" holds a control character' % name)
            rule = TEXTS[name]
            if rule and not (inside_folder(value) if rule[0] == "path"
                             else re.fullmatch(rule[0], value)):
                raise Fault(line, '"%s" must be %s (it is "%s")' % (name, rule[1], value))
            out[name] = value
        elif name == "window":
            if not isinstance(value, dict):
                raise Fault(line, '"window" must be an object')
            for size, n in value.items():
                at = line_of(text, size)[0]
                if size not in SIZES:
                    raise Fault(at, 'unknown member "window.%s" (known: %s)'
                                % (size, ", ".join(SIZES)))
                if isinstance(n, bool) or not isinstance(n, int) or not 1 <= n <= 16384:
                    raise Fault(at, '"window.%s" must be a whole number of pixels from 1 to '
                                    '16384 (it is %s)' % (size, json.dumps(n)))
                out[size] = str(n)
        elif name == "exclude":
            if not isinstance(value, list) or not all(
                    isinstance(p, str) and p and not re.search(r"[\x00-\x1f\x7f;]", p)
                    for p in value):
                raise Fault(line, '"exclude" must hold patterns as non-empty strings '
                                  '(without \';\')')
            out[name] = "\n".join(value)
        else:
            raise Fault(line, 'unknown member "%s" (known: %s)' % (name, KNOWN))
    return out


def main():
    path = sys.argv[1]
    try:
        with open(path, encoding="utf-8-sig") as f:
            text = f.read()
    except (OSError, UnicodeDecodeError) as e:
        print("%s: cannot read: %s" % (path, e), file=sys.stderr)
        return 2
    try:
        members = read(text)
    except Fault as e:
        print("%s:%d: %s" % (path, e.line, e.what), file=sys.stderr)
        return 2
    for name, value in members.items():
        sys.stdout.write("%s\0%s\0" % (name, value))
    return 0


if __name__ == "__main__":
    sys.exit(main())
