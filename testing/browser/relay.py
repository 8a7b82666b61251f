#!/usr/bin/env python3
"""Loopback signalling relay between the far-end page in a headless browser and the test that drives it.

The page talks HTTP to this relay; the test talks files in FOLDER:
    to-page-<n>.json     written by the test (complete before it appears: renamed into place),
                         handed to the page's long poll in order (GET /recv)
    from-page-<n>.json   what the page sent (POST /send), numbered in arrival order
The page's own log lines (POST /log) go to standard output, beside the ready line
{"event":"ready","port":N}. It binds 127.0.0.1 only.

    relay.py FOLDER PAGE
"""
import http.server
import json
import os
import sys
import threading
import time

FOLDER, PAGE_FILE = sys.argv[1], sys.argv[2]
PAGE = open(PAGE_FILE, "rb").read()
LONG_POLL_SECONDS = 10
# The page is ours, but a message that big is a fault, not something to write to disk.
MAX_BODY = 1 << 20

lock = threading.Lock()
counters = {"to_page": 0, "from_page": 0}


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, code, body=b"", content_type="text/plain"):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path == "/":
            return self.reply(200, PAGE, "text/html")
        if path == "/recv":
            deadline = time.monotonic() + LONG_POLL_SECONDS
            while time.monotonic() < deadline:
                with lock:
                    name = os.path.join(FOLDER, "to-page-%d.json" % counters["to_page"])
                    if os.path.exists(name):
                        counters["to_page"] += 1
                        with open(name, "rb") as f:
                            return self.reply(200, f.read(), "application/json")
                time.sleep(0.005)
            return self.reply(204)
        self.reply(404)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", 0))
        if length < 0 or length > MAX_BODY:
            return self.reply(413)
        body = self.rfile.read(length)
        path = self.path.split("?", 1)[0]
        if path == "/log":
            print("[page]", body.decode("utf-8", "replace"), flush=True)
            return self.reply(200)
        if path == "/send":
            try:
                json.loads(body)
            except ValueError:
                return self.reply(400)
            with lock:
                n = counters["from_page"]
                counters["from_page"] = n + 1
            name = os.path.join(FOLDER, "from-page-%d.json" % n)
            with open(name + ".tmp", "wb") as f:
                f.write(body)
            os.rename(name + ".tmp", name)
            return self.reply(200)
        self.reply(404)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(json.dumps({"event": "ready", "port": server.server_address[1]}), flush=True)
server.serve_forever()
