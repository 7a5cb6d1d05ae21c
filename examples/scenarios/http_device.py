#!/usr/bin/env python3
"""A small HTTP-like device on 127.0.0.1: answers each request on a kept-alive connection.

    GET /            -> 200 with a fresh session number in "X-Session"
    GET /echo?s=N    -> 200 with body "session N"
    anything else    -> 404

Prints "ready PORT" once it listens; ends by itself after 60 s.
"""
import itertools
import socket
import sys
import threading

sessions = itertools.count(4711)


def answer(request):
    first = request.split(b"\r\n", 1)[0]
    parts = first.split(b" ")
    if len(parts) != 3 or parts[0] != b"GET":
        return b"HTTP/1.0 400 Bad Request\r\nContent-Length: 0\r\n\r\n"
    path = parts[1]
    if path == b"/":
        body = b"hello"
        extra = b"X-Session: %d\r\n" % next(sessions)
    elif path.startswith(b"/echo?s="):
        body = b"session " + path[len(b"/echo?s="):]
        extra = b""
    else:
        return b"HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n"
    return b"HTTP/1.0 200 OK\r\n" + extra + b"Content-Length: %d\r\n\r\n" % len(body) + body


def serve(connection):
    with connection:
        pending = b""
        while True:
            data = connection.recv(4096)
            if not data:
                return
            pending += data
            while b"\r\n\r\n" in pending:
                request, pending = pending.split(b"\r\n\r\n", 1)
                connection.sendall(answer(request))


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 47811
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen()
    threading.Timer(60, lambda: __import__("os")._exit(0)).start()
    print("ready", port, flush=True)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection,), daemon=True).start()


if __name__ == "__main__":
    main()
