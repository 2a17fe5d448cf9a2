#!/usr/bin/env python3
"""evkit's SARIF through the SARIF multitool's validation, the check code-scanning services make.

The multitool is this folder's npm package (package-lock.json pins it; scripts/setup installs it with
npm ci). The logs validated: evkit check of the bundled examples, and of a folder with an error, warnings,
findings across its files and a file that cannot be opened (a result of the whole file). Any result of
the validation at warning or error level fails; its notes are advice and pass. Without the multitool the
test is skipped (exit 77).

Usage: validate.py EVKIT SOURCE_DIR
"""

import json
import os
import subprocess
import sys
import tempfile

SKIPPED = 77
HERE = os.path.dirname(os.path.abspath(__file__))


def multitool():
    """The multitool's executable for this platform, or None when it is not installed."""
    try:
        found = subprocess.run(["node", "-p", 'require("@microsoft/sarif-multitool")'], cwd=HERE,
                               capture_output=True, text=True, check=False)
    except FileNotFoundError:
        return None
    path = found.stdout.strip()
    return path if found.returncode == 0 and os.path.isfile(path) else None


def sarif_of(evkit, paths, work, name):
    """evkit check's SARIF of the paths (relative, as a user gives them), written to a file of its own."""
    run = subprocess.run([evkit, "check", "--format", "sarif", "--lang", "en", *paths], capture_output=True,
                         check=False)
    if run.returncode not in (0, 1):
        sys.exit(f"sarif: evkit check {' '.join(paths)} failed ({run.returncode}): {run.stderr.decode()}")
    log = os.path.join(work, name + ".sarif")
    with open(log, "wb") as out:
        out.write(run.stdout)
    return log


def level_of(result, rules):
    """A result's level: its own, else its rule's default, else SARIF's default, warning."""
    if "level" in result:
        return result["level"]
    index = result.get("ruleIndex")
    if index is not None and index < len(rules):
        return rules[index].get("defaultConfiguration", {}).get("level", "warning")
    return "warning"


def complaints(tool, log, work):
    """The validation's results of the log at warning or error level, as lines."""
    report = log + ".validation.sarif"
    run = subprocess.run([tool, "validate", log, "--output", report, "--log", "ForceOverwrite"],
                         capture_output=True, text=True, check=False)
    if not os.path.isfile(report):
        sys.exit(f"sarif: the multitool wrote no report ({run.returncode}): {run.stdout}{run.stderr}")
    with open(report, encoding="utf-8-sig") as file:
        validation = json.load(file)
    found = []
    for validated in validation["runs"]:
        rules = validated["tool"]["driver"].get("rules", [])
        for result in validated.get("results", []):
            level = level_of(result, rules)
            if level in ("warning", "error"):
                message = result["message"]
                found.append(f"{os.path.basename(log)}: {result['ruleId']} {level}: "
                             f"{message.get('text') or message.get('id')} {message.get('arguments', '')}")
    return found


def main():
    evkit, source = os.path.abspath(sys.argv[1]), sys.argv[2]
    tool = multitool()
    if tool is None:
        print("sarif: skipped: the SARIF multitool is not installed (scripts/setup installs it: "
              "npm ci --prefix tests/sarif)")
        return SKIPPED
    os.chdir(source)
    with tempfile.TemporaryDirectory() as work:
        examples = sarif_of(evkit, ["examples"], work, "examples")
        # 1.txt: a warning (W004) and a GOTO to no script (W020); 2.txt: an error (E150) and a flag
        # never set (W022); 2_old.txt compiles to 2.dat as 2.txt does (K001 at each of them); 4.txt is no
        # file (E102). K001 and E102 are results of the whole file, without a column.
        faulty = sarif_of(evkit, ["tests/fixtures/sarif", "tests/fixtures/sarif/4.txt"], work, "faulty")
        with open(faulty, encoding="utf-8") as file:
            results = json.load(file)["runs"][0]["results"]
        rules = sorted({result["ruleId"] for result in results})
        if rules != ["E102", "E150", "K001", "W004", "W020", "W022"]:
            sys.exit(f"sarif: the faulty folder no longer gives what it is for: {rules}")
        found = complaints(tool, examples, work) + complaints(tool, faulty, work)
    for line in found:
        print(line)
    print(f"sarif: the multitool validated 2 logs: {len(found)} results at warning or error level")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
