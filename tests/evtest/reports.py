#!/usr/bin/env python3
"""evkit test's reports read by the tools CI servers use: its LCOV tracefile by lcov --summary and
genhtml, its JUnit XML by a parser, against the shape JUnit's schema gives.

The fixture (tests/fixtures/evtest) is worked by hand. Its plan routes.evtest.toml plays 1 (Welcome,
then Left) into 2, and 1 again (through area 1's row) into 3 (Right) and 4 (No). So 1's two lines run
twice and its SELECT takes each answer once; 2 runs lines 1, 2 and 5, its IF never holds, and line 3
and the ENDIF on line 4 never run; 3's two lines run once and its SELECT takes No; 4's one line runs
once. routes.info holds those counts: 8 of 10 lines, 4 of 6 branches.

Usage: reports.py EVKIT FIXTURE_DIR
"""

import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path


def run(command, cwd, status=0):
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    if done.returncode != status:
        sys.exit(f"{command}: exit {done.returncode}, not {status}\n{done.stdout}{done.stderr}")
    return done.stdout


def check(condition, message):
    if not condition:
        sys.exit(message)


def coverage(evkit, work):
    run([evkit, "test", "--coverage", "cov.info", "routes.evtest.toml", "ev"], work)
    written = (work / "cov.info").read_text()
    wanted = (work / "routes.info").read_text()
    check(written == wanted, f"the tracefile differs from routes.info:\n{written}")
    summary = run(["lcov", "--summary", "cov.info", "--rc", "lcov_branch_coverage=1"], work)
    check("lines......: 80.0% (8 of 10 lines)" in summary, f"lcov's line summary:\n{summary}")
    check("branches...: 66.7% (4 of 6 branches)" in summary, f"lcov's branch summary:\n{summary}")
    run(["genhtml", "--branch-coverage", "--quiet", "-o", "html", "cov.info"], work)
    page = (work / "html" / "ev" / "2.txt.gcov.html").read_text()
    check('<span class="lineNoCov">' in page and "Never here" in page,
          "genhtml's page of ev/2.txt does not mark its line never played")


def junit(evkit, work):
    out = run([evkit, "test", "--format", "junit", "failing/right.evtest.toml", "routes.evtest.toml", "ev"], work,
              status=1)
    suites = ElementTree.fromstring(out)
    check(suites.tag == "testsuites" and suites.get("tests") == "3" and suites.get("failures") == "1",
          f"the testsuites element: {suites.attrib}")
    found = {}
    for suite in suites:
        check(suite.tag == "testsuite", f"a {suite.tag} in testsuites")
        for name in ("name", "tests", "failures", "errors", "skipped"):
            check(suite.get(name) is not None, f"testsuite without {name}")
        cases = suite.findall("testcase")
        check(int(suite.get("tests")) == len(cases), "a testsuite's tests count its cases")
        check(int(suite.get("failures")) == sum(1 for case in cases if case.find("failure") is not None),
              "a testsuite's failures count its failed cases")
        for case in cases:
            check(case.get("classname") == suite.get("name"), "a testcase's classname is its plan")
            found[case.get("name")] = case.find("failure")
    check(sorted(found) == ["left", "right is never taken", "right, then no"], f"the cases: {sorted(found)}")
    failure = found["right is never taken"]
    check(failure is not None and failure.get("message") ==
          "ev/1.txt:2: script 3 is entered, which the test says never is", "the failure's message")
    check(failure.text.endswith("== script 3\n"), f"the failure's transcript:\n{failure.text}")


def main():
    evkit = str(Path(sys.argv[1]).resolve())
    with tempfile.TemporaryDirectory() as scratch:
        work = Path(scratch) / "fixture"
        shutil.copytree(sys.argv[2], work)
        coverage(evkit, work)
        junit(evkit, work)
    print("1 passed, 0 failed")


main()
