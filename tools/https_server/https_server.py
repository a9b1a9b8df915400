"""A small HTTPS server on 127.0.0.1 for the HTTP client's tests and benchmarks.

Prints "PORT <n>" once it listens, then serves until it has answered --max-requests
requests or has been idle for --idle seconds. Every behaviour is chosen by the path and
query of the request, see Handler.routes.
"""
import argparse
import gzip
import json
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LAST_MODIFIED = "Wed, 21 Oct 2015 07:28:00 GMT"

state_lock = threading.Lock()
request_log = []
dropped = set()
served = 0
last_activity = time.monotonic()


def resource_bytes(size, seed):
    pattern = bytes((i * 7 + seed) % 251 for i in range(251 * 64))
    whole, rest = divmod(size, len(pattern))
    return pattern * whole + pattern[:rest]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True
    server_version = "loopback"
    sys_version = ""

    def log_message(self, fmt, *args):
        pass

    def record(self):
        global served, last_activity
        with state_lock:
            served += 1
            last_activity = time.monotonic()
            if self.url.path not in ("/__log", "/__reset"):
                request_log.append({
                    "method": self.command,
                    "path": self.path,
                    "headers": [[k, v] for k, v in self.headers.items()],
                })

    def send(self, status, body=b"", headers=()):
        self.send_response(status)
        names = set()
        for name, value in headers:
            self.send_header(name, value)
            names.add(name.lower())
        if "content-length" not in names:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command == "HEAD" or not body:
            return
        pace = getattr(self, "query", {}).get("pace")
        if pace is None:
            self.wfile.write(body)
            return
        # Paced: 4 KiB pieces with a pause of `pace` milliseconds after each.
        for offset in range(0, len(body), 4096):
            self.wfile.write(body[offset:offset + 4096])
            self.wfile.flush()
            time.sleep(int(pace) / 1000.0)

    def do_HEAD(self):
        self.dispatch()

    def do_GET(self):
        self.dispatch()

    def do_POST(self):
        self.dispatch()

    def dispatch(self):
        self.url = urllib.parse.urlsplit(self.path)
        self.query = dict(urllib.parse.parse_qsl(self.url.query))
        self.record()
        length = int(self.headers.get("Content-Length") or 0)
        self.body = self.rfile.read(length) if length else b""
        path = self.url.path
        for prefix, route in self.routes():
            if path == prefix or (prefix.endswith("/") and path.startswith(prefix)):
                return route()
        self.send(404, b"not found", [("Content-Type", "text/plain")])

    def routes(self):
        return [
            ("/__log", self.show_log),
            ("/__reset", self.reset_log),
            ("/ok", lambda: self.send(200, b"hello", [("Content-Type", "text/plain")])),
            ("/echo", self.echo),
            ("/empty", lambda: self.send(200, b"")),
            ("/bytes", self.sized),
            ("/gzip", self.gzipped),
            ("/slow-headers", self.slow_headers),
            ("/stall", self.stall),
            ("/drip", self.drip),
            ("/redirect", self.redirect),
            ("/redirect-http", lambda: self.send(302, b"moved", [("Location", "http://127.0.0.1:1/ok")])),
            ("/redirect-loop", lambda: self.send(302, b"", [("Location", "/redirect-loop")])),
            ("/status/", self.status),
            ("/file/", self.file),
            ("/repos/", self.releases),
        ]

    def show_log(self):
        with state_lock:
            body = json.dumps(request_log).encode()
        self.send(200, body, [("Content-Type", "application/json")])

    def reset_log(self):
        with state_lock:
            request_log.clear()
        self.send(200, b"")

    def echo(self):
        body = json.dumps({
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": self.body.decode("latin-1"),
        }).encode()
        self.send(200, body, [("Content-Type", "application/json")])

    def sized(self):
        size = int(self.query.get("size", "0"))
        self.send(200, b"x" * size, [("Content-Type", "application/octet-stream")])

    def gzipped(self):
        plain = b"compressed hello " * 100
        self.send(200, gzip.compress(plain), [("Content-Encoding", "gzip"), ("Content-Type", "text/plain")])

    def slow_headers(self):
        time.sleep(int(self.query.get("ms", "2000")) / 1000.0)
        self.send(200, b"late")

    def stall(self):
        # Announces more than it sends, then goes quiet and finally hangs up.
        sent = int(self.query.get("bytes", "1000"))
        self.send_response(200)
        self.send_header("Content-Length", str(sent * 10))
        self.end_headers()
        self.wfile.write(b"s" * sent)
        self.wfile.flush()
        time.sleep(int(self.query.get("ms", "2000")) / 1000.0)
        self.close_connection = True

    def drip(self):
        # An endless body sent in small pieces, for cancellation.
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.end_headers()
        deadline = time.monotonic() + int(self.query.get("ms", "5000")) / 1000.0
        try:
            while time.monotonic() < deadline:
                self.wfile.write(b"d" * 256)
                self.wfile.flush()
                time.sleep(0.005)
        except OSError:
            pass
        self.close_connection = True

    def redirect(self):
        self.send(int(self.query.get("code", "302")), b"moved", [("Location", self.query.get("to", "/ok"))])

    def status(self):
        code = int(self.url.path.rsplit("/", 1)[1])
        self.send(code, b"error page", [("Content-Type", "text/plain")])

    def hang_up(self):
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.close_connection = True

    def file(self):
        # /file/<validator>/<name>: a resource that supports "Range: bytes=N-" guarded by
        # If-Range. Query knobs: size, status, wrongstart, badlength, bad416, encode,
        # drop_once (hang up after that many body bytes, the first time only).
        parts = self.url.path.split("/")
        kind, name = parts[2], parts[3]
        q = self.query
        size = int(q.get("size", "200000"))
        data = resource_bytes(size, len(name))
        validators = {
            "etag": [("ETag", '"v1-%s"' % name)],
            "lastmod": [("Last-Modified", LAST_MODIFIED)],
            "weak": [("ETag", 'W/"weak-%s"' % name)],
            "weaklastmod": [("ETag", 'W/"weak-%s"' % name), ("Last-Modified", LAST_MODIFIED)],
            "none": [],
        }[kind]
        if "status" in q:
            return self.send(int(q["status"]), b"error page", [("Content-Type", "text/plain")])
        validator_value = validators[-1][1] if validators else None
        if kind == "weaklastmod":
            validator_value = LAST_MODIFIED
        rng = self.headers.get("Range")
        if_range = self.headers.get("If-Range")
        if rng and rng.startswith("bytes=") and rng.endswith("-") and (if_range is None or if_range == validator_value):
            start = int(rng[6:-1])
            if start >= size or "bad416" in q:
                total = size + 5 if "bad416" in q else size
                return self.send(416, b"", validators + [("Content-Range", "bytes */%d" % total)])
            first = start + 1 if "wrongstart" in q else start
            headers = validators + [("Content-Range", "bytes %d-%d/%d" % (first, size - 1, size))]
            body = data[first:]
            if "badlength" in q:
                headers.append(("Content-Length", str(len(body) + 1)))
                self.send_response(206)
                for k, v in headers:
                    self.send_header(k, v)
                self.end_headers()
                self.wfile.write(body)
                return self.hang_up()
            if "encode" in q:
                headers.append(("Content-Encoding", "gzip"))
            return self.send(206, body, headers)
        drop = q.get("drop_once")
        if drop is not None:
            with state_lock:
                first_time = self.path not in dropped
                dropped.add(self.path)
            if first_time:
                self.send_response(200)
                for k, v in validators:
                    self.send_header(k, v)
                self.send_header("Content-Length", str(size))
                self.end_headers()
                self.wfile.write(data[: int(drop)])
                self.wfile.flush()
                return self.hang_up()
        self.send(200, data, validators + [("Content-Type", "application/octet-stream")])

    def releases(self):
        parts = self.url.path.split("/")  # "", repos, owner, repo, releases[, latest]
        owner = urllib.parse.unquote(parts[2]) if len(parts) > 2 else ""
        if parts[-1] == "latest":
            if owner != "has-latest":
                return self.send(404, b'{"message":"Not Found"}', [("Content-Type", "application/json")])
            body = {"tag_name": "v1.0.0", "name": "Current"}
        else:
            body = [
                {"tag_name": "v9.9.9", "draft": True},
                {"tag_name": "v1.1.0", "name": "Next", "html_url": "https://example.invalid/r",
                 "body": "notes", "assets": [{"name": "a.zip", "browser_download_url": "https://example.invalid/a.zip",
                                               "digest": "sha256:00"}, 5]},
            ]
        self.send(200, json.dumps(body).encode(), [("Content-Type", "application/json")])


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--max-requests", type=int, default=1000)
    parser.add_argument("--idle", type=float, default=60.0)
    args = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(args.cert, args.key)
    server = Server(("127.0.0.1", 0), Handler)
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)

    def watchdog():
        while True:
            time.sleep(0.1)
            with state_lock:
                idle = time.monotonic() - last_activity
                count = served
            if idle > args.idle or (count >= args.max_requests and idle > 0.5):
                server.shutdown()
                return

    threading.Thread(target=watchdog, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever(poll_interval=0.1)


if __name__ == "__main__":
    main()
