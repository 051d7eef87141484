#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Serves the built web app (a static folder) on the local network, for a tablet to open.

    scripts/serve-web.py [--bind ADDRESS] [--port PORT] SITE_FOLDER

Bound to the loopback address unless told another (0.0.0.0 for every interface of this machine).
Unlike Python's plain http.server it answers range requests (206 Partial Content), which a
browser's video element makes for the songs' videos, and gives WebAssembly, the web app manifest
and the videos their types. Only files inside the folder are served: a name that leads elsewhere
(through "..", a link or an absolute path) is not found.
"""

import argparse
import http.server
import os
import re
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".wasm": "application/wasm",
    ".png": "image/png",
    ".jpg": "image/jpeg",
    ".svg": "image/svg+xml",
    ".mp3": "audio/mpeg",
    ".mp4": "video/mp4",
    ".webm": "video/webm",
    ".css": "text/css; charset=utf-8",
}
CHUNK = 1 << 16
RANGE = re.compile(r"^bytes=(\d*)-(\d*)$")


def byte_range(header, size):
    """(first, last) of a single "bytes=" range within size bytes, None for the whole file, or
    "unsatisfiable"."""
    if not header:
        return None
    m = RANGE.match(header.strip())
    if not m or (m.group(1) == "" and m.group(2) == ""):
        return None  # several ranges or another unit: the whole file, as a server may answer
    if m.group(1) == "":
        length = int(m.group(2))
        if length == 0:
            return "unsatisfiable"
        return (max(0, size - length), size - 1)
    first = int(m.group(1))
    last = int(m.group(2)) if m.group(2) else size - 1
    if first >= size or last < first:
        return "unsatisfiable"
    return (first, min(last, size - 1))


class SiteHandler(http.server.BaseHTTPRequestHandler):
    root = "."
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        self.answer(send_body=True)

    def do_HEAD(self):
        self.answer(send_body=False)

    def file_for(self, url_path):
        path = urllib.parse.unquote(urllib.parse.urlsplit(url_path).path)
        if "\0" in path:
            return None
        if path.endswith("/"):
            path += "index.html"
        candidate = os.path.realpath(os.path.join(self.root, path.lstrip("/")))
        if os.path.commonpath([candidate, self.root]) != self.root or not os.path.isfile(candidate):
            return None
        return candidate

    def answer(self, send_body):
        file = self.file_for(self.path)
        if file is None:
            self.send_error(404)
            return
        size = os.path.getsize(file)
        wanted = byte_range(self.headers.get("Range"), size)
        if wanted == "unsatisfiable":
            self.send_response(416)
            self.send_header("Content-Range", "bytes */%d" % size)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        first, last = wanted if wanted else (0, size - 1)
        self.send_response(206 if wanted else 200)
        if wanted:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Type", TYPES.get(os.path.splitext(file)[1].lower(), "application/octet-stream"))
        self.send_header("Content-Length", str(max(0, last - first + 1)))
        # Asked again on every visit (a revalidation, cheap), so that a new build is found at once;
        # offline the service worker's cache answers instead.
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        if not send_body:
            return
        with open(file, "rb") as f:
            f.seek(first)
            left = last - first + 1
            while left > 0:
                block = f.read(min(CHUNK, left))
                if not block:
                    break
                self.wfile.write(block)
                left -= len(block)

    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s\n" % (self.address_string(), fmt % args))


def main():
    parser = argparse.ArgumentParser(description="Serve the built web app.")
    parser.add_argument("--bind", default="127.0.0.1", help="address to listen on (default: loopback)")
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("site", help="the site folder (build-web/site)")
    args = parser.parse_args()
    root = os.path.realpath(args.site)
    if not os.path.isfile(os.path.join(root, "index.html")):
        sys.exit("serve-web: %s holds no index.html: build it with `make web` first" % args.site)
    SiteHandler.root = root
    server = http.server.ThreadingHTTPServer((args.bind, args.port), SiteHandler)
    host, port = server.server_address[:2]
    print("Serving %s at http://%s:%d/" % (args.site, host, port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
