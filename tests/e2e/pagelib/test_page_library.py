"""The page library (sdk/js) in the real host: a page that uses only the
library calls its wrappers against the real services; each success keeps
the shape the reference gives, each failure reaches the promise as a
rejected Error with its code, the code's name and the service and
action; kept-callback readings arrive until cleared.

TAVRINE_PAGE_LIBRARY names another folder holding tavrine.js and
tavrine.mjs (to try an older copy against these tests)."""
import http.server
import json
import os
import re
import shutil
import threading
import unittest

import hosttest

SOURCE = os.environ.get("TAVRINE_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..", ".."))
LIBRARY = os.environ.get("TAVRINE_PAGE_LIBRARY") or os.path.join(SOURCE, "sdk", "js")
HERE = os.path.dirname(os.path.abspath(__file__))
# Sensors with an Industrial I/O bus but no motion or compass device: the
# services make readings up, about a hundred a second.
SYSFS = os.path.join(SOURCE, "tests", "fixtures", "sysfs", "iio-no-motion")

INDEX = """<!doctype html>
<html><head><meta charset="utf-8">
<script src="tavrine.js"></script>
<script src="cases.js"></script>
<script type="module">
import lib, {File, Storage, TavrineError} from './tavrine.mjs';
window.moduleForm = {same: lib === window.tavrine, file: File === lib.File,
                     storage: Storage === lib.Storage, error: TavrineError === lib.TavrineError};
</script>
</head><body><p>page library</p></body></html>
"""

MEMBER_NOT_FOUND = -2147352573  # DISP_E_MEMBERNOTFOUND as a signed number
E_FAIL = -2147467259


class Server(http.server.BaseHTTPRequestHandler):
    """GET /notes.txt gives hello; POST /upload answers ok; all else 404."""

    def do_GET(self):
        if self.path == "/notes.txt":
            self.answer(200, b"hello")
        else:
            self.answer(404, b"missing")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.rfile.read(length)
        self.answer(200 if self.path == "/upload" else 500, b"ok")

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def make_app():
    app = hosttest.TempApp(INDEX, kit=False)
    for name in ("tavrine.js", "tavrine.mjs"):
        shutil.copy(os.path.join(LIBRARY, name), os.path.join(app.www, name))
    shutil.copy(os.path.join(HERE, "pages", "cases.js"), os.path.join(app.www, "cases.js"))
    return app


def start_host(app, display):
    host = hosttest.Host(app.root, display, env={
        "TAVRINE_SYSFS_ROOT": SYSFS, "no_proxy": "127.0.0.1", "NO_PROXY": "127.0.0.1"})
    try:
        host.wait_for("window.ready")
    except Exception:
        host.stop()
        raise
    return host


class PageLibraryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = hosttest.Display(1280, 1024)
        cls.addClassCleanup(cls.display.close)
        cls.app = make_app()
        cls.addClassCleanup(cls.app.cleanup)
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Server)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.addClassCleanup(cls.server.server_close)
        cls.addClassCleanup(cls.server.shutdown)
        cls.base = "http://127.0.0.1:%d" % cls.server.server_address[1]
        cls.host = start_host(cls.app, cls.display)
        cls.addClassCleanup(cls.host.stop)

    def run_js(self, body):
        """The outcome of an async function with `body` run in the page."""
        return self.host.execute_async(
            "var done = arguments[arguments.length - 1];"
            "settle(async function () { %s }).then(done);" % body)

    def value(self, body):
        outcome = self.run_js(body)
        self.assertTrue(outcome["ok"], outcome)
        return outcome["value"]

    def test_module_form_is_the_same_library(self):
        self.assertEqual(self.host.wait_for("window.moduleForm"),
                         {"same": True, "file": True, "storage": True, "error": True})

    def test_file_entries_and_content(self):
        got = self.value("""
            var fs = await tavrine.File.requestFileSystem(tavrine.File.PERSISTENT);
            var root = fs.root;
            var dir = await root.getDirectory('lib-notes', {create: true});
            var file = await dir.getFile('a.txt', {create: true});
            var written = await file.write('h\\u00e9llo\\nworld');
            var text = await file.readAsText();
            var data = await tavrine.File.readAsDataURL(file);
            var meta = await file.file();
            var stamp = await file.getMetadata();
            var listed = await dir.createReader().readEntries();
            var copy = await file.copyTo(dir, 'b.txt');
            var moved = await copy.moveTo(root, 'c.txt');
            var parent = await moved.getParent();
            var truncated = await moved.truncate(2);
            var resolved = await tavrine.File.resolveLocalFileSystemURI(moved.fullPath);
            var removed = await moved.remove();
            var gone = await dir.removeRecursively();
            var temporary = await tavrine.File.requestFileSystem(tavrine.File.TEMPORARY);
            return {fsName: fs.name, rootName: root.name, rootIsDir: root instanceof tavrine.File.DirectoryEntry,
                    dirPath: dir.fullPath, fileIsFile: file instanceof tavrine.File.FileEntry,
                    written: written, text: text, data: data, size: meta.size, type: meta.type,
                    modifiedIsDate: meta.lastModifiedDate instanceof Date,
                    stampIsDate: stamp.modificationTime instanceof Date,
                    listed: listed.map(function (e) { return e.name + (e.isFile ? ':file' : ':dir'); }),
                    copyName: copy.name, movedPath: moved.fullPath, parentPath: parent.fullPath,
                    rootPath: root.fullPath, truncated: truncated, resolvedName: resolved.name,
                    removed: removed, gone: gone, temporaryName: temporary.name};
        """)
        self.assertEqual(got["fsName"], "persistent")
        self.assertEqual(got["rootName"], "/")
        self.assertTrue(got["rootIsDir"])
        self.assertTrue(got["fileIsFile"])
        # The paths are file URLs.
        self.assertTrue(got["rootPath"].startswith("file:///"), got["rootPath"])
        self.assertEqual(got["dirPath"], got["rootPath"] + "/lib-notes")
        self.assertEqual(got["written"], 12)  # bytes of UTF-8
        self.assertEqual(got["text"], "h\u00e9llo\nworld")
        self.assertEqual(got["data"], "data:text/plain;base64,aMOpbGxvCndvcmxk")
        self.assertEqual((got["size"], got["type"]), (12, "text/plain"))
        self.assertTrue(got["modifiedIsDate"])
        self.assertTrue(got["stampIsDate"])
        self.assertEqual(got["listed"], ["a.txt:file"])
        self.assertEqual(got["copyName"], "b.txt")
        self.assertEqual(got["movedPath"], got["rootPath"] + "/c.txt")
        self.assertEqual(got["parentPath"], got["rootPath"])
        self.assertEqual(got["truncated"], 2)
        self.assertEqual(got["resolvedName"], "c.txt")
        self.assertIsNone(got["removed"])
        self.assertIsNone(got["gone"])
        self.assertEqual(got["temporaryName"], "temporary")

    def test_storage_rows_and_transactions(self):
        got = self.value("""
            var db = await tavrine.Storage.openDatabase('library-test');
            var again = await tavrine.Storage.openDatabase('library-test', '1.0', 'again', 1024);
            var made = await db.executeSql('CREATE TABLE IF NOT EXISTS notes(id INTEGER PRIMARY KEY, text)');
            await db.executeSql('DELETE FROM notes');
            var inserted = await db.executeSql('INSERT INTO notes(text) VALUES(?)', ['it\\'s "one"']);
            var committed = await db.transaction(async function (tx) {
              await tx.executeSql('INSERT INTO notes(text) VALUES(?)', ['two']);
              await tx.executeSql('INSERT INTO notes(text) VALUES(?)', [null]);
              return 'done';
            });
            var rolledBack = await settle(function () {
              return db.transaction(async function (tx) {
                await tx.executeSql('INSERT INTO notes(text) VALUES(?)', ['never']);
                throw new Error('changed my mind');
              });
            });
            var rows = await db.executeSql('SELECT id, text FROM notes ORDER BY id');
            await tavrine.Storage.removeDatabase('library-test');
            return {handleIsNumber: typeof db.handle === 'number', sameHandle: again.handle === db.handle,
                    made: made, inserted: inserted, committed: committed,
                    rolledBack: rolledBack, rows: rows};
        """)
        self.assertTrue(got["handleIsNumber"])
        self.assertTrue(got["sameHandle"])
        self.assertEqual(got["made"], [])
        self.assertEqual(got["inserted"], [])
        self.assertEqual(got["committed"], "done")
        self.assertFalse(got["rolledBack"]["ok"])
        self.assertIn("changed my mind", got["rolledBack"]["message"])
        self.assertEqual(got["rows"], [{"id": 1, "text": 'it\'s "one"'}, {"id": 2, "text": "two"},
                                       {"id": 3, "text": None}])

    def test_device_network_notification_teskcore_answers(self):
        got = self.value("""
            return {device: await tavrine.Device.getDeviceInfo(),
                    network: await tavrine.NetworkStatus.getConnectionInfo(),
                    beep: await tavrine.Notification.beep(0),
                    vibrate: await tavrine.Notification.vibrate(10),
                    hash: await tavrine.TeskCore.getDeviceHash(),
                    full: await tavrine.TeskCore.getFullSreenStatus(),
                    isFull: await tavrine.Platform.isFullScreen(),
                    off: await tavrine.Platform.backButtonEventOff(),
                    on: await tavrine.Platform.backButtonEventOn()};
        """)
        device = got["device"]
        self.assertRegex(device["uuid"], r"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
        self.assertEqual((device["platform"], device["tavrine"]), ("Windows", "2.1.0"))
        self.assertRegex(device["version"], r"^\d+\.\d+$")
        self.assertIn(got["network"], ("none", "ethernet", "wifi", "unknown"))
        self.assertRegex(got["hash"], r"^\{[0-9a-fA-F-]{36}\}$")
        self.assertEqual((got["full"], got["isFull"]), (0, False))
        for name in ("beep", "vibrate", "off", "on"):
            self.assertIsNone(got[name], name)

    def test_transfer_download_and_upload(self):
        got = self.value("""
            var root = await persistentRoot();
            var progress = [];
            var entry = await tavrine.FileTransfer.download('%(base)s/notes.txt', root.fullPath + '/dl.txt',
                                                            {onProgress: function (e) { progress.push(e); }});
            var text = await entry.readAsText();
            var report = await tavrine.FileTransfer.upload(entry, '%(base)s/upload',
                                                           {fileName: 'dl.txt', params: {note: 'x'},
                                                            onProgress: function (e) { progress.push(e); }});
            await entry.remove();
            return {isFile: entry instanceof tavrine.File.FileEntry, name: entry.name, text: text,
                    report: report, progress: progress};
        """ % {"base": self.base})
        self.assertTrue(got["isFile"])
        self.assertEqual((got["name"], got["text"]), ("dl.txt", "hello"))
        self.assertEqual(got["report"], {"responseCode": 200, "response": "ok", "bytesSent": 5})
        self.assertEqual(got["progress"], [{"lengthComputable": True, "loaded": 5, "total": 5}] * 2)

    # One failure per service: (what the page runs, service, action, kind,
    # code name, code).
    ERRORS = [
        ("return tavrine.File.readAsText('/no/such/file.txt');",
         "File", "readAsText", "FileError", "ENCODING_ERR", 5),
        ("return (await persistentRoot()).getFile('missing.txt');",
         "File", "getFile", "FileError", "NOT_FOUND_ERR", 1),
        ("var root = await persistentRoot(); await root.getFile('taken.txt', {create: true});"
         "return root.getFile('taken.txt', {create: true, exclusive: true});",
         "File", "getFile", "FileError", "PATH_EXISTS_ERR", 12),
        ("var root = await persistentRoot(); await root.getFile('plain.txt', {create: true});"
         "return root.getDirectory('plain.txt');",
         "File", "getDirectory", "FileError", "TYPE_MISMATCH_ERR", 11),
        ("return (await persistentRoot()).remove();",
         "File", "remove", "FileError", "NO_MODIFICATION_ALLOWED_ERR", 6),
        ("return tavrine.File.requestFileSystem(1, 4611686018427387904);",
         "File", "requestFileSystem", "FileError", "QUOTA_EXCEEDED_ERR", 10),
        ("return tavrine.exec('File', 'GetFile', []);",
         "File", "GetFile", "HRESULT", "DISP_E_MEMBERNOTFOUND", MEMBER_NOT_FOUND),
        ("return tavrine.exec('File', 'readAsText', [1]);",
         "File", "readAsText", "HRESULT", "E_FAIL", E_FAIL),
        ("return tavrine.FileTransfer.download('%(base)s/absent', (await persistentRoot()).fullPath + '/x');",
         "FileTransfer", "download", "FileTransferError", "CONNECTION_ERR", 3),
        ("return tavrine.FileTransfer.download('%(base)s/notes.txt', 'file:///no/such/root/x');",
         "FileTransfer", "download", "FileTransferError", "FILE_NOT_FOUND_ERR", 1),
        ("return tavrine.FileTransfer.upload(await persistentRoot(), '%(base)s/upload');",
         "FileTransfer", "upload", "FileTransferError", "FILE_NOT_FOUND_ERR", 1),
        ("var db = await tavrine.Storage.openDatabase('errors'); return db.executeSql('SELEC 1');",
         "Storage", "executeSql", "SQLError", "SYNTAX_ERR", 5),
        ("var db = await tavrine.Storage.openDatabase('errors');"
         "await db.executeSql('CREATE TABLE IF NOT EXISTS once(a UNIQUE)');"
         "await db.executeSql('INSERT OR IGNORE INTO once VALUES(1)');"
         "return db.executeSql('INSERT INTO once VALUES(1)');",
         "Storage", "executeSql", "SQLError", "DATABASE_ERR", 1),
        ("return tavrine.Storage.openDatabase('no/slash');",
         "Storage", "openDatabase", "HRESULT", "E_FAIL", E_FAIL),
        ("return tavrine.exec('Notification', 'alert', [1, 2, 3]);",
         "Notification", "alert", "HRESULT", "0xFFFFFFFF", -1),
        ("return tavrine.exec('Device', 'getdeviceinfo', []);",
         "Device", "getdeviceinfo", "HRESULT", "DISP_E_MEMBERNOTFOUND", MEMBER_NOT_FOUND),
        ("return tavrine.exec('NetworkStatus', 'GetConnectionInfo', []);",
         "NetworkStatus", "GetConnectionInfo", "HRESULT", "DISP_E_MEMBERNOTFOUND", MEMBER_NOT_FOUND),
        ("return tavrine.exec('Platform', 'BackButtonEventOn', []);",
         "Platform", "BackButtonEventOn", "HRESULT", "DISP_E_MEMBERNOTFOUND", MEMBER_NOT_FOUND),
        ("return tavrine.exec('Accelerometer', 'Stop', []);",
         "Accelerometer", "Stop", "HRESULT", "DISP_E_MEMBERNOTFOUND", MEMBER_NOT_FOUND),
        ("return tavrine.exec('Compass', 'stop', []);",
         "Compass", "stop", "HRESULT", "DISP_E_MEMBERNOTFOUND", MEMBER_NOT_FOUND),
        ("return tavrine.exec('Camera', 'takePicture', []);",
         "Camera", "takePicture", "HRESULT", "DISP_E_MEMBERNOTFOUND", MEMBER_NOT_FOUND),
        ("return tavrine.exec('Capture', 'captureimage', []);",
         "Capture", "captureimage", "HRESULT", "DISP_E_MEMBERNOTFOUND", MEMBER_NOT_FOUND),
        ("return tavrine.TeskCore.getAppJs();",
         "TeskCore", "getAppJs", "Status", "IO_EXCEPTION", 6),
        ("return tavrine.TeskCore.executeAppCode('not scrambled');",
         "TeskCore", "executeAppCode", "Status", "ERROR", 9),
        ("return tavrine.exec('TeskCore', 'getFullScreenStatus', []);",
         "TeskCore", "getFullScreenStatus", "Status", "ERROR", 9),
    ]

    def test_failures_reject_with_their_code(self):
        for body, service, action, kind, code_name, code in self.ERRORS:
            with self.subTest(service=service, action=action, code=code_name):
                got = self.run_js(body % {"base": self.base})
                self.assertFalse(got["ok"], got)
                self.assertTrue(got["isError"] and got["isTavrineError"], got)
                self.assertEqual((got["name"], got["service"], got["action"]),
                                 ("TavrineError", service, action))
                self.assertEqual((got["kind"], got["codeName"], got["code"]), (kind, code_name, code))
                self.assertIn("%s.%s failed: %s (%d)" % (service, action, code_name, code),
                              got["message"])
        # The error statements name FileError and SQLError: with the
        # library they run, so nothing threw inside them. (The key
        # statement "$(window).keydown();" names jQuery, which this page
        # does not load.)
        thrown = [line for line in self.host.output().splitlines()
                  if "ReferenceError" in line and "variable: $" not in line]
        self.assertEqual(thrown, [])

    def test_error_answers_settle_the_plain_exec(self):
        # The answers of File and Storage name FileError and SQLError; a
        # page script without them never sees these promises settle.
        cases = [
            ("tavrine.exec('File', 'readAsText', ['/no/such/file.txt', 'UTF-8'])", "ENCODING_ERR"),
            ("tavrine.exec('Storage', 'executeSql', [tavrine.call('Storage', 'openDatabase', "
             "['plain', '1.0', 'plain', 0]), 'SELEC 1', [], 'p1'])", "SYNTAX_ERR"),
        ]
        for call, code_name in cases:
            with self.subTest(code=code_name):
                got = self.host.execute_async(
                    "var done = arguments[0];"
                    "Promise.race([settle(function () { return %s; }),"
                    "              new Promise(function (r) { setTimeout(r, 5000, 'unsettled'); })])"
                    ".then(done);" % call)
                self.assertNotEqual(got, "unsettled")
                self.assertTrue(got["isError"], got)
                self.assertEqual(got["codeName"], code_name)

    def test_error_details(self):
        transfer = self.run_js("return tavrine.FileTransfer.download('%s/absent', "
                               "(await persistentRoot()).fullPath + '/y');" % self.base)
        self.assertEqual(transfer["httpStatus"], 404)
        sql = self.run_js("var db = await tavrine.Storage.openDatabase('errors');"
                          "return db.executeSql('SELEC 1');")
        self.assertEqual(sql["status"], 9)
        self.assertTrue(sql["message"].endswith("Syntax error"), sql["message"])
        # The plain form gets the same answers, and the constants by name.
        plain = self.value("""
            return await new Promise(function (resolve) {
              tavrine.call('File', 'readAsText', ['/no/such/file.txt', 'UTF-8'], null,
                           function (message, status) { resolve([message, status]); });
            }).then(function (m) { return m.concat([FileError.ENCODING_ERR, SQLError.SYNTAX_ERR,
                                                    FileTransferError.CONNECTION_ERR]); });
        """)
        self.assertEqual(plain, [5, 9, 5, 5, 3])

    def sensor(self, name, start):
        self.host.execute("watchSensor(%s, %s);" % (json.dumps(name), start))
        return self.host.wait_for("readings[%s].count >= 5 && readings[%s].last"
                                  % (json.dumps(name), json.dumps(name)))

    def frozen_after_clear(self, name):
        self.assertTrue(self.run_js("return readings[%s].watch.clear();" % json.dumps(name))["ok"])
        count = self.host.execute("return readings[%s].count;" % json.dumps(name))
        # Later round trips run after any reading already on its way.
        for _ in range(3):
            self.value("return tavrine.Device.getDeviceInfo();")
        self.assertEqual(self.host.execute("return readings[%s].count;" % json.dumps(name)), count)
        self.assertFalse(self.host.execute("return readings[%s].watch.active;" % json.dumps(name)))

    def test_accelerometer_readings_until_cleared(self):
        last = self.sensor("acc", "tavrine.Accelerometer.start")
        self.assertEqual(sorted(last), ["x", "y", "z"])
        for axis in "xyz":
            self.assertTrue(-1.0 <= last[axis] <= 1.0, last)
        # A second watch takes the readings from the first.
        self.sensor("acc2", "tavrine.Accelerometer.start")
        self.assertFalse(self.host.execute("return readings.acc.watch.active;"))
        first = self.host.execute("return readings.acc.count;")
        self.host.wait_for("readings.acc2.count >= 10")
        self.assertEqual(self.host.execute("return readings.acc.count;"), first)
        self.frozen_after_clear("acc2")

    def test_compass_readings_until_cleared(self):
        last = self.sensor("compass", "tavrine.Compass.getHeading")
        self.assertEqual(list(last), ["magneticHeading"])
        self.frozen_after_clear("compass")

    def test_backbutton_follows_platform_switch(self):
        def press(expect_back):
            before = self.host.execute("return [counts.backbutton, counts.keydown];")
            self.host.key("BackSpace")
            self.host.wait_for("counts.keydown > %d" % before[1])
            self.assertEqual(self.host.execute("return counts.backbutton;"),
                             before[0] + (1 if expect_back else 0))
        press(True)
        self.value("return tavrine.Platform.backButtonEventOff();")
        press(False)
        self.value("return tavrine.Platform.backButtonEventOn();")
        press(True)

    def test_full_screen_through_platform(self):
        self.value("return tavrine.Platform.enterFullScreen();")
        hosttest.wait_until(lambda: self.value("return tavrine.Platform.isFullScreen();"),
                            what="full screen")
        self.value("return tavrine.Platform.leaveFullScreen();")
        hosttest.wait_until(lambda: not self.value("return tavrine.Platform.isFullScreen();"),
                            what="normal window")

    def xdotool(self, *args):
        return self.display.input.run(*args)

    # Dialogs answered from the keyboard: (call, title, keys, answer).
    DIALOGS = [
        ("tavrine.Notification.alert('Saved.', 'Lib alert', 'OK,Later')", "Lib alert", ["Escape"], -1),
        ("tavrine.Notification.confirm('Keep?', 'Lib confirm', ['Keep', 'Drop'])", "Lib confirm",
         ["Tab", "Tab", "space"], 2),
        # Enter with no button focused is the dialog's OK command: -98.
        ("tavrine.Notification.alert('Enter', 'Lib enter')", "Lib enter", ["Return"], -98),
        ("tavrine.TeskCore.showInputDialog('Colour?', 'Lib input', 'Red,Green')", "Lib input",
         ["Tab", "space"], 0),
        ("tavrine.TeskCore.showInputDialog('Colour?', 'Lib input enter', 'Red,Green')",
         "Lib input enter", ["Return"], -99),
    ]

    def test_dialogs_answer_the_button(self):
        self.host.activate()
        for call, title, keys, answer in self.DIALOGS:
            with self.subTest(title=title):
                # The call blocks the page until the dialog ends: started from
                # a timer, after the driver's script has returned.
                self.host.execute("window.dialogOutcome = null; setTimeout(function () {"
                                  "settle(function () { return %s; }).then(function (o) {"
                                  "window.dialogOutcome = o; }); }, 200);" % call)
                window = hosttest.wait_until(
                    lambda: self.display.input.search("^%s$" % title),
                    what="the dialog")[0]
                self.xdotool("windowfocus", "--sync", window)
                self.xdotool("key", "--delay", "50", *keys)
                self.assertEqual(self.host.wait_for("window.dialogOutcome"), {"ok": True, "value": answer})


class CaptureLibraryTest(unittest.TestCase):
    """The capture window answers when it closes (no camera here: the
    answer names the folder alone); a request that captureAudio drops is
    rejected instead of waiting for ever."""

    def setUp(self):
        self.display = hosttest.Display(1280, 1024)
        self.addCleanup(self.display.close)
        self.app = make_app()
        self.addCleanup(self.app.cleanup)
        self.host = start_host(self.app, self.display)
        self.addCleanup(self.host.stop)

    def close_capture_window(self, slot):
        # The toolbar's buttons stand one below the other at the right edge;
        # close is the last (photo mode: the third).
        _, _, width, _ = self.host.client_geometry()
        self.host.click(width - 32 + 16, slot * 25 + 10)

    def test_picture_answer_and_dropped_request(self):
        self.host.execute("window.capture = null; settle(function () {"
                          "return tavrine.Camera.getPicture(); }).then(function (o) {"
                          "window.capture = o; });")
        hosttest.wait_until(lambda: self.close_capture_window(2) or
                            self.host.execute("return window.capture"), what="the capture answer")
        got = self.host.execute("return window.capture")
        self.assertTrue(got["ok"], got)
        self.assertEqual(len(got["value"]), 1)
        self.assertRegex(got["value"][0]["fullPath"], r"^file://.*/$")
        dropped = self.host.execute_async(
            "var done = arguments[0];"
            "var image = settle(function () { return tavrine.Capture.captureImage(); });"
            "var audio = settle(function () { return tavrine.Capture.captureAudio(); });"
            "Promise.all([image, audio]).then(done);")
        self.assertEqual((dropped[0]["ok"], dropped[0]["codeName"], dropped[0]["action"]),
                         (False, "NO_RESULT", "captureImage"))
        self.assertEqual(dropped[1], {"ok": True, "value": None})


if __name__ == "__main__":
    unittest.main()
