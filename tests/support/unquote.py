"""The host's single-quoted script literals, read back and written."""
import re

# The body of a single-quoted literal, for use inside larger patterns.
LITERAL = r"((?:[^'\\]|\\.)*)"
# A file entry as the services answer it.
ENTRY = re.compile(r"^\{isFile:(true|false),isDirectory:(true|false),"
                   r"name:'" + LITERAL + r"',fullPath:'" + LITERAL + r"'\}$")

ESCAPE = re.compile(r"\\(u[0-9a-fA-F]{4}|.)", re.S)
SIMPLE_ESCAPES = {"n": "\n", "r": "\r", "t": "\t"}


def js_unquote(text):
    """The value of the body of a single-quoted script literal."""
    def one(m):
        e = m.group(1)
        return chr(int(e[1:], 16)) if len(e) == 5 else SIMPLE_ESCAPES.get(e, e)
    # Pairs of escaped surrogates become one character.
    return ESCAPE.sub(one, text).encode("utf-16", "surrogatepass").decode("utf-16")


QUOTE_TABLE = {c: "\\u%04x" % c for c in list(range(0x20)) + [0x2028, 0x2029]}
QUOTE_TABLE.update({ord("\\"): "\\\\", ord("\r"): "\\r", ord("\n"): "\\n"})


def js_quote(text, quote="'"):
    """The body of a script literal in `quote` holding `text`: the host's
    quoting rule."""
    table = dict(QUOTE_TABLE)
    table[ord(quote)] = "\\" + quote
    return text.translate(table)


def parse_entry(text):
    """isFile, isDirectory, name and fullPath of an entry literal."""
    m = ENTRY.match(text)
    assert m, text
    return {"isFile": m.group(1) == "true", "isDirectory": m.group(2) == "true",
            "name": js_unquote(m.group(3)), "fullPath": js_unquote(m.group(4))}


def quoted(text):
    """A single-quoted message body: the text inside."""
    assert text.startswith("'") and text.endswith("'"), text[:80]
    return js_unquote(text[1:-1])
