#!/usr/bin/env python3
"""A scripted JSON-RPC session against the real `evkit lsp`: framing (split and joined frames, bad
headers, bad bodies), the errors of the protocol, a document's diagnostics and the lifecycle up to the
exit status; then a workspace whose inputs break the rule of outputs. Usage: session.py EVKIT"""
import json
import os
import subprocess
import sys
import tempfile


def body(message):
    return json.dumps(message).encode()


def frame(message):
    data = body(message)
    return b"Content-Length: %d\r\n\r\n" % len(data) + data


class Server:
    def __init__(self, evkit, log):
        self.process = subprocess.Popen([evkit, "lsp", "--log", log], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE)

    def write(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def read(self):
        header = b""
        while not header.endswith(b"\r\n\r\n"):
            byte = self.process.stdout.read(1)
            if not byte:
                raise AssertionError("the server closed its output")
            header += byte
        fields = dict(line.split(b": ", 1) for line in header.strip().split(b"\r\n"))
        assert list(fields) == [b"Content-Length"], header
        return json.loads(self.process.stdout.read(int(fields[b"Content-Length"])))

    def expect(self, wanted):
        got = self.read()
        for key, value in wanted.items():
            assert got.get(key) == value, f"{key}: wanted {value!r}, got {got!r}"
        return got


class ErrorCode(dict):
    """Compares equal to an error object of that code, whatever its message."""
    def __init__(self, code):
        super().__init__(code=code)

    def __eq__(self, other):
        return isinstance(other, dict) and other.get("code") == self["code"]


def error(id_, code):
    return {"id": id_, "error": ErrorCode(code)}


def main():
    evkit = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        server = Server(evkit, folder + "/lsp.log")
        # A request before initialize, in a frame given in two writes.
        data = frame({"jsonrpc": "2.0", "id": 1, "method": "textDocument/hover", "params": {}})
        server.write(data[:10])
        server.write(data[10:])
        server.expect(error(1, -32002))
        server.write(frame({"jsonrpc": "2.0", "id": 2, "method": "initialize",
                            "params": {"capabilities": {}, "rootUri": None}}))
        got = server.expect({"id": 2})
        assert got["result"]["capabilities"]["positionEncoding"] == "utf-16", got
        # Two frames in one write, the second a notification; then the errors of the protocol.
        server.write(frame({"jsonrpc": "2.0", "method": "initialized", "params": {}}) +
                     frame({"jsonrpc": "2.0", "id": 3, "method": "no/such"}))
        server.expect(error(3, -32601))
        server.write(b"Content-Length: 5\r\n\r\n{oops")
        server.expect({"id": None, "error": ErrorCode(-32700)})
        server.write(b"Content-Type: x\r\n\r\n")
        server.expect({"id": None, "error": ErrorCode(-32700)})
        server.write(frame({"id": 4, "method": "shutdown"}))
        server.expect(error(4, -32600))
        server.write(frame([1, 2]))
        server.expect({"id": None, "error": ErrorCode(-32600)})
        # A document: its diagnostics come once the wait is over, for its version.
        server.write(frame({"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument": {
            "uri": "file:///s/7.txt", "languageId": "evscript", "version": 3, "text": "ADV\nBG 300\n"}}}))
        got = server.expect({"method": "textDocument/publishDiagnostics"})
        assert got["params"]["version"] == 3, got
        [diagnostic] = got["params"]["diagnostics"]
        assert diagnostic["code"] == "E237" and diagnostic["source"] == "evkit", diagnostic
        assert diagnostic["range"]["start"] == {"line": 1, "character": 3}, diagnostic
        # Two changes in one write: BG 300 becomes BG 3, then BG 300 again. Only the later version is
        # checked and published; the requests after it find nothing else sent.
        def change(version, start, end, text):
            return frame({"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {
                "textDocument": {"uri": "file:///s/7.txt", "version": version},
                "contentChanges": [{"range": {"start": {"line": 1, "character": start},
                                              "end": {"line": 1, "character": end}}, "text": text}]}})
        server.write(change(4, 4, 6, "") + change(5, 4, 4, "00"))
        got = server.expect({"method": "textDocument/publishDiagnostics"})
        assert got["params"]["version"] == 5, got
        assert [d["code"] for d in got["params"]["diagnostics"]] == ["E237"], got
        # A position outside the document is an error of the request.
        server.write(frame({"jsonrpc": "2.0", "id": 5, "method": "textDocument/hover", "params": {
            "textDocument": {"uri": "file:///s/7.txt"}, "position": {"line": 40, "character": 0}}}))
        server.expect(error(5, -32602))
        server.write(frame({"jsonrpc": "2.0", "id": 6, "method": "shutdown"}))
        server.expect({"id": 6, "result": None})
        server.write(frame({"jsonrpc": "2.0", "id": 7, "method": "textDocument/hover", "params": {}}))
        server.expect(error(7, -32600))
        server.write(frame({"jsonrpc": "2.0", "method": "exit"}))
        status = server.process.wait(timeout=10)
        assert status == 0, status
        assert server.process.stdout.read() == b""

        # exit without shutdown ends with status 1; so does the end of the input.
        for ending in (frame({"jsonrpc": "2.0", "method": "exit"}), b""):
            server = Server(evkit, folder + "/lsp.log")
            server.write(frame({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {}}}))
            server.expect({"id": 1})
            server.write(ending)
            server.process.stdin.close()
            status = server.process.wait(timeout=10)
            assert status == 1, status
        with open(folder + "/lsp.log", encoding="utf-8") as log:
            assert "request initialize" in log.read()

        # A workspace folder with two inputs of one number: the open document is published with the
        # error of the rule of outputs, as check and build give it; the project file's setting that
        # names the former warning is taken, and logged as having no effect.
        scenario = folder + "/scenario"
        os.makedirs(scenario + "/ev")
        with open(scenario + "/evkit.toml", "w", encoding="utf-8") as project:
            project.write('[warnings]\ndisable = ["W021"]\n')
        for name in ("105.txt", "105_old.txt"):
            with open(f"{scenario}/ev/{name}", "wb") as script:
                script.write(b"WAIT 1\r\n")
        server = Server(evkit, folder + "/rule.log")
        server.write(frame({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {
            "capabilities": {}, "locale": "en", "rootUri": "file://" + scenario}}))
        server.expect({"id": 1})
        server.write(frame({"jsonrpc": "2.0", "method": "initialized", "params": {}}) +
                     frame({"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument": {
                         "uri": f"file://{scenario}/ev/105_old.txt", "languageId": "evscript", "version": 1,
                         "text": "WAIT 1\n"}}}))
        got = server.expect({"method": "textDocument/publishDiagnostics"})
        [diagnostic] = got["params"]["diagnostics"]
        at = {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 0}}
        assert {key: diagnostic[key] for key in ("range", "severity", "code", "source", "message")} == {
            "range": at, "severity": 1, "code": "K001", "source": "evkit",
            "message": f"{scenario}/ev/105.txt and {scenario}/ev/105_old.txt compile to one output, "
                       f"{scenario}/ev/105.dat"}, diagnostic
        server.write(frame({"jsonrpc": "2.0", "id": 2, "method": "shutdown"}) +
                     frame({"jsonrpc": "2.0", "method": "exit"}))
        server.expect({"id": 2, "result": None})
        assert server.process.wait(timeout=10) == 0
        with open(folder + "/rule.log", encoding="utf-8") as log:
            assert ("evkit lsp: -Wno-W021 has no effect: output-collision is now the error K001, which is "
                    "always reported\n") in log.read()
    print("lsp session: passed")


if __name__ == "__main__":
    main()
