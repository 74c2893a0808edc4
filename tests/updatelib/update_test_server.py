#!/usr/bin/python3
"""A small HTTP(S) server for the update library's tests, on loopback only.

Prints "PORT <n>" once it listens. Paths:
  /files/NAME          NAME from the root, with Content-Length and Last-Modified
  /nolastmod/NAME      the same without Last-Modified
  /nolength/NAME       the body without Content-Length, ended by closing
  /short/NAME          Content-Length of the whole file, half the body, then close
  /stall/NAME          headers and 10 bytes of the body, then silence
  /silent              accepts the request and never answers
  /endless             a body without Content-Length that never ends
  /trickle             a body without Content-Length, one byte every 0.1 s
  /status/CODE         that status with a short body
  /redirect?to=URL     302 to URL
Absolute-form requests ("GET http://host/path", as a proxy receives them) are
written to proxy.log in the root and then served by their path. Every request
line goes to requests.log. The server ends itself after --lifetime seconds.
"""
import argparse
import email.utils
import http.server
import os
import ssl
import sys
import threading
import time
import urllib.parse


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--bind", default="127.0.0.1")
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--lifetime", type=float, default=600)
    args = ap.parse_args()
    root = os.path.realpath(args.root)
    stop = threading.Event()

    def log(name, line):
        with open(os.path.join(root, name), "a") as f:
            f.write(line + "\n")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def file_path(self, name):
            name = urllib.parse.unquote(name)
            path = os.path.realpath(os.path.join(root, name))
            if not path.startswith(root + os.sep) or not os.path.isfile(path):
                return None
            return path

        def send_file(self, name, length=True, lastmod=True, cut=None, stall=False):
            path = self.file_path(name)
            if path is None:
                return self.send_status(404)
            size = os.path.getsize(path)
            self.send_response(200)
            if length:
                self.send_header("Content-Length", str(size))
            else:
                self.send_header("Connection", "close")
                self.close_connection = True
            if lastmod:
                self.send_header("Last-Modified", email.utils.formatdate(os.path.getmtime(path), usegmt=True))
            self.end_headers()
            with open(path, "rb") as f:
                if stall:
                    self.wfile.write(f.read(10))
                    self.wfile.flush()
                    stop.wait(60)
                    return
                if cut is not None:
                    self.wfile.write(f.read(cut))
                    self.wfile.flush()
                    self.close_connection = True
                    return
                while True:
                    block = f.read(1 << 20)
                    if not block:
                        break
                    self.wfile.write(block)

        def send_stream(self, slow):
            self.send_response(200)
            self.send_header("Connection", "close")
            self.close_connection = True
            self.end_headers()
            block = b"x" if slow else b"<!-- endless -->\n" * 4096
            deadline = time.monotonic() + 60
            try:
                while not stop.is_set() and time.monotonic() < deadline:
                    self.wfile.write(block)
                    self.wfile.flush()
                    if slow:
                        stop.wait(0.1)
            except OSError:
                pass

        def send_status(self, code):
            body = b"status %d\n" % code
            self.send_response(code)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            log("requests.log", self.requestline)
            target = self.path
            if target.startswith("http://") or target.startswith("https://"):
                log("proxy.log", target)
                parts = urllib.parse.urlsplit(target)
                target = (parts.path or "/") + ("?" + parts.query if parts.query else "")
            url = urllib.parse.urlsplit(target)
            parts = url.path.split("/", 2)
            kind = parts[1] if len(parts) > 1 else ""
            rest = parts[2] if len(parts) > 2 else ""
            if kind == "files":
                return self.send_file(rest)
            if kind == "nolastmod":
                return self.send_file(rest, lastmod=False)
            if kind == "nolength":
                return self.send_file(rest, length=False)
            if kind == "short":
                path = self.file_path(rest)
                return self.send_file(rest, cut=os.path.getsize(path) // 2 if path else 0)
            if kind == "stall":
                return self.send_file(rest, stall=True)
            if kind == "silent":
                stop.wait(60)
                return
            if kind in ("endless", "trickle"):
                return self.send_stream(kind == "trickle")
            if kind == "status":
                return self.send_status(int(rest))
            if kind == "redirect":
                to = urllib.parse.parse_qs(url.query).get("to", [""])[0]
                self.send_response(302)
                self.send_header("Location", to)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_status(404)

    class Server(http.server.ThreadingHTTPServer):
        daemon_threads = True
        allow_reuse_address = True

    server = Server((args.bind, 0), Handler)
    if args.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.cert, args.key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    threading.Timer(args.lifetime, server.shutdown).start()
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    finally:
        stop.set()
    os._exit(0)


if __name__ == "__main__":
    main()
