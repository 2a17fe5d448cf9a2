#!/usr/bin/env python3
"""The benchmark of evkit report and evkit graph: a generated scenario of 10,000 scripts, each command
timed side by side with evkit check of the same folder.

    bench/report_bench.py [--evkit EVKIT] [--check-evkit EVKIT] [--scripts N] [--runs N] [--folder DIR]

EVKIT defaults to build/bench/evkit (the bench preset, built when missing). The check is run by
--check-evkit when given (an evkit that has the check command), else by EVKIT. The scenario
(bench/scenario.py, 20 area tables) goes to bench/work/report/; each report is written into a folder
emptied before the run. hyperfine times the three commands in one run (a warm-up and --runs runs each,
10 by default); the medians are printed with the targets: report and graph within 5 s and at most 3x
the check. The exit status is 1 when a target is missed. --folder measures an existing folder instead
(such as the one bench/check_folder.py makes for evkit check's own benchmark).
"""

from __future__ import annotations

import argparse
import json
import shutil
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
WORK = ROOT / "bench" / "work" / "report"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--evkit", type=Path, default=ROOT / "build" / "bench" / "evkit")
    parser.add_argument("--check-evkit", type=Path)
    parser.add_argument("--scripts", type=int, default=10000)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--folder", type=Path)
    args = parser.parse_args()

    if not args.evkit.exists():
        subprocess.run(["cmake", "--preset", "bench"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "bench"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    check_evkit = args.check_evkit or args.evkit
    scenario = args.folder.resolve() if args.folder else WORK / f"scenario-{args.scripts}"
    if not scenario.exists():
        subprocess.run([sys.executable, ROOT / "bench" / "scenario.py", scenario, "--scripts", str(args.scripts)],
                       check=True)
    site = WORK / "site"
    results = WORK / "results.json"
    evkit = str(args.evkit.resolve())
    commands = {
        "check": [str(check_evkit.resolve()), "check", str(scenario)],
        "report": [evkit, "report", str(scenario), "-o", str(site)],
        "graph": [evkit, "graph", str(scenario), "-o", str(WORK / "flow.dot")],
    }
    # A folder with faults makes the check end with 1.
    hyperfine = ["hyperfine", "-N", "-i", "--warmup", "1", "--runs", str(args.runs), "--export-json", str(results),
                 "--prepare", f"rm -rf {site}", "--output", "null"]
    for name, command in commands.items():
        hyperfine += ["-n", name, " ".join(command)]
    shutil.rmtree(site, ignore_errors=True)
    subprocess.run(hyperfine, check=True)

    medians = {r["command"]: r["median"] for r in json.loads(results.read_text())["results"]}
    check = medians["check"]
    print(f"\n| command | median | x check | target |\n|---|---|---|---|")
    print(f"| evkit check | {check:.3f} s | 1.00 | |")
    missed = False
    for name in ("report", "graph"):
        ratio = medians[name] / check
        met = medians[name] <= 5.0 and ratio <= 3.0
        missed |= not met
        print(f"| evkit {name} | {medians[name]:.3f} s | {ratio:.2f} | 5 s and 3x: {'met' if met else 'MISSED'} |")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
