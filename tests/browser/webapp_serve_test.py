# SPDX-License-Identifier: GPL-3.0-or-later
"""The web app's server (scripts/serve-web.py): ranges as a video element asks for them, the
types a browser insists on, loopback unless told otherwise, and nothing outside the site."""

import http.client
import os
import re
import subprocess
import sys
import tempfile
import unittest

SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "serve-web.py")
BODY = bytes(range(256)) * 4  # 1024 bytes, each offset telling its place


class ServeWeb(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        site = os.path.join(cls.work.name, "site")
        os.makedirs(os.path.join(site, "videos"))
        for name, data in [("index.html", b"<!doctype html>"), ("videos/song.mp4", BODY),
                           ("nobbelo.wasm", b"\0asm"), ("manifest.webmanifest", b"{}")]:
            with open(os.path.join(site, name), "wb") as f:
                f.write(data)
        with open(os.path.join(cls.work.name, "secret.txt"), "w") as f:
            f.write("not the site's")
        os.symlink(os.path.join(cls.work.name, "secret.txt"), os.path.join(site, "link.txt"))
        cls.server = subprocess.Popen([sys.executable, SERVE, "--port", "0", site],
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        first = cls.server.stdout.readline()
        m = re.search(r"http://([\d.]+):(\d+)/", first)
        if not m:
            cls.server.kill()
            raise AssertionError("the server said: " + first)
        cls.host, cls.port = m.group(1), int(m.group(2))

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait()
        cls.work.cleanup()

    def ask(self, path, method="GET", range_=None):
        connection = http.client.HTTPConnection(self.host, self.port, timeout=60)
        headers = {"Range": range_} if range_ else {}
        connection.request(method, path, headers=headers)
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response, body

    def test_bound_to_loopback_unless_told(self):
        self.assertEqual(self.host, "127.0.0.1")

    def test_ranges_of_a_video(self):
        cases = [
            (None, 200, BODY, None),
            ("bytes=0-", 206, BODY, "bytes 0-1023/1024"),
            ("bytes=10-19", 206, BODY[10:20], "bytes 10-19/1024"),
            ("bytes=1000-5000", 206, BODY[1000:], "bytes 1000-1023/1024"),
            ("bytes=-24", 206, BODY[-24:], "bytes 1000-1023/1024"),
            ("bytes=1024-", 416, b"", "bytes */1024"),
            ("bytes=20-10", 416, b"", "bytes */1024"),
            ("bytes=0-1,5-6", 200, BODY, None),  # several ranges: the whole file, as allowed
        ]
        for range_, status, body, content_range in cases:
            with self.subTest(range_=range_):
                response, got = self.ask("/videos/song.mp4", range_=range_)
                self.assertEqual(response.status, status)
                self.assertEqual(got, body)
                self.assertEqual(response.getheader("Content-Range"), content_range)
                if status != 416:
                    self.assertEqual(response.getheader("Accept-Ranges"), "bytes")
                    self.assertEqual(response.getheader("Content-Type"), "video/mp4")

    def test_a_head_request_has_no_body(self):
        response, body = self.ask("/videos/song.mp4", method="HEAD")
        self.assertEqual((response.status, body, response.getheader("Content-Length")), (200, b"", "1024"))

    def test_types_a_browser_insists_on(self):
        for path, kind in [("/nobbelo.wasm", "application/wasm"),
                           ("/manifest.webmanifest", "application/manifest+json"),
                           ("/", "text/html; charset=utf-8"), ("/index.html?language=dk", "text/html; charset=utf-8")]:
            with self.subTest(path=path):
                response, _ = self.ask(path)
                self.assertEqual((response.status, response.getheader("Content-Type")), (200, kind))

    def test_nothing_outside_the_site(self):
        for path in ["/../secret.txt", "/%2e%2e/secret.txt", "/videos/..%2f..%2fsecret.txt", "/link.txt",
                     "//etc/passwd", "/videos", "/missing.png", "/index.html%00.png"]:
            with self.subTest(path=path):
                response, body = self.ask(path)
                self.assertEqual(response.status, 404)
                self.assertNotIn(b"not the site's", body)


if __name__ == "__main__":
    unittest.main()
