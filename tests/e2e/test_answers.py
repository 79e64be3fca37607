"""Result statements whose message is a JSON value reach the page's callback
parsed instead of evaluated: the page must see exactly what evaluating the
statement gives, in the same order as everything else posted."""
import unittest

import hosttest
from support.hostcase import start_page_host

INDEX = r"""<!doctype html>
<html><head><meta charset="utf-8"><script src="kit.js"></script></head>
<body><p>answers test page</p>
<script>
  window.FileError = {NOT_FOUND_ERR: 1};
  var ans = window.ans = {got: {}, order: []};
  // How the callback was called: a posted statement that was evaluated
  // calls it from global code, a parsed answer from a function.
  function keep(ok) {
    return function callback(id, r) {
      var lines = new Error().stack.split('\n');
      ans.got[id] = {ok: ok, r: r, parsed: !/global code/.test(lines[1] || '')};
      ans.order.push(id);
    };
  }
  ans.success = keep(true);
  ans.error = keep(false);
  ans.install = function () {
    tavrine.callbackSuccess = ans.success;
    tavrine.callbackError = ans.error;
  };
  ans.install();
  // The statement the host writes for a message.
  ans.statement = function (id, message, error, status, keepCallback) {
    return 'window.tavrine.callback' + (error ? 'Error' : 'Success') + "('" + id +
        "',{status:tavrine.callbackStatus." + (status || 'OK') + ',keepCallback:' +
        (keepCallback ? 'true' : 'false') + ',message:' + message + '});';
  };
  // Null when both values are the same to the page, else where they differ.
  ans.differ = function differ(a, b, path) {
    if (typeof a !== typeof b) return path + ': ' + typeof a + ' vs ' + typeof b;
    if (a === null || typeof a !== 'object')
      return Object.is(a, b) ? null : path + ': ' + String(a) + ' vs ' + String(b);
    if (b === null) return path + ': null';
    if (Array.isArray(a) !== Array.isArray(b)) return path + ': array';
    var pa = Object.getPrototypeOf(a), pb = Object.getPrototypeOf(b);
    var builtIn = [Object.prototype, Array.prototype, null];
    if (builtIn.indexOf(pa) >= 0 || builtIn.indexOf(pb) >= 0) {
      if (pa !== pb) return path + ': prototype';
    } else {
      var p = differ(pa, pb, path + '.<prototype>');
      if (p) return p;
    }
    var ka = Reflect.ownKeys(a), kb = Reflect.ownKeys(b);
    if (ka.join('\u0000') !== kb.join('\u0000')) return path + ': keys ' + ka + ' vs ' + kb;
    for (var i = 0; i < ka.length; i++) {
      var da = Object.getOwnPropertyDescriptor(a, ka[i]);
      var db = Object.getOwnPropertyDescriptor(b, ka[i]);
      if (da.enumerable !== db.enumerable || da.writable !== db.writable)
        return path + '.' + ka[i] + ': descriptor';
      var d = differ(da.value, db.value, path + '.' + String(ka[i]));
      if (d) return d;
    }
    return null;
  };
</script></body></html>
"""

# Message expressions as the services write them (and some they could),
# each with whether JSON writes it with the same value. A row may set the
# error form, a status and keepCallback.
MESSAGES = [
    ("{a:1,b:'x',c:[true,false,null]}", True),
    ("[1,[2,[3,[]]],{}]", True),
    ('{id:\'s1\',data:[{"n":1,"t":"a\\"b","z":null},{"n":-2,"t":"","z":null}]}', True),
    ("'it\\'s \"quoted\" \\\\ back'", True),
    ('"double \\"q\\" and \'single\'"', True),
    ("'line\\nbreak\\rreturn\\u0009tab\\b\\f'", True),
    ("'\\u2028\\u2029'", True),
    ("'raw \u2028\u2029 separators'", True),
    ("'raw \u0001 control \t tab'", True),
    ("'\\ud800 lone \\udc00 escapes \\ud83d\\ude00'", True),
    ("'astral \U0001F600 \u00e9 \u20ac'", True),
    ("''", True),
    ("[]", True),
    ("{}", True),
    ("-0", True),
    ("0", True),
    ("1e300", True),
    ("1e999", True),
    ("-1e999", True),
    ("12345678901234567890", True),
    ("0.1", True),
    ("-1.5e-7", True),
    ("2E+3", True),
    ("null", True),
    ("true", True),
    ("false", True),
    ("{a:1,a:2}", True),
    ("{'1':'one',b:2,'0':'zero'}", True),
    ("{if:1,null:2,true:3,$_:4}", True),
    ("{ spaced : [ 1 , 2 ] }", True),
    ("{__proto__:{inherited:1},own:2}", False),
    ("{'__proto__':{inherited:1}}", False),
    ('{"__proto__":[]}', False),
    ("{'\\u005f_proto__':{inherited:1}}", False),
    ("FileError.NOT_FOUND_ERR", False),
    ("{code:FileError.NOT_FOUND_ERR}", False),
    ("{1:2}", False),
    ("010", False),
    ("0x10", False),
    ("'\\x41\\0'", False),
    ("[1,]", False),
    ("[,1]", False),
    ("'x'.length", False),
]
FORMS = [  # error, status, keepCallback
    (False, "OK", False),
    (True, "ERROR", False),
    (False, "OK", True),
    (True, "IO_EXCEPTION", False),
]


class AnswersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display, cls.app, cls.host = start_page_host(INDEX, cls.addClassCleanup)

    def setUp(self):
        self.host.execute("ans.got = {}; ans.order = []; ans.install();")

    def wait_output(self, text):
        # What posted statements throw goes to the console without a
        # source line.
        hosttest.wait_until(lambda: text in self.host.output(), what=repr(text))

    def post(self, statements):
        got = self.host.execute(
            "return kit.call('HostProbe', 'postEach', [arguments[0]]);", statements)
        self.assertNotIn("error", got)

    def test_parsed_answers_give_the_page_what_evaluating_gives(self):
        # Each message twice in one post: as the host writes it, and with a
        # space after it, which no answer has, so that it is evaluated.
        cases = []
        for i, (message, json_like) in enumerate(MESSAGES):
            error, status, keep = FORMS[i % len(FORMS)]
            cases.append([message, error, status, keep, json_like])
        self.host.execute("""
            var cases = arguments[0], each = [];
            cases.forEach(function (c, i) {
              each.push(ans.statement('p' + i, c[0], c[1], c[2], c[3]));
              each.push(ans.statement('e' + i, c[0], c[1], c[2], c[3]) + ' ');
            });
            kit.call('HostProbe', 'postEach', [each]);""", cases)
        n = len(cases)
        self.host.wait_for("ans.order.length >= %d" % (2 * n))
        report = self.host.execute("""
            var cases = arguments[0], out = [];
            cases.forEach(function (c, i) {
              var p = ans.got['p' + i], e = ans.got['e' + i];
              out.push({message: c[0], parsed: p.parsed, evaluated: e.parsed,
                        ok: [p.ok, e.ok], differ: ans.differ(p.r, e.r, 'r')});
            });
            return [out, ans.order];""", cases)
        results, order = report
        expected_order = []
        for i in range(n):
            expected_order += ["p%d" % i, "e%d" % i]
        self.assertEqual(order, expected_order)
        for (message, json_like), r, (error, _, _) in zip(
                MESSAGES, results, [FORMS[i % len(FORMS)] for i in range(n)]):
            with self.subTest(message=message):
                self.assertIsNone(r["differ"])
                self.assertEqual(r["ok"], [not error, not error])
                self.assertFalse(r["evaluated"])
                self.assertEqual(r["parsed"], json_like)

    def test_big_rows_arrive_parsed_and_whole(self):
        got = self.host.execute("""
            var rows = [];
            for (var i = 0; i < 20000; i++)
              rows.push('{"id":' + i + ',"name":"row \\\\"' + i + '\\\\" \\u00e9","n":null}');
            var message = "{id:'q1',data:[" + rows.join(',') + ']}';
            kit.call('HostProbe', 'postEach', [[ans.statement('big', message)]]);
            return message.length;""")
        self.assertGreater(got, 500000)
        r = self.host.wait_for("""ans.got.big && [ans.got.big.parsed, ans.got.big.r.message.id,
            ans.got.big.r.message.data.length, ans.got.big.r.message.data[19999]]""")
        self.assertEqual(r, [True, "q1", 20000,
                             {"id": 19999, "name": 'row "19999" \u00e9', "n": None}])

    def test_callbacks_are_looked_up_when_the_answer_comes(self):
        self.post([
            "tavrine.callbackSuccess = function (id, r) { ans.order.push('replaced ' + id +"
            " ' ' + r.message.v); };",
            "window.tavrine.callbackSuccess('r1',{status:tavrine.callbackStatus.OK,"
            "keepCallback:false,message:{v:1}});",
            "ans.install();",
            "window.tavrine.callbackSuccess('r2',{status:tavrine.callbackStatus.OK,"
            "keepCallback:false,message:{v:2}});",
            # Another tavrine object altogether, then none.
            "ans.saved = window.tavrine; window.tavrine = {callbackStatus: {OK: 'ok!'},"
            " callbackSuccess: function (id, r) { ans.order.push('other ' + id + ' ' +"
            " r.status + ' ' + (this === window.tavrine)); }};",
            "window.tavrine.callbackSuccess('r3',{status:tavrine.callbackStatus.OK,"
            "keepCallback:false,message:1});",
            "delete window.tavrine;",
            "window.tavrine.callbackSuccess('r4',{status:tavrine.callbackStatus.OK,"
            "keepCallback:false,message:1});",
            "window.tavrine = ans.saved; ans.order.push('restored');",
            "window.tavrine.callbackSuccess('r5',{status:tavrine.callbackStatus.OK,"
            "keepCallback:false,message:1});",
        ])
        order = self.host.wait_for("ans.order.indexOf('r5') >= 0 && ans.order")
        self.assertEqual(order, ["replaced r1 1", "r2", "other r3 ok! true", "restored", "r5"])
        self.assertTrue(self.host.execute("return ans.got.r2.parsed && ans.got.r5.parsed"))
        # The answer that found no tavrine failed as its statement does.
        self.wait_output("CONSOLE ERROR TypeError: undefined is not an object (evaluating "
                         "'window.tavrine.callbackSuccess')")

    def test_a_callback_that_throws_is_reported_and_the_next_answer_still_comes(self):
        self.post([
            "tavrine.callbackSuccess = function (id) { if (id === 't1') throw new Error("
            "'thrown by the callback of ' + id); ans.success.apply(this, arguments); };",
            "window.tavrine.callbackSuccess('t1',{status:tavrine.callbackStatus.OK,"
            "keepCallback:false,message:[1]});",
            "window.tavrine.callbackSuccess('t2',{status:tavrine.callbackStatus.OK,"
            "keepCallback:false,message:[2]});",
        ])
        self.assertEqual(self.host.wait_for("ans.order.indexOf('t2') >= 0 && ans.order"),
                         ["t2"])
        self.assertTrue(self.host.execute("return ans.got.t2.parsed"))
        self.wait_output("CONSOLE ERROR Error: thrown by the callback of t1")

    def test_posted_statements_and_parsed_answers_keep_one_order(self):
        self.post([
            "ans.order.push('s1');",
            "window.tavrine.callbackSuccess('o1',{status:tavrine.callbackStatus.OK,"
            "keepCallback:false,message:1});",
            "ans.order.push('s2'); Promise.resolve().then(function () {"
            " ans.order.push('micro'); });",
            "window.tavrine.callbackSuccess('o2',{status:tavrine.callbackStatus.OK,"
            "keepCallback:false,message:FileError.NOT_FOUND_ERR});",
            "ans.order.push(",  # does not parse: costs only itself
            "window.tavrine.callbackError('o3',{status:tavrine.callbackStatus.ERROR,"
            "keepCallback:false,message:'x'});",
            "ans.order.push('s3');",
        ])
        order = self.host.wait_for("ans.order.indexOf('micro') >= 0 && ans.order")
        self.assertEqual(order, ["s1", "o1", "s2", "o2", "o3", "s3", "micro"])
        self.assertEqual(self.host.execute(
            "return [ans.got.o1.parsed, ans.got.o2.parsed, ans.got.o3.parsed]"),
            [True, False, True])


