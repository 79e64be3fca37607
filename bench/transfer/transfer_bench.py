#!/usr/bin/env python3
"""Download and upload throughput through the service console, against the
curl command on the same local server.

Usage: transfer_bench.py <tavrine-exec> [megabytes] [runs]

The server runs in threads of this process on 127.0.0.1: downloads are
sent with sendfile, uploads are read into a reused buffer and dropped, so
the server is not what limits either side. The console is started once;
its time is taken from writing the call to reading its answer. curl's time
is its own time_total. Both write the download to the same folder and read
the upload from the same file. The best of the runs is reported.
"""
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.server.file
        size = os.path.getsize(path)
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        self.wfile.flush()
        with open(path, "rb") as f:
            offset = 0
            while offset < size:
                offset += os.sendfile(self.connection.fileno(), f.fileno(), offset,
                                      size - offset)

    def do_POST(self):
        left = int(self.headers["Content-Length"])
        buf = bytearray(1 << 20)
        view = memoryview(buf)
        while left > 0:
            n = self.rfile.readinto(view[:min(left, len(buf))])
            if not n:
                break
            left -= n
        body = b"ok"
        self.send_response(200 if left == 0 else 400)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def curl_time(args):
    out = subprocess.run(["curl", "-s", "-S", "--noproxy", "*", "-w", "%{time_total}"] + args,
                         stdout=subprocess.PIPE, check=True).stdout
    return float(out.decode().split()[-1])


def main():
    exe = sys.argv[1]
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    home = tempfile.mkdtemp(prefix="tavrine-bench-")
    try:
        data = os.path.join(home, "data")
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=data,
                   XDG_CONFIG_HOME=os.path.join(home, "config"), TMPDIR=home)
        for name in ("http_proxy", "https_proxy", "all_proxy", "no_proxy"):
            env.pop(name, None)
        root = os.path.join(data, "Tavrine", "fs", "persistent")
        os.makedirs(root)
        source = os.path.join(home, "source.bin")
        with open(source, "wb") as f:
            chunk = os.urandom(1 << 20)
            for _ in range(megabytes):
                f.write(chunk)
        size = os.path.getsize(source)

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        server.daemon_threads = True
        server.file = source
        threading.Thread(target=server.serve_forever, daemon=True).start()
        url = "http://127.0.0.1:%d" % server.server_address[1]

        console = subprocess.Popen([exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)

        def call(action, args):
            line = json.dumps(["B", "FileTransfer", action,
                               json.dumps(args, separators=(",", ":"))]) + "\n"
            start = time.monotonic()
            console.stdin.write(line.encode())
            console.stdin.flush()
            answer = json.loads(console.stdout.readline())
            elapsed = time.monotonic() - start
            statement = answer["statements"][0]
            if "callbackSuccess" not in statement:
                raise RuntimeError(statement)
            return elapsed

        target = os.path.join(root, "down.bin")
        curl_target = os.path.join(root, "curl-down.bin")
        down, curl_down, up, curl_up = [], [], [], []
        for _ in range(runs):
            down.append(call("download", [url + "/big", "file://" + target]))
            curl_down.append(curl_time(["-o", curl_target, url + "/big"]))
            if os.path.getsize(target) != size or os.path.getsize(curl_target) != size:
                raise RuntimeError("download incomplete")
            up.append(call("upload", ["file://" + target, url + "/up", None, None, None, None,
                                      None, None]))
            curl_up.append(curl_time(["-o", "/dev/null", "-H", "Expect:", "-F",
                                      "uploaded_name=@%s;filename=uploaded_file;"
                                      "type=application/octet-stream" % target, url + "/up"]))
        console.stdin.close()
        console.wait()
        server.shutdown()

        def line(what, seconds, reference):
            mbps = size / seconds / 1e6
            ratio = reference / seconds
            print("%-18s %7.3f s  %8.1f MB/s  %5.2fx curl" % (what, seconds, mbps, ratio))

        print("file size %.1f MB, best of %d runs" % (size / 1e6, runs))
        line("download console", min(down), min(curl_down))
        line("download curl", min(curl_down), min(curl_down))
        line("upload console", min(up), min(curl_up))
        line("upload curl", min(curl_up), min(curl_up))
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
