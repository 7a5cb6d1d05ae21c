#!/usr/bin/env python3
"""Runs a command next to a peer program: starts the peer, waits for its first output line
("ready DETAIL"), runs the command with every "{detail}" in it replaced by DETAIL, stops the peer
and exits with the command's status. The peers here are the examples' devices:

    examples/scenarios/with_peer.py examples/scenarios/http_device.py 47811 -- \
        build/wirelisk-cli test examples/scenarios/http.wkt --junit out.xml
    examples/scenarios/with_peer.py examples/scenarios/serial_device.py -- \
        build/wirelisk-cli test examples/scenarios/serial.wkt --com 1={detail}
"""
import subprocess
import sys


def main():
    if "--" not in sys.argv:
        sys.exit("usage: with_peer.py PEER [ARGS...] -- COMMAND [ARGS...]")
    split = sys.argv.index("--")
    peer_command = [sys.executable] + sys.argv[1:split]
    command = sys.argv[split + 1:]
    peer = subprocess.Popen(peer_command, stdout=subprocess.PIPE, text=True)
    try:
        line = peer.stdout.readline().split()
        if len(line) < 1 or line[0] != "ready":
            sys.exit("with_peer.py: the peer did not start")
        detail = line[1] if len(line) > 1 else ""
        status = subprocess.call([part.replace("{detail}", detail) for part in command], timeout=120)
    finally:
        peer.terminate()
        try:
            peer.wait(timeout=5)
        except subprocess.TimeoutExpired:
            peer.kill()
    sys.exit(status)


if __name__ == "__main__":
    main()
