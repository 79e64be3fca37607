"""What a service receives of a page call's texts, through the real host and
page: exactly the page's UTF-16 units up to the first U+0000, whatever the
text holds (Latin-1, other BMP characters, pairs, lone surrogates) and
whatever its size (small texts go by the socket, large ones through the
shared area, Latin-1 ones narrowed there): byte for byte against the units
the page built."""
import array
import os
import struct
import unittest

import hosttest

INDEX = """<!doctype html>
<html><head><meta charset="utf-8"><script src="kit.js"></script></head>
<body><p>call texts test page</p>
<script>
  var BASES = {ascii: 'abcdefghijklmnopqrstuvwxyz0123456789',
               latin1: 'caf\\u00e9 \\u00ff\\u00a0x\\u0080',
               bmp: '\\u0436\\u20ac\\u4e2d a\\ufffe',
               astral: '\\ud83d\\ude00x\\udbff\\udfff'};
  // [base, length in units, [[at, [units]], ...]]: the base repeated to
  // the length, then each run of units written over it at `at` (from the
  // end when negative).
  window.build = function (r) {
    var base = BASES[r[0]], n = r[1];
    var s = base.repeat(Math.ceil(n / base.length) + 1).slice(0, n);
    r[2].forEach(function (put) {
      var at = put[0] < 0 ? n + put[0] : put[0];
      s = s.slice(0, at) + String.fromCharCode.apply(null, put[1]) + s.slice(at + put[1].length);
    });
    return s;
  };
  // Each call: [callback id recipe, arguments recipe, service, action].
  window.callAll = function (calls) {
    var failed = [];
    calls.forEach(function (c, i) {
      try {
        window.external.TavrineExec(build(c[0]), c[2], c[3], build(c[1]));
      } catch (e) {
        failed.push([i, e.number]);
      }
    });
    return failed;
  };
</script></body></html>
"""

BASES = {"ascii": "abcdefghijklmnopqrstuvwxyz0123456789",
         "latin1": "caf\u00e9 \u00ff\u00a0x\u0080",
         "bmp": "\u0436\u20ac\u4e2d a\ufffe",
         "astral": "\U0001F600x\U0010FFFF"}

# The host's threshold for the shared area is 16 KiB of UTF-16: 8192 units.
SHARED_UNITS = 8192
HIGH, LOW, NUL = 0xD800, 0xDC00, 0


def units_of(text):
    return array.array("H", text.encode("utf-16-le", "surrogatepass"))


