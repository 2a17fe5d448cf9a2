#!/usr/bin/env python3
"""A scripted client that measures `evkit lsp` (figures in bench/lsp.md):
  - on the largest legal script (65,533 one-byte commands, the image's 65,535 bytes): the time from a
    one-character didChange to its publishDiagnostics (median of 50 edits), hover and completion
    answers (median of 50 each), and the server's resident memory with the script open;
  - a workspace of 10,000 scripts: the time initialize takes to index it, and a references request
    across it;
  - while a 400 KB script over the image's limit (58,000 WAIT lines, 116,000 bytes of image) is being
    checked: hovers on another document (median and worst of 20), and the time until its diagnostics.
  - a Japanese scene of about 100 KB: the time from a one-character didChange to its diagnostics;
  - 20 edits of the largest script sent without waiting: which versions are published, and when the last;
  - with --memory: the server's resident memory over 10,000 one-character edits of the largest script
    (each waited for to its diagnostics), every 1,000 edits, and the edits' median and 99th percentile.
Usage: bench/lsp_client.py EVKIT [--edits | --memory [EDITS]]   (--edits: the edit measures alone)"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time


class Server:
    def __init__(self, evkit):
        self.process = subprocess.Popen([evkit, "lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.next_id = 0

    def send(self, message):
        data = json.dumps(message).encode()
        self.process.stdin.write(b"Content-Length: %d\r\n\r\n" % len(data) + data)
        self.process.stdin.flush()

    def read(self):
        header = b""
        while not header.endswith(b"\r\n\r\n"):
            header += self.process.stdout.read(1)
        length = int(header.split(b":")[1].split(b"\r\n")[0])
        return json.loads(self.process.stdout.read(length))

    def request(self, method, params):
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params})
        while True:
            message = self.read()
            if message.get("id") == self.next_id:
                return message

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def diagnostics_of(self, version):
        while True:
            message = self.read()
            if message.get("method") == "textDocument/publishDiagnostics" and \
                    message["params"].get("version") == version:
                return message["params"]["diagnostics"]

    def rss_kib(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def stop(self):
        self.request("shutdown", None)
        self.notify("exit", None)
        self.process.wait()


def median_ms(samples):
    return statistics.median(samples) * 1000


def open_document(evkit, uri, text):
    """A server, initialized, with the text open as version 1."""
    server = Server(evkit)
    server.request("initialize", {"capabilities": {}})
    server.notify("initialized", {})
    server.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "evscript",
                                                            "version": 1, "text": text}})
    return server


def time_edits(server, uri, edits):
    """The seconds from each edit (version, line, letter: the line's first character becomes the letter)
    to the diagnostics of its version."""
    times = []
    for version, line, letter in edits:
        start = time.perf_counter()
        server.notify("textDocument/didChange", {
            "textDocument": {"uri": uri, "version": version},
            "contentChanges": [{"range": {"start": {"line": line, "character": 0},
                                          "end": {"line": line, "character": 1}}, "text": letter}]})
        server.diagnostics_of(version)
        times.append(time.perf_counter() - start)
    return times


def largest_script(evkit):
    text = "TXTDELETE\n" * 65533
    uri = "file:///bench/1.txt"
    server = open_document(evkit, uri, text)
    assert server.diagnostics_of(1) == [], "the script is not legal"
    # Odd edits turn the line's first letter into a lower case one (an unknown command), even ones
    # turn it back.
    edits = time_edits(server, uri, [(version, (version * 1237) % 65533, "t" if version % 2 == 0 else "T")
                                     for version in range(2, 52)])
    hovers, completions = [], []
    for k in range(50):
        position = {"textDocument": {"uri": uri}, "position": {"line": k * 1000, "character": 2}}
        start = time.perf_counter()
        server.request("textDocument/hover", position)
        hovers.append(time.perf_counter() - start)
        start = time.perf_counter()
        server.request("textDocument/completion", position)
        completions.append(time.perf_counter() - start)
    rss = server.rss_kib()
    server.stop()
    return {"document_kib": len(text) / 1024, "edit_ms": median_ms(edits), "edit_max_ms": max(edits) * 1000,
            "hover_ms": median_ms(hovers), "completion_ms": median_ms(completions), "rss_kib": rss}


def memory_over_edits(evkit, count):
    text = "TXTDELETE\n" * 65533
    uri = "file:///bench/1.txt"
    server = open_document(evkit, uri, text)
    server.diagnostics_of(1)
    rss = [server.rss_kib()]
    times = []
    for start in range(2, count + 2, 1000):
        # Each even edit turns a line's first letter to lower case, the odd one after it turns it back.
        times += time_edits(server, uri, [(version, (version // 2 * 1237) % 65533, "t" if version % 2 == 0 else "T")
                                          for version in range(start, min(start + 1000, count + 2))])
        rss.append(server.rss_kib())
    server.stop()
    times.sort()
    return {"edits": count, "rss_kib_every_1000_edits": rss, "edit_ms": median_ms(times),
            "edit_p99_ms": times[int(len(times) * 0.99)] * 1000, "edit_max_ms": times[-1] * 1000}


def japanese_scene(evkit):
    """A scene of about 100 KB of Japanese text and commands (generate.py's full_scene): the time from a
    one-character didChange to its diagnostics, median and worst of 50 edits."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import generate
    text = generate.full_scene(11, 36000, 80_000).source().decode("cp932").replace("\r\n", "\n")
    lines = text.split("\n")
    commands = [i for i, line in enumerate(lines) if line[:1].isascii() and line[:1].isupper()]
    uri = "file:///bench/2.txt"
    server = open_document(evkit, uri, text)
    server.diagnostics_of(1)
    # A command's first letter to lower case, then back, on 25 lines.
    edits = []
    for version in range(2, 52):
        line = commands[(version // 2 * 37) % len(commands)]
        first = lines[line][0]
        edits.append((version, line, first.lower() if version % 2 == 0 else first))
    edits = time_edits(server, uri, edits)
    server.stop()
    return {"document_kib": len(text.encode()) / 1024, "edit_ms": median_ms(edits),
            "edit_max_ms": max(edits) * 1000}


def burst(evkit):
    """20 one-character edits of the largest script written one after another without waiting (each its
    own write, as an editor sends keystrokes that come faster than the checks): the time from the first
    to the last version's diagnostics, and the versions published (the others were never checked, or
    their results dropped)."""
    text = "TXTDELETE\n" * 65533
    uri = "file:///bench/1.txt"
    server = open_document(evkit, uri, text)
    server.diagnostics_of(1)
    start = time.perf_counter()
    for version in range(2, 22):
        server.notify("textDocument/didChange", {
            "textDocument": {"uri": uri, "version": version},
            "contentChanges": [{"range": {"start": {"line": version * 1237, "character": 0},
                                          "end": {"line": version * 1237, "character": 1}},
                                "text": "t" if version % 2 == 0 else "T"}]})
    published = []
    while not published or published[-1] != 21:
        message = server.read()
        if message.get("method") == "textDocument/publishDiagnostics":
            published.append(message["params"]["version"])
    elapsed = time.perf_counter() - start
    server.stop()
    return {"edits": 20, "to_last_diagnostics_ms": elapsed * 1000, "versions_published": published}


def large_workspace(evkit):
    with tempfile.TemporaryDirectory() as folder:
        for number in range(1, 10001):
            with open(os.path.join(folder, f"{number}.txt"), "wb") as script:
                script.write(b"ADV\r\nNAME 1\r\nMSG \"\x82\xA0\"\r\nFLAGSET %d, 1\r\nIF (FLAG(%d) == 1)\r\n"
                             b"WAIT 10\r\nENDIF\r\nGOTO %d\r\n" % (number % 500, number % 500, number % 10000 + 1))
        server = Server(evkit)
        start = time.perf_counter()
        server.request("initialize", {"capabilities": {}, "rootUri": "file://" + folder})
        indexed = time.perf_counter() - start
        server.notify("initialized", {})
        uri = "file://" + os.path.join(folder, "1.txt")
        start = time.perf_counter()
        found = server.request("textDocument/references", {
            "textDocument": {"uri": uri}, "position": {"line": 3, "character": 8},
            "context": {"includeDeclaration": False}})
        references = time.perf_counter() - start
        rss = server.rss_kib()
        server.stop()
        return {"index_ms": indexed * 1000, "references_ms": references * 1000,
                "references": len(found["result"]), "rss_kib": rss}


def busy_server(evkit):
    server = Server(evkit)
    server.request("initialize", {"capabilities": {}})
    server.notify("initialized", {})
    small = "file:///bench/2.txt"
    server.notify("textDocument/didOpen", {"textDocument": {"uri": small, "languageId": "evscript",
                                                            "version": 1, "text": "WAIT 1\n"}})
    server.diagnostics_of(1)
    large = "file:///bench/1.txt"
    start = time.perf_counter()
    server.notify("textDocument/didOpen", {"textDocument": {"uri": large, "languageId": "evscript",
                                                            "version": 7, "text": "WAIT 1\n" * 58000}})
    hovers = []
    for _ in range(20):
        position = {"textDocument": {"uri": small}, "position": {"line": 0, "character": 1}}
        asked = time.perf_counter()
        server.request("textDocument/hover", position)
        hovers.append(time.perf_counter() - asked)
    hovered = time.perf_counter() - start
    server.diagnostics_of(7)
    checked = time.perf_counter() - start
    server.stop()
    return {"hover_ms": median_ms(hovers), "hover_max_ms": max(hovers) * 1000,
            "twenty_hovers_ms": hovered * 1000, "diagnostics_ms": checked * 1000}


def main():
    evkit = sys.argv[1]
    if sys.argv[2:3] == ["--memory"]:
        count = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
        print(json.dumps({"largest_script_edits": memory_over_edits(evkit, count)}, indent=2))
        return
    if sys.argv[2:] == ["--edits"]:
        print(json.dumps({"largest_script": largest_script(evkit), "japanese_scene": japanese_scene(evkit),
                          "burst_of_20_edits": burst(evkit)}, indent=2))
        return
    print(json.dumps({"largest_script": largest_script(evkit), "japanese_scene": japanese_scene(evkit),
                      "burst_of_20_edits": burst(evkit), "workspace_10000": large_workspace(evkit),
                      "while_checking_400_kb": busy_server(evkit)},
                     indent=2))


if __name__ == "__main__":
    main()
