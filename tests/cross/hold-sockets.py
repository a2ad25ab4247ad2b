#!/usr/bin/env python3
"""Holds N established loopback TCP connections (default 16000) until killed.

A checking tool for the Windows stage: run it beside `make test-windows` to
see that the stage's result does not depend on the sockets other programs on
the machine hold. The connections are spread over as many processes as the
open-file limit asks for (both ends of each are held). Prints "holding N
connections" once they are all up; SIGTERM or Ctrl-C ends every process.
    tests/cross/hold-sockets.py [N]
"""
import ctypes
import os
import resource
import signal
import socket
import sys

count = int(sys.argv[1]) if len(sys.argv) > 1 else 16000
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
if hard != resource.RLIM_INFINITY and soft < hard:
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    soft = hard
per_process = max(1, (soft - 64) // 2)


def hold(n, ready):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(4096)
    port = listener.getsockname()[1]
    held = []
    for _ in range(n):
        c = socket.create_connection(("127.0.0.1", port))
        s, _ = listener.accept()
        held += (c, s)
    os.write(ready, b"1")
    signal.pause()


ready_r, ready_w = os.pipe()
children = []
left = count
while left > 0:
    n = min(left, per_process)
    left -= n
    pid = os.fork()
    if pid == 0:
        os.close(ready_r)
        # Ends with the parent, however it ends (PR_SET_PDEATHSIG).
        signal.signal(signal.SIGTERM, signal.SIG_DFL)
        try:
            ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)
        except (OSError, AttributeError):
            pass
        if os.getppid() == 1:
            os._exit(0)
        try:
            hold(n, ready_w)
        finally:
            os._exit(0)
    children.append(pid)
os.close(ready_w)


def stop(*_):
    for pid in children:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    sys.exit(0)


signal.signal(signal.SIGTERM, stop)
signal.signal(signal.SIGINT, stop)
got = 0
while got < len(children):
    b = os.read(ready_r, 64)
    if not b:
        stop()
    got += len(b)
print(f"holding {count} connections in {len(children)} processes", flush=True)
while True:
    signal.pause()
