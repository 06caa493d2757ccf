#!/usr/bin/env python3
"""Opens many connections to an HTTP port, each sending one GET and reading until the server
closes, and counts the answers that arrived whole (status 200 and as many body bytes as
Content-Length says). Bounded: THREADS x PER_THREAD connections, 10 s time-out each.

    answer_check.py <port> [threads] [per_thread]
"""
import socket
import sys
import threading

port = int(sys.argv[1])
threads = int(sys.argv[2]) if len(sys.argv) > 2 else 20
per_thread = int(sys.argv[3]) if len(sys.argv) > 3 else 500
request = b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"
counts = {"whole": 0, "broken": 0, "reset": 0}
lock = threading.Lock()


def one():
    data = b""
    outcome = "broken"
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
            s.sendall(request)
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
    except ConnectionResetError:
        outcome = "reset"
    except OSError:
        pass
    head, sep, body = data.partition(b"\r\n\r\n")
    if sep and head.startswith(b"HTTP/1.1 200 OK\r\n"):
        for line in head.split(b"\r\n"):
            if line.lower().startswith(b"content-length:") and int(line.split(b":", 1)[1]) == len(body):
                outcome = "whole"
    with lock:
        counts[outcome] += 1


def worker():
    for _ in range(per_thread):
        one()


pool = [threading.Thread(target=worker) for _ in range(threads)]
for t in pool:
    t.start()
for t in pool:
    t.join()
print(f"whole={counts['whole']} broken={counts['broken']} reset={counts['reset']}")
