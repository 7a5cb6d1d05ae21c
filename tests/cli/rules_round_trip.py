#!/usr/bin/env python3
"""A recorded conversation replayed by rules made from it:

1. a Python server on 127.0.0.1 answers a fixed list of requests (one binary, one asked three
   times with a different answer each time), and wirelisk-cli, as a TCP client driven by a
   script, asks them and saves the log;
2. `log --to-rules --requests sent` turns the log into rules in a TCP server set;
3. wirelisk-cli runs that set in the background, and a Python client asks the same requests (and
   one more repeat) and must get the recorded answers byte for byte.

usage: rules_round_trip.py WIRELISK_CLI WORK_DIR
Everything is bounded in time; ports are picked free by the system; loopback only.
"""
import os
import shutil
import socket
import subprocess
import sys
import threading
import time

TIMEOUT = 20  # seconds, for each process and socket wait

EXCHANGES = [
    (b"HELLO\r\n", b"WELCOME\r\n"),
    (b"COUNT\r\n", b"ONE\r\n"),
    (bytes([0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A]), bytes([0x01, 0x03, 0x02, 0x00, 0xFF, 0xB8, 0x44])),
    (b"COUNT\r\n", b"TWO\r\n"),
    (b"COUNT\r\n", b"THREE\r\n"),
    (b"HELLO\r\n", b"WELCOME\r\n"),
]
# After the recorded ones, a repeat gets the last answer it had.
REPLAY = EXCHANGES + [(b"COUNT\r\n", b"THREE\r\n")]


def fail(text):
    sys.exit("rules_round_trip: " + text)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def read_exactly(conn, count):
    data = b""
    while len(data) < count:
        chunk = conn.recv(count - len(data))
        if not chunk:
            break
        data += chunk
    return data


def serve(listener, problems):
    """The recorded server: each request in turn, answered as EXCHANGES says, then it closes."""
    try:
        conn, _ = listener.accept()
        with conn:
            conn.settimeout(TIMEOUT)
            for request, answer in EXCHANGES:
                got = read_exactly(conn, len(request))
                if got != request:
                    problems.append("server: expected %r, got %r" % (request, got))
                    return
                conn.sendall(answer)
    except OSError as error:
        problems.append("server: %s" % error)


def lua_table(data):
    return "{" + ",".join(str(b) for b in data) + "}"


def client_script():
    requests = ",".join(lua_table(request) for request, _ in EXCHANGES)
    lengths = ",".join(str(len(answer)) for _, answer in EXCHANGES)
    return (
        "requests = {%s}\n"
        "lengths = {%s}\n"
        "step = 1\n"
        "got = 0\n"
        "function OnConnected()\n"
        "    SendData(requests[1])\n"
        "end\n"
        "function OnSendPush()\n"
        "end\n"
        "function OnTimer(id)\n"
        "end\n"
        "function OnReceive(recv)\n"
        "    got = got + #recv\n"
        "    if step <= #lengths and got >= lengths[step] then\n"
        "        got = 0\n"
        "        step = step + 1\n"
        "        if step <= #requests then\n"
        "            SendData(requests[step])\n"
        "        end\n"
        "    end\n"
        "end\n"
        "function OnDisConnected()\n"
        "end\n" % (requests, lengths))


def toml_literal(text):
    return "'''\n" + text + "'''"


def run(command):
    result = subprocess.run(command, capture_output=True, text=True, timeout=TIMEOUT)
    if result.returncode != 0:
        fail("%s gave %d:\n%s%s" % (" ".join(command), result.returncode, result.stdout, result.stderr))
    return result


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: rules_round_trip.py WIRELISK_CLI WORK_DIR")
    cli, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    # 1. The recording.
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(TIMEOUT)
    record_port = listener.getsockname()[1]
    problems = []
    server = threading.Thread(target=serve, args=(listener, problems))
    server.start()
    client_set = os.path.join(work, "client.wkt")
    with open(client_set, "w", encoding="utf-8") as f:
        f.write('[port1]\nusePort = true\ncommType = "TcpClient"\ntcpClientRemoteAddr = "127.0.0.1"\n'
                "tcpClientRemotePort = %d\nscriptOn = true\nscriptText = %s\n\n[port2]\nusePort = false\n"
                % (record_port, toml_literal(client_script())))
    recording = os.path.join(work, "recording.wkl")
    # The server closes after the last answer, which ends the client port and the run.
    run([cli, "run", client_set, "--trust", "--duration", "15", "--save-log", recording])
    server.join(TIMEOUT)
    listener.close()
    if problems:
        fail("; ".join(problems))

    # 2. The rules, in a TCP server set.
    mock_port = free_port()
    server_set = os.path.join(work, "server.wkt")
    with open(server_set, "w", encoding="utf-8") as f:
        f.write('[port1]\nusePort = true\ncommType = "TcpServer"\ntcpServerLocalPort = %d\n\n[port2]\nusePort = false\n'
                % mock_port)
    rules = os.path.join(work, "rules.wkt")
    made = run([cli, "log", recording, "--to-rules", rules, "--requests", "sent", "--set", server_set])
    if "port 1: 5 rules from 6 requests" not in made.stdout:
        fail("log --to-rules printed:\n" + made.stdout + made.stderr)

    # Refused: a port other than 1 or 2, a side other than received or sent, a binary set.
    for extra, output in ((["--port", "3"], rules), (["--requests", "both"], rules), ([], os.path.join(work, "x.wkx"))):
        refused = subprocess.run([cli, "log", recording, "--to-rules", output] + extra, capture_output=True,
                                 text=True, timeout=TIMEOUT)
        if refused.returncode != 2 or not refused.stderr.startswith("wirelisk-cli: "):
            fail("%s gave %d:\n%s" % (extra or output, refused.returncode, refused.stderr))
    # Port 2 recorded nothing: a set without rules, and a warning.
    empty = run([cli, "log", recording, "--to-rules", os.path.join(work, "empty.wkt"), "--port", "2"])
    if "port 2: 0 rules from 0 requests" not in empty.stdout or "warning: no request" not in empty.stderr:
        fail("log --to-rules --port 2 printed:\n" + empty.stdout + empty.stderr)

    # 3. The mock in place of the server, and the client replayed against it.
    mock = subprocess.Popen([cli, "run", rules, "--duration", str(TIMEOUT)], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    try:
        # The port's first record says it has begun; connects are tried until it listens.
        if not mock.stdout.readline():
            fail("the mock ended before its port began")
        drain = threading.Thread(target=mock.stdout.read, daemon=True)
        drain.start()
        conn = None
        deadline = time.monotonic() + TIMEOUT
        while conn is None:
            try:
                conn = socket.create_connection(("127.0.0.1", mock_port), timeout=TIMEOUT)
            except ConnectionRefusedError:
                if time.monotonic() > deadline or mock.poll() is not None:
                    fail("the mock does not listen on %d" % mock_port)
                time.sleep(0.05)
        with conn:
            for request, answer in REPLAY:
                conn.sendall(request)
                got = read_exactly(conn, len(answer))
                if got != answer:
                    fail("the mock answered %r with %r, not %r" % (request, got, answer))
    finally:
        mock.terminate()
        try:
            mock.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            mock.kill()
            mock.wait()
    print("rules_round_trip: %d requests answered as recorded" % len(REPLAY))


if __name__ == "__main__":
    main()
