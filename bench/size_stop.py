#!/usr/bin/env python3
"""Times `evkit check --max-errors 0 SCRIPT` (every error, as evkit build and the language server ask) beside
`evkit check SCRIPT` (the default limit of 20) on a script of about 400 KB whose image is over the 65,535
bytes its header can say: 80,000 lines of `NONE` (one byte each), a faulty line in every 1,000.

    bench/size_stop.py                       the bench preset's evkit, built first
    bench/size_stop.py --evkit PATH          another build, such as an earlier one
    bench/size_stop.py --runs N              N timed runs of each (default 10)

Timing: hyperfine without a shell (-N), one warm-up and N runs of each, output to /dev/null; the medians
and their ratio are printed. The input goes to bench/work/size_stop/.
"""

from __future__ import annotations

import argparse
import json
import subprocess
from pathlib import Path

BENCH = Path(__file__).resolve().parent
ROOT = BENCH.parent
WORK = BENCH / "work" / "size_stop"


def generate(path: Path) -> None:
    lines = []
    for i in range(80_000):
        lines.append("WAIT 300" if i % 1000 == 999 else "NONE")
    path.write_bytes(("\n".join(lines) + "\n").encode("ascii"))


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--evkit", type=Path)
    parser.add_argument("--runs", type=int, default=10)
    arguments = parser.parse_args()
    evkit = arguments.evkit
    if evkit is None:
        for command in (["cmake", "--preset", "bench"],
                        ["cmake", "--build", "--preset", "bench", "--target", "evkit"]):
            subprocess.run(command, cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
        evkit = ROOT / "build" / "bench" / "evkit"
    WORK.mkdir(parents=True, exist_ok=True)
    script = WORK / "12.txt"
    generate(script)
    export = WORK / "results.json"
    subprocess.run(["hyperfine", "-N", "-i", "--warmup", "1", "--runs", str(arguments.runs), "--export-json",
                    str(export), "--command-name", "default", f"{evkit} check {script}", "--command-name",
                    "every error", f"{evkit} check --max-errors 0 {script}"], check=True,
                   stdout=subprocess.DEVNULL)
    results = {result["command"]: result for result in json.loads(export.read_text())["results"]}
    default = results["default"]["median"]
    every = results["every error"]["median"]
    print(f"script: {script.stat().st_size / 1000:.0f} KB, {evkit}")
    print("| command | median | runs |")
    print("|---|---|---|")
    print(f"| evkit check | {default * 1000:.1f} ms | {arguments.runs} |")
    print(f"| evkit check --max-errors 0 | {every * 1000:.1f} ms | {arguments.runs} |")
    print(f"ratio (medians): {every / default:.2f}x")


if __name__ == "__main__":
    main()
