#!/usr/bin/env python3
"""A serial device on a pseudo-terminal: for each line "PING" it answers "PONG <n>", for
"ECHO <text>" it answers "<text>". Prints "ready /dev/pts/N" (the device to hand to
`--com 1=...`); ends by itself after 60 s.
"""
import os
import select
import sys
import time
import tty


def main():
    master, slave = os.openpty()
    tty.setraw(slave)
    print("ready", os.ttyname(slave), flush=True)
    count = 0
    pending = b""
    end = time.monotonic() + 60
    while time.monotonic() < end:
        readable, _, _ = select.select([master], [], [], 0.5)
        if not readable:
            continue
        try:
            pending += os.read(master, 4096)
        except OSError:
            time.sleep(0.05)  # no side open yet
            continue
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            line = line.rstrip(b"\r")
            if line == b"PING":
                count += 1
                os.write(master, b"PONG %d\r\n" % count)
            elif line.startswith(b"ECHO "):
                os.write(master, line[5:] + b"\r\n")


if __name__ == "__main__":
    sys.exit(main())
