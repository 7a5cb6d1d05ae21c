#!/usr/bin/env python3
"""The Modbus-RTU-like device mock (examples/modbus-rtu-mock.wkt) run by wirelisk-cli on one end
of a pseudo-terminal; this script is the master on the other end. It asks read holding registers
twice and read input registers once, and checks each answer byte for byte, the CRC included.

usage: modbus_mock_pty.py WIRELISK_CLI EXAMPLES_DIR
Bounded in time: each answer is awaited at most a few seconds, the runner stops by itself.
"""
import os
import select
import subprocess
import sys
import time
import tty


def crc16_modbus(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return bytes([crc & 0xFF, crc >> 8])


def frame(body):
    return bytes(body) + crc16_modbus(bytes(body))


def read_answer(fd, length, seconds):
    """What arrives within `seconds`, up to `length` bytes, plus anything right behind it."""
    data = b""
    end = time.monotonic() + seconds
    while len(data) < length:
        left = end - time.monotonic()
        if left <= 0:
            break
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            data += os.read(fd, 256)
    return data


def main():
    cli, examples = sys.argv[1], sys.argv[2]
    master, slave = os.openpty()
    tty.setraw(master)
    device = os.ttyname(slave)
    runner = subprocess.Popen(
        [cli, "run", os.path.join(examples, "modbus-rtu-mock.wkt"), "--duration", "20", "--com", "1=" + device],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        read_registers = frame([0x01, 0x03, 0x00, 0x00, 0x00, 0x02])
        # Until the runner has the device open, a request may be dropped or merged with the next:
        # ask again, a second apart (far above the 2 ms idle gap), until an answer comes.
        answer = b""
        for _ in range(15):
            os.write(master, read_registers)
            answer = read_answer(master, 9, 1.0)
            if answer:
                break
        expected_first = frame([0x01, 0x03, 0x04, 0x00, 0x2A, 0x00, 0x01])
        if answer != expected_first:
            sys.exit("modbus_mock_pty: first read answered %s, expected %s" % (answer.hex(" "), expected_first.hex(" ")))
        # The second read: register 1 counts the reads; unit 7 is answered as unit 7.
        os.write(master, frame([0x07, 0x03, 0x00, 0x00, 0x00, 0x02]))
        answer = read_answer(master, 9, 5.0)
        expected = frame([0x07, 0x03, 0x04, 0x00, 0x2A, 0x00, 0x02])
        if answer != expected:
            sys.exit("modbus_mock_pty: second read answered %s, expected %s" % (answer.hex(" "), expected.hex(" ")))
        os.write(master, frame([0x01, 0x04, 0x00, 0x00, 0x00, 0x01]))
        answer = read_answer(master, 5, 5.0)
        expected = frame([0x01, 0x84, 0x01])
        if answer != expected:
            sys.exit("modbus_mock_pty: read input registers answered %s, expected %s" % (answer.hex(" "), expected.hex(" ")))
    finally:
        runner.terminate()
        try:
            output, _ = runner.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            runner.kill()
            output, _ = runner.communicate()
        os.close(master)
        os.close(slave)
    text = output.decode("utf-8", "replace")
    if "応答ルール一致 (read input registers: illegal function)" not in text:
        sys.exit("modbus_mock_pty: the runner's log lacks the rule's record:\n" + text)
    print("modbus_mock_pty: three answers as the device gives them")


if __name__ == "__main__":
    main()
