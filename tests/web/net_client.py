#!/usr/bin/env python3
"""A second host's look at the board's server: what it can open, with and without the view
token and the pairing code. Prints one JSON object of what it saw; the test judges it.

Usage: net_client.py HOST PORT VIEW_TOKEN PAIR_CODE
"""
import base64
import http.client
import json
import os
import socket
import struct
import sys

HOST, PORT, VIEW, PAIR = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
TIMEOUT = 5


def status(path, headers=None):
    try:
        c = http.client.HTTPConnection(HOST, PORT, timeout=TIMEOUT)
        c.request("GET", path, headers=headers or {})
        return c.getresponse().status
    except OSError:
        return 0


class Reader:
    """The socket's bytes, with what came after the handshake's headers kept for the frames."""

    def __init__(self, s, rest=b""):
        self.s, self.buffer = s, rest

    def exact(self, n):
        while len(self.buffer) < n:
            chunk = self.s.recv(4096)
            if not chunk:
                raise EOFError
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data


def read_frame(r):
    head = r.exact(2)
    opcode, length = head[0] & 0x0F, head[1] & 0x7F
    if length == 126:
        length = struct.unpack(">H", r.exact(2))[0]
    elif length == 127:
        length = struct.unpack(">Q", r.exact(8))[0]
    return opcode, r.exact(length)


def send_text(s, text):
    payload = text.encode()
    mask = os.urandom(4)
    head = bytes([0x81])
    head += bytes([0x80 | len(payload)]) if len(payload) < 126 else bytes([0x80 | 126]) + struct.pack(">H", len(payload))
    s.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))


def socket_session(path, cookie=None):
    """Opens the WebSocket, asks for the backlight ON1 and reports hello's control and the answer."""
    seen = {"opened": False, "control": None, "answer": None}
    try:
        s = socket.create_connection((HOST, PORT), timeout=TIMEOUT)
    except OSError:
        return seen
    key = base64.b64encode(os.urandom(16)).decode()
    lines = [f"GET {path} HTTP/1.1", f"Host: {HOST}:{PORT}", "Upgrade: websocket", "Connection: Upgrade",
             f"Sec-WebSocket-Key: {key}", "Sec-WebSocket-Version: 13", f"Origin: http://{HOST}:{PORT}"]
    if cookie:
        lines.append(f"Cookie: {cookie}")
    s.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
    response = b""
    try:
        while b"\r\n\r\n" not in response:
            chunk = s.recv(4096)
            if not chunk:
                return seen
            response += chunk
        if b" 101 " not in response.split(b"\r\n")[0]:
            return seen
        reader = Reader(s, response.split(b"\r\n\r\n", 1)[1])
        sent = False
        while seen["answer"] is None:
            opcode, payload = read_frame(reader)
            if opcode == 8:
                break
            if opcode != 1:
                continue
            seen["opened"] = True
            m = json.loads(payload)
            if m.get("type") == "hello":
                seen["control"] = m.get("control")
            if m.get("type") == "state" and not sent:
                send_text(s, json.dumps({"v": 1, "id": 7, "cmd": "backlight", "index": 1}))
                sent = True
            if m.get("type") == "answer" and m.get("id") == 7:
                seen["answer"] = {"ok": m.get("ok"), "why": m.get("why", "")}
    except (OSError, EOFError, ValueError):
        pass
    finally:
        s.close()
    return seen


def reachable():
    try:
        socket.create_connection((HOST, PORT), timeout=TIMEOUT).close()
        return True
    except OSError:
        return False


result = {"reachable": reachable()}
if result["reachable"]:
    result.update({
        "board": status("/board"),
        "boardWithToken": status("/board?view=" + VIEW),
        "console": status("/console"),
        "consoleWrongCode": status("/console?pair=wrong"),
        "consolePaired": status("/console", {"Cookie": "k31pair=" + PAIR}),
        "socketPlain": socket_session("/ws"),
        "socketViewer": socket_session("/ws?view=" + VIEW),
        "socketPaired": socket_session("/ws", "k31pair=" + PAIR),
    })
print(json.dumps(result))