class LoneSurrogateTest(unittest.TestCase):
    """A text holding a lone surrogate reaches the page with it when the
    answer is parsed. The host writes such a text in its statement as an
    encoded surrogate, which the engine cannot evaluate at all."""

    def test_a_lone_surrogate_in_a_message_reaches_the_callback(self):
        with hosttest.Display() as display, hosttest.TempApp(INDEX) as app:
            host = hosttest.Host(app.root, display, binary=hosttest.test_host_path())
            try:
                host.wait_for("kit.ready")
                host.execute("""
                    kit.call('HostProbe', 'postEach', [[ans.statement('s1',
                        "{t:'a\\ud800b',u:'\\udc00'}")]]);""")
                got = host.wait_for("""ans.got.s1 && [ans.got.s1.r.message.t.length,
                    ans.got.s1.r.message.t.charCodeAt(1), ans.got.s1.r.message.u.charCodeAt(0)]""")
                self.assertEqual(got, [3, 0xD800, 0xDC00])
                # A statement the page has to evaluate still runs, with
                # U+FFFD for what the engine cannot take.
                host.execute("""kit.call('HostProbe', 'postEach', [[
                    "ans.order.push('x\ud800y');",
                    ans.statement('s2', "{t:'a\ud800b',c:FileError.NOT_FOUND_ERR}")]]);""")
                got = host.wait_for("""ans.got.s2 && [ans.order, ans.got.s2.r.message.t,
                    ans.got.s2.r.message.c]""")
                self.assertEqual(got, [["s1", "x\ufffdy", "s2"], "a\ufffdb", 1])
            finally:
                host.stop()


if __name__ == "__main__":
    unittest.main()