def build(recipe):
    base, n, puts = recipe
    b = units_of(BASES[base])
    s = (b * (n // len(b) + 2))[:n]
    for at, put in puts:
        at = n + at if at < 0 else at
        s[at:at + len(put)] = array.array("H", put)
    return s


def received_form(units):
    """What the service gets: the units up to the first zero one."""
    try:
        units = units[:units.index(0)]
    except ValueError:
        pass
    return units.tobytes()  # host byte order, as the file


def recipes():
    """(callback id recipe, arguments recipe) pairs."""
    small = ("ascii", 3, [])
    out = []
    puts_for = lambda n: [[], [[0, [HIGH]]], [[n // 2, [HIGH]]], [[-1, [0xDBFF]]],
                          [[0, [LOW]]], [[n // 2, [0xDFFF]]], [[-1, [LOW]]],
                          [[n // 2, [NUL]]], [[0, [NUL]]], [[-1, [NUL]]],
                          [[-1, [0x100]]], [[n // 2, [HIGH, LOW]]]]
    sizes = [0, 1, 7, 100, SHARED_UNITS - 2, SHARED_UNITS - 1, SHARED_UNITS, SHARED_UNITS + 1,
             SHARED_UNITS + 15, SHARED_UNITS + 16, SHARED_UNITS + 17, 100000]
    for base in BASES:
        for n in sizes:
            for puts in puts_for(n):
                if n == 0 and puts:
                    continue
                if all(0 <= (n + at if at < 0 else at) < n for at, _ in puts):
                    out.append((small, (base, n, puts)))
    # A unit past Latin-1 at each place near the ends of a large text and
    # near the threshold, where the narrowing's blocks of 16 end.
    for n in (SHARED_UNITS, SHARED_UNITS + 1, SHARED_UNITS + 31):
        for at in list(range(0, 34)) + list(range(n - 34, n)):
            out.append((small, ("latin1", n, [[at, [0x100]]])))
            out.append((small, ("ascii", n, [[at, [HIGH]]])))
    # Both texts large: the second lies after the first in the area, at
    # each length of the first around a cache line.
    for first in range(SHARED_UNITS, SHARED_UNITS + 34):
        out.append((("latin1", first, []), ("bmp", SHARED_UNITS + 5, [[-1, [LOW]]])))
        out.append((("bmp", first, [[first // 2, [NUL]]]), ("ascii", SHARED_UNITS, [])))
    # A megabyte, each kind.
    for base in BASES:
        out.append((small, (base, 1 << 20, [])))
        out.append((small, (base, 1 << 20, [[(1 << 20) - 1, [HIGH]], [7, [LOW]]])))
    out.append((("ascii", 1 << 20, [[-3, [NUL]]]), ("latin1", 1 << 20, [[-1, [0x100]]])))
    return out


class CallTextsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = hosttest.Display()
        cls.addClassCleanup(cls.display.close)
        cls.app = hosttest.TempApp(INDEX)
        cls.addClassCleanup(cls.app.cleanup)
        cls.record = os.path.join(cls.app.root, "received.bin")
        cls.host = hosttest.Host(cls.app.root, cls.display, binary=hosttest.test_host_path(),
                                 env={"TAVRINE_PROBE_RECORD": cls.record})
        cls.addClassCleanup(cls.host.stop)
        cls.host.wait_for("kit.ready")

    def received(self):
        """The texts the service got since the last look, in pairs."""
        with open(self.record, "rb") as f:
            data = f.read()
        os.unlink(self.record)
        texts, at = [], 0
        while at < len(data):
            (n,) = struct.unpack_from("=I", data, at)
            texts.append(data[at + 4:at + 4 + 2 * n])
            at += 4 + 2 * n
        return list(zip(texts[0::2], texts[1::2]))

    def call_all(self, calls):
        return self.host.execute("return callAll(arguments[0]);", calls)

    def check(self, pairs, service="HostProbe", action="record"):
        for start in range(0, len(pairs), 64):
            batch = pairs[start:start + 64]
            failed = self.call_all([[cb, args, service, action] for cb, args in batch])
            self.assertEqual(failed, [], "calls that threw: [index, number]")
            got = self.received()
            self.assertEqual(len(got), len(batch))
            for (cb, args), (got_cb, got_args) in zip(batch, got):
                for recipe, text in ((cb, got_cb), (args, got_args)):
                    want = received_form(build(recipe))
                    if text != want:
                        same = next((i for i in range(min(len(text), len(want)))
                                     if text[i] != want[i]), min(len(text), len(want)))
                        self.fail("%r: %d bytes received, %d expected, first difference at "
                                  "byte %d" % (recipe, len(text), len(want), same))

    def test_the_service_receives_the_pages_units_up_to_the_first_zero(self):
        self.check(recipes())

    def test_names_are_cut_at_their_first_zero_as_well(self):
        big = ("ascii", SHARED_UNITS * 2, [])
        self.check([(("ascii", 3, []), big)], "HostProbe\0tail", "record\0tail")
        self.check([(big, big)], "HostProbe", "record\0" + "x" * 20000)

    def area_sizes(self):
        """The sizes of the host's mappings of a shared area."""
        sizes = []
        with open("/proc/%d/maps" % self.host.proc.pid) as f:
            for line in f:
                if "memfd:tavrine-call-texts" in line:
                    start, end = line.split()[0].split("-")
                    sizes.append(int(end, 16) - int(start, 16))
        return sizes

    def test_large_texts_go_through_memory_the_host_maps(self):
        self.check([(("ascii", 3, []), ("ascii", SHARED_UNITS, []))])
        self.assertEqual(len(self.area_sizes()), 1)

    def test_a_huge_area_is_let_go_after_its_call_and_made_anew(self):
        # Past 64 MiB of UTF-16 the area is given up once the call is
        # answered; the next large call makes another.
        huge = ("latin1", (33 << 20) + 5, [[-2, [0x100]], [(33 << 20) // 2, [LOW]]])
        self.check([(("ascii", 3, []), huge)])
        hosttest.wait_until(lambda: all(size <= 64 << 20 for size in self.area_sizes()),
                            what="the host letting the huge area go")
        self.check([(("ascii", 3, []), ("bmp", 1 << 20, [[0, [HIGH]]]))])
        self.assertEqual(len(self.area_sizes()), 1)

    def test_a_nested_call_leaves_the_outer_calls_texts_as_they_came(self):
        # The outer call's texts lie in the shared area until the host has
        # them; the statement it runs makes a call with other large texts,
        # written there too.
        outer_cb = ("bmp", SHARED_UNITS * 3, [[5, [HIGH]]])
        inner_cb = ("bmp", SHARED_UNITS * 3, [[0, [0x41]]])
        inner_args = ("ascii", SHARED_UNITS * 4, [])
        statement = ("window.external.TavrineExec(build(['bmp', %d, [[0, [65]]]]), "
                     "'HostProbe', 'record', build(['ascii', %d, []]));"
                     % (inner_cb[1], inner_args[1]))
        # Large itself: a comment after the statement.
        args = '["%s //%s"]' % (statement, "x" * 40000)
        self.host.execute("window.external.TavrineExec(build(arguments[0]), 'HostProbe', "
                          "'runAtOnceThenRecord', arguments[1]);", list(outer_cb), args)
        texts = self.received()
        self.assertEqual(len(texts), 2, "the inner call's record, then the outer one's")
        self.assertEqual(texts[0], (received_form(build(inner_cb)),
                                    received_form(build(inner_args))))
        self.assertEqual(texts[1], (received_form(build(outer_cb)), args.encode("utf-16-le")))

    def test_large_texts_keep_the_error_codes(self):
        got = self.host.execute("""
            var big = build(['latin1', 1 << 20, []]), out = [];
            [[big, 'HostProbe', 'record', 5], [big, 'HostProbe', 'record'],
             ['a', 'Host\\0Probe', 'record', big], ['a', big, 'record', big],
             ['a', 'HostProbe', big, big], [big, 'HostProbe', 'record', big, big]
            ].forEach(function (args) {
              try { window.external.TavrineExec.apply(null, args); out.push(0); }
              catch (e) { out.push(e.number); }
            });
            return out;""")
        self.assertEqual(got, [-2147352571, -2147352562, -2147352573, -2147352573,
                               -2147352573, -2147352562])
        self.assertFalse(os.path.exists(self.record))


if __name__ == "__main__":
    unittest.main()
