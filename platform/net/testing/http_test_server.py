"""A small HTTP server for the download tests, on 127.0.0.1 at a free port.

Usage: http_test_server.py <folder>. Prints the port on the first line of its output and
serves until it is killed:
  /file/<name>        the file <name> of <folder>, with its Content-Length
  /nolength/<name>    the same file without Content-Length (the end of the body is the close)
  /missing            404
  /truncated          announces 1000 bytes, sends 100 and closes
  /bytes/<n>          <n> bytes with Content-Length
  /redirect/<path>    302 to /<path> of this server
  /redirect-file      302 to file:///etc/hostname
  /redirect-loop      302 to itself
  /chain/<n>          <n> redirects in a row (302 to /chain/<n-1>), then 100 bytes
  /redirect-nowhere   302 without a Location
  /slow               announces 100000 bytes and sends 10 every 50 ms
  /nolength-bytes/<n> <n> bytes without Content-Length
  /endless            a body without Content-Length that never ends, sent as fast as it goes
  /chunked-endless    an HTTP/1.1 chunked body that never ends, sent as fast as it goes
  /redirect-endless   302 to /bytes/100 whose body never ends
  /drip               announces 100000 bytes and sends one every 200 ms
  /stall              announces 1000 bytes, sends 10 and then nothing for a minute
"""
import http.server
import os
import sys
import time

FOLDER = sys.argv[1] if len(sys.argv) > 1 else "."


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def send_body(self, body, length=True):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, target):
        self.send_response(302)
        self.send_header("Location", target)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        path = self.path
        try:
            if path.startswith("/file/") or path.startswith("/nolength/"):
                name = os.path.basename(path.split("/", 2)[2])
                with open(os.path.join(FOLDER, name), "rb") as f:
                    body = f.read()
                self.send_body(body, length=path.startswith("/file/"))
            elif path == "/truncated":
                self.send_response(200)
                self.send_header("Content-Length", "1000")
                self.end_headers()
                self.wfile.write(b"x" * 100)
                self.wfile.flush()
                self.close_connection = True
            elif path.startswith("/bytes/"):
                self.send_body(b"b" * int(path[len("/bytes/"):]))
            elif path.startswith("/redirect/"):
                self.redirect("/" + path[len("/redirect/"):])
            elif path == "/redirect-file":
                self.redirect("file:///etc/hostname")
            elif path == "/redirect-loop":
                self.redirect("/redirect-loop")
            elif path.startswith("/chain/"):
                left = int(path[len("/chain/"):])
                if left > 0:
                    self.redirect("/chain/%d" % (left - 1))
                else:
                    self.send_body(b"c" * 100)
            elif path == "/redirect-nowhere":
                self.send_response(302)
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif path == "/slow":
                self.send_response(200)
                self.send_header("Content-Length", "100000")
                self.end_headers()
                for _ in range(10000):
                    self.wfile.write(b"s" * 10)
                    self.wfile.flush()
                    time.sleep(0.05)
            elif path.startswith("/nolength-bytes/"):
                self.send_body(b"n" * int(path[len("/nolength-bytes/"):]), length=False)
            elif path == "/endless" or path == "/redirect-endless":
                if path == "/endless":
                    self.send_response(200)
                else:
                    self.send_response(302)
                    self.send_header("Location", "/bytes/100")
                self.end_headers()
                block = b"e" * 65536
                while True:
                    self.wfile.write(block)
            elif path == "/chunked-endless":
                self.protocol_version = "HTTP/1.1"
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.send_header("Connection", "close")
                self.end_headers()
                chunk = b"%x\r\n" % 65536 + b"k" * 65536 + b"\r\n"
                while True:
                    self.wfile.write(chunk)
            elif path == "/drip":
                self.send_response(200)
                self.send_header("Content-Length", "100000")
                self.end_headers()
                for _ in range(100000):
                    self.wfile.write(b"d")
                    self.wfile.flush()
                    time.sleep(0.2)
            elif path == "/stall":
                self.send_response(200)
                self.send_header("Content-Length", "1000")
                self.end_headers()
                self.wfile.write(b"s" * 10)
                self.wfile.flush()
                time.sleep(60)
            else:
                self.send_error(404)
        except (BrokenPipeError, ConnectionResetError):
            pass
        except OSError:
            self.send_error(404)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
