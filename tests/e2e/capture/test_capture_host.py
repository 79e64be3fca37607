"""The capture window over the page in the real host, with the test
cameras of the test device plugin: photos, recordings, the answers the
page gets and the window's place over the main window."""
import json
import os
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

import hosttest

INDEX = """<!doctype html>
<html><head><meta charset="utf-8"><script src="kit.js"></script></head>
<body style="margin:0;background:#f00"><img id="shot"></body></html>
"""

CAMERA = "camera: USB Cam = video/x-raw,format=YUY2,width=320,height=240,framerate=30/1"
# Another shape, so that the preview shows which camera runs.
CAMERA_2 = "camera: USB Cam 2 = video/x-raw,format=YUY2,width=640,height=360,framerate=30/1"
MICROPHONE = "microphone: Desk Mic"
SCREEN = (1280, 1024)
TOOLBAR = 32
BUTTON_HEIGHT = 25
BUTTON_LEFT = 4  # the pictures' place in the toolbar
RECORD, STOP, PHOTO, SETTINGS, CLOSE = range(5)
BUTTON_GROUND = 56  # grey under the pictures' transparent parts
DISABLED_ALPHA = 0.35
DIALOG_UNITS = (350, 130)  # the settings dialog's client size in dialog units


def read_png_rgba(path):
    """The rows of an 8-bit RGBA PNG as lists of (r, g, b, a)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    i, idat = 8, b""
    while i < len(data):
        n, kind = struct.unpack(">I4s", data[i:i + 8])
        body = data[i + 8:i + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 6), "not 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        i += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), width * 4, [], bytes(width * 4)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b = prev[x]
            c = prev[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + 4]) for x in range(0, stride, 4)])
        prev = bytes(line)
    return rows


# The toolbar's pictures as the program ships them.
STRIP = read_png_rgba(os.path.join(os.environ.get("TAVRINE_SOURCE_DIR", ""), "resources",
                                   "toolbar.png"))


def jpeg_size(path):
    """(width, height) from the frame header; None for an unfinished file."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.endswith(b"\xff\xd9"):
        return None
    i = 2
    while i + 9 <= len(data) and data[i] == 0xFF:
        marker = data[i + 1]
        if marker in (0xC0, 0xC1, 0xC2):
            height, width = struct.unpack(">HH", data[i + 5:i + 9])
            return width, height
        i += 2 + struct.unpack(">H", data[i + 2:i + 4])[0]
    return None


def boxes(data, start, end):
    while start + 8 <= end:
        size, kind = struct.unpack(">I4s", data[start:start + 8])
        if size < 8:
            return
        yield kind, start, size
        start += size


def child(data, kind, start, size):
    for k, s, n in boxes(data, start + 8, start + size):
        if k == kind:
            return s, n
    return None


def movie_times(path):
    """The movie header's time scale and duration, and each track header's
    duration (in the movie's time scale)."""
    with open(path, "rb") as f:
        data = f.read()
    moov = next((s, n) for k, s, n in boxes(data, 0, len(data)) if k == b"moov")
    mvhd, _ = child(data, b"mvhd", *moov)
    if data[mvhd + 8] == 1:
        scale, duration = struct.unpack(">IQ", data[mvhd + 28:mvhd + 40])
    else:
        scale, duration = struct.unpack(">II", data[mvhd + 20:mvhd + 28])
    tracks = []
    for k, s, n in boxes(data, moov[0] + 8, moov[0] + moov[1]):
        if k == b"trak":
            tkhd, _ = child(data, b"tkhd", s, n)
            if data[tkhd + 8] == 1:
                tracks.append(struct.unpack(">Q", data[tkhd + 36:tkhd + 44])[0])
            else:
                tracks.append(struct.unpack(">I", data[tkhd + 28:tkhd + 32])[0])
    return scale, duration, tracks


def streams(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                          "stream=codec_type,codec_name,profile,level,sample_rate,channels",
                          "-of", "json", path], capture_output=True, text=True, check=True).stdout
    return {s["codec_type"]: s for s in json.loads(out)["streams"]}


def light(rgb):
    return min(rgb) > 200


def dark(rgb):
    return max(rgb) < 30


class CaptureHostTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = hosttest.Display(*SCREEN)
        cls.addClassCleanup(cls.display.close)
        cls.app = hosttest.TempApp(INDEX)
        cls.addClassCleanup(cls.app.cleanup)

    def start(self, *devices, home=None, env=None):
        """Starts the host with these test devices in a new home, or again
        in the home of an earlier start."""
        if home is None:
            home = hosttest.Home()
            self.addCleanup(home.cleanup)
        self.home = home
        self.folder = os.path.join(home.tmp, "tavrine-%d" % os.geteuid())
        full = {"TAVRINE_TEST_DEVICES": "\n".join(devices)}
        full.update(env or {})
        self.host = hosttest.Host(self.app.root, self.display, home=home, env=full)
        self.addCleanup(self.host.stop)
        self.host.wait_for("kit.ready")
        self.host.activate()

    def request(self, service, action):
        answer = self.host.execute("return kit.call(arguments[0], arguments[1], [])",
                                   service, action)
        self.assertIsNone(answer.get("error"), answer)
        return answer["id"]

    def wait_pixels(self, check, what):
        return hosttest.wait_until(lambda: check(self.host.screen_pixels()), what=what)

    def button(self, pixels, slot):
        """The middle of a toolbar button, counting the shown ones."""
        return pixels.width - TOOLBAR + 16, slot * BUTTON_HEIGHT + 12

    def button_shows(self, p, slot, image, enabled=True):
        """Whether the button in this place shows that picture of the strip,
        every pixel, over the button's ground (faded when disabled)."""
        x0, y0 = p.width - TOOLBAR + BUTTON_LEFT, slot * BUTTON_HEIGHT
        share = 1.0 if enabled else DISABLED_ALPHA
        for y in range(24):
            for x in range(24):
                r, g, b, a = STRIP[y][image * 24 + x]
                alpha = share * a / 255
                want = [BUTTON_GROUND + alpha * (c - BUTTON_GROUND) for c in (r, g, b)]
                seen = p.at(x0 + x, y0 + y)
                if any(abs(s - w) > 3 for s, w in zip(seen, want)):
                    return False
        return True

    def xdotool(self, *args):
        return self.host.input.run(*args).split()

    def wait_dialog(self):
        dialog = hosttest.wait_until(lambda: self.xdotool("search", "--name",
                                                          "^Capture Settings$"),
                                     what="the Capture Settings dialog")[-1]
        self.xdotool("windowactivate", "--sync", dialog)
        return dialog

    def wait_dialog_closed(self):
        hosttest.wait_until(lambda: not self.xdotool("search", "--name", "^Capture Settings$"),
                            what="the dialog to close")

    def click_dialog(self, dialog, x, y):
        """A click at a place of the dialog's layout, in dialog units."""
        geometry = dict(line.split("=", 1) for line in
                        self.xdotool("getwindowgeometry", "--shell", dialog))
        px = round(x * int(geometry["WIDTH"]) / DIALOG_UNITS[0])
        py = round(y * int(geometry["HEIGHT"]) / DIALOG_UNITS[1])
        self.xdotool("mousemove", "--window", dialog, str(px), str(py), "click", "1")

    def host_windows(self):
        return len(self.xdotool("search", "--onlyvisible", "--pid", str(self.host.proc.pid)))

    def cancel_settings(self):
        self.wait_dialog()
        self.xdotool("key", "Escape")
        self.wait_dialog_closed()

    def click_button(self, slot):
        self.host.click(*self.button(self.host.screen_pixels(), slot))

    def showing_test_picture(self, p, size=(320, 240)):
        # The test picture's bars, scaled into the preview with their shape
        # kept: white at the left, blue at the right, black around them;
        # the toolbar's close button beside them (the third in both modes).
        preview = p.width - TOOLBAR
        scale = min(preview / size[0], p.height / size[1])
        w, h = size[0] * scale, size[1] * scale
        x0, y0 = (preview - w) / 2, (p.height - h) / 2
        left = p.at(int(x0 + w / 20), int(y0 + h / 4))
        right = p.at(int(x0 + w - w / 20), int(y0 + h / 4))
        blue = right[2] > 200 and max(right[:2]) < 60
        # Just outside the picture, where there is room: black.
        outside = [(int(x0 + w / 20), int(y0) - 4), (int(x0) - 4, int(y0 + h / 4))]
        edges = all(dark(p.at(x, y)) for x, y in outside if x >= 0 and y >= 0)
        return light(left) and blue and edges and self.button_shows(p, 2, CLOSE) and p

    def wait_picture(self, size=(320, 240)):
        return self.wait_pixels(lambda p: self.showing_test_picture(p, size),
                                "the picture of the %d x %d camera" % size)

    def wait_result(self, callback_id):
        self.host.wait_for("kit.results[%r]" % callback_id)
        return self.host.execute("return kit.results[arguments[0]]", callback_id)

    def files(self, ext):
        return sorted(n for n in os.listdir(self.folder) if n.endswith(ext))

    def url(self, name=""):
        return "file://%s/%s" % (self.folder, name)

    def take_photo(self):
        """Clicks the photo button; gives the name of the photo once it is
        complete. Earlier photos go, so that the new one is the only one."""
        for old in self.files(".jpg"):
            os.unlink(os.path.join(self.folder, old))
        self.click_button(0)
        return hosttest.wait_until(
            lambda: self.files(".jpg") and
            jpeg_size(os.path.join(self.folder, self.files(".jpg")[0])) and
            self.files(".jpg")[0], what="the photo")

    def test_photo_requests_show_the_camera_and_answer_the_last_photo(self):
        self.start(CAMERA, MICROPHONE)
        taken = None
        for service, action in (("Camera", "getPicture"), ("Capture", "captureImage")):
            with self.subTest(action=action):
                cb = self.request(service, action)
                p = self.wait_picture()
                # Over the page: where the picture leaves room, black, not the page's red.
                self.assertEqual(p.at(p.width // 2, p.height - 3), (0, 0, 0))
                # The right button stops the preview for the settings dialog;
                # cancelled, the preview starts again.
                self.host.click(100, 100, button=3)
                self.cancel_settings()
                self.wait_picture()
                name = self.take_photo()
                self.assertEqual(jpeg_size(os.path.join(self.folder, name)), (320, 240))
                self.assertEqual(os.stat(self.folder).st_mode & 0o777, 0o700)
                self.click_button(2)
                result = self.wait_result(cb)
                self.assertEqual(result, {"ok": True, "status": 1, "keepCallback": False,
                                          "message": [{"fullPath": self.url(name)}]})
                self.wait_pixels(lambda p: p.at(p.width // 2, p.height - 3) == (255, 0, 0),
                                 "the page again")
                self.host.execute("document.getElementById('shot').src = arguments[0];",
                                  result["message"][0]["fullPath"])
                self.assertEqual(self.host.wait_for(
                    "document.getElementById('shot').naturalWidth"), 320)
                taken = name
        # Closed without a photo: the earlier file is named again.
        cb = self.request("Capture", "captureImage")
        self.wait_picture()
        self.click_button(2)
        self.assertEqual(self.wait_result(cb)["message"], [{"fullPath": self.url(taken)}])

    def test_the_camera_chosen_in_the_settings_is_used_and_kept(self):
        devices = (CAMERA, CAMERA_2, MICROPHONE)
        self.start(*devices)
        cb = self.request("Camera", "getPicture")
        self.wait_picture((320, 240))
        # The settings button, clicked with the pointer; the camera list
        # dropped with the pointer and the second camera taken from it.
        self.click_button(1)
        dialog = self.wait_dialog()
        windows = self.host_windows()
        self.click_dialog(dialog, 85 + 125, 11 + 5)
        hosttest.wait_until(lambda: self.host_windows() > windows, what="the dropped camera list")
        self.xdotool("key", "--delay", "30", "Down", "Return")
        hosttest.wait_until(lambda: self.host_windows() == windows, what="the list to close")
        self.click_dialog(dialog, 236 + 25, 109 + 7)  # OK
        self.wait_dialog_closed()
        # The preview starts again from the chosen camera.
        self.wait_picture((640, 360))
        self.assertEqual(jpeg_size(os.path.join(self.folder, self.take_photo())), (640, 360))
        self.click_button(2)
        self.wait_result(cb)
        # The next request, and the next run, which reads the stored choice.
        for again in ("request", "run"):
            with self.subTest(again=again):
                if again == "run":
                    self.host.stop()
                    self.start(*devices, home=self.home)
                cb = self.request("Capture", "captureImage")
                self.wait_picture((640, 360))
                name = self.take_photo()
                self.assertEqual(jpeg_size(os.path.join(self.folder, name)), (640, 360))
                self.click_button(2)
                self.assertEqual(self.wait_result(cb)["message"], [{"fullPath": self.url(name)}])

    def record(self, seconds):
        """Records from a video window's preview; gives the seconds between
        the record and stop clicks as the test saw them."""
        p = self.wait_picture()
        self.assertTrue(self.button_shows(p, 0, RECORD))
        self.assertTrue(self.button_shows(p, 1, SETTINGS))
        self.click_button(0)
        started = time.monotonic()
        # Recording: stop in the record button's place, settings disabled.
        p = self.wait_pixels(lambda p: self.button_shows(p, 0, STOP) and p, "the stop button")
        self.assertTrue(self.button_shows(p, 1, SETTINGS, enabled=False))
        self.assertFalse(self.button_shows(p, 1, SETTINGS))
        time.sleep(max(0, started + seconds - time.monotonic()))
        return started

    def test_recording_is_h264_and_aac_with_the_measured_duration(self):
        self.start(CAMERA, MICROPHONE)
        cb = self.request("Capture", "captureVideo")
        started = self.record(3)
        self.click_button(0)
        stopped = time.monotonic()
        self.wait_pixels(lambda p: self.button_shows(p, 0, RECORD) and
                         self.button_shows(p, 1, SETTINGS), "the record button again")
        self.click_button(2)
        [name] = self.files(".mp4")
        self.assertEqual(self.wait_result(cb)["message"], [{"fullPath": self.url(name)}])
        path = os.path.join(self.folder, name)
        s = streams(path)
        self.assertEqual((s["video"]["codec_name"], s["video"]["profile"], s["video"]["level"]),
                         ("h264", "Main", 41))
        self.assertEqual((s["audio"]["codec_name"], s["audio"]["sample_rate"],
                          s["audio"]["channels"]), ("aac", "48000", 2))
        # The movie header holds the time the host measured, in 100 ns units
        # divided by 10 000 000 / time scale: within what the clicks allow.
        scale, duration, tracks = movie_times(path)
        measured = duration * (10000000 // scale) / 1e7
        self.assertLessEqual(measured, stopped - started + 0.3)
        self.assertGreater(measured, stopped - started - 1.0)
        self.assertEqual(len(tracks), 2)

    def test_closing_while_recording_leaves_the_file_as_written(self):
        self.start(CAMERA, MICROPHONE)
        cb = self.request("Capture", "captureVideo")
        self.record(1.5)
        self.click_button(2)
        [name] = self.files(".mp4")
        self.assertEqual(self.wait_result(cb)["message"], [{"fullPath": self.url(name)}])
        path = os.path.join(self.folder, name)
        self.assertEqual(set(streams(path)), {"video", "audio"})
        # The writer's own duration: that of the longest track.
        scale, duration, tracks = movie_times(path)
        self.assertEqual(duration, max(tracks))

    def test_without_a_camera_the_preview_is_black_and_nothing_is_saved(self):
        self.start(MICROPHONE)
        cb = self.request("Camera", "getPicture")
        p = self.wait_pixels(lambda p: self.button_shows(p, 0, PHOTO) and p, "the toolbar")
        for x, y in ((20, 20), (p.width // 2, p.height // 2), (p.width - TOOLBAR - 20, 200)):
            self.assertEqual(p.at(x, y), (0, 0, 0))
        self.click_button(0)
        # Closing stops the frames (a photo asked for is written by then)
        # and answers: the answer comes after whatever the click did.
        self.click_button(2)
        self.assertEqual(self.wait_result(cb)["message"], [{"fullPath": self.url()}])
        self.assertEqual(os.listdir(self.folder), [])

    def base_plugins_only(self):
        """The environment of a machine with only GStreamer's own and its
        base plugins (no encoder, no MP4 writer), with a registry of its
        own; the test device plugin still comes from GST_PLUGIN_PATH."""
        folder = tempfile.mkdtemp(prefix="tavrine-gst-base-")
        self.addCleanup(shutil.rmtree, folder, True)
        listed = subprocess.run(["dpkg", "-L", "libgstreamer1.0-0", "gstreamer1.0-plugins-base"],
                                capture_output=True, text=True, check=True).stdout.split()
        for path in listed:
            if "/gstreamer-1.0/" in path and path.endswith(".so"):
                os.symlink(path, os.path.join(folder, os.path.basename(path)))
        return {"GST_PLUGIN_SYSTEM_PATH_1_0": folder, "GST_PLUGIN_SYSTEM_PATH": folder,
                "GST_REGISTRY": os.path.join(folder, "registry.bin"), "TAVRINE_LOG": "1"}

    def wait_log(self, text):
        """The host's output once it holds `text`."""
        return hosttest.wait_until(lambda: text in self.host.output() and self.host.output(),
                                   what=repr(text))

    def test_a_recording_without_an_encoder_names_no_file(self):
        self.start(CAMERA, MICROPHONE, env=self.base_plugins_only())
        cb = self.request("Capture", "captureVideo")
        self.record(0.5)
        self.click_button(0)
        self.wait_pixels(lambda p: self.button_shows(p, 0, RECORD), "the record button again")
        self.click_button(2)
        # Nothing was captured: the answer names the folder, as after a
        # window closed without capturing; the log says why.
        self.assertEqual(self.wait_result(cb)["message"], [{"fullPath": self.url()}])
        self.assertEqual(self.files(".mp4"), [])
        log = self.host.output()
        self.assertRegex(log, r"tavrine: Capture recording %s/\d{8}-\d{6}\.mp4: "
                         r"no H\.264 encoder element\n" % re.escape(self.folder))
        self.assertIn(": no AAC encoder element\n", log)

    def test_a_photo_that_cannot_be_written_is_not_named(self):
        self.start(CAMERA, env={"TAVRINE_LOG": "1"})
        cb = self.request("Camera", "getPicture")
        self.wait_picture()
        taken = self.take_photo()
        # Where the next photos go, for the next minute, a folder stands:
        # the photo cannot be written. (From the second after the photo
        # just taken, so that its own name stays free.)
        now = time.time()
        hosttest.wait_until(lambda: int(time.time()) > int(now), what="the next second")
        start = int(time.time())
        for t in range(start, start + 60):
            os.mkdir(os.path.join(self.folder, time.strftime("%Y%m%d-%H%M%S.jpg",
                                                             time.localtime(t))))
        self.click_button(0)
        log = self.wait_log(": open failed: Is a directory (errno 21)\n")
        self.click_button(2)
        # The answer names the photo that was written, not the one that failed.
        self.assertEqual(self.wait_result(cb)["message"], [{"fullPath": self.url(taken)}])
        self.assertRegex(log, r"tavrine: Capture photo %s/\d{8}-\d{6}\.jpg: open failed: "
                         r"Is a directory \(errno 21\)\n" % re.escape(self.folder))

    def test_capture_audio_drops_the_waiting_request(self):
        self.start(CAMERA)
        cb = self.request("Camera", "getPicture")
        self.wait_picture()
        self.assertEqual(self.host.execute(
            "return kit.call('Capture', 'captureAudio', []).value"), None)
        self.click_button(2)
        self.wait_pixels(lambda p: p.at(p.width // 2, p.height - 3) == (255, 0, 0),
                         "the page again")
        # A later answer has arrived; the dropped request never gets one.
        marker = self.request("Capture", "captureAudio")
        done = self.request("Device", "getDeviceInfo")
        self.wait_result(done)
        results = self.host.execute("return Object.keys(kit.results)")
        self.assertNotIn(cb, results)
        self.assertNotIn(marker, results)

    def test_the_window_follows_the_main_window_with_the_toolbar_at_the_right(self):
        self.start(CAMERA)
        self.request("Camera", "getPicture")
        self.wait_picture()
        self.host._xdotool("windowsize", "--sync", str(self.host.window_id()), "800", "600")
        p = self.wait_pixels(lambda p: p.width == 800 and self.showing_test_picture(p),
                             "the picture at 800 x 600")
        self.assertEqual(p.height, 600)
        self.host.key("F11")
        self.wait_pixels(lambda p: p.width == SCREEN[0] and p.height == SCREEN[1] and
                         self.showing_test_picture(p), "the picture in full screen")
        self.host.key("F11")
        self.wait_pixels(lambda p: p.width == 800 and self.showing_test_picture(p),
                         "the picture after full screen")


if __name__ == "__main__":
    unittest.main()
