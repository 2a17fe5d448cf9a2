#!/usr/bin/env python3
"""A generated scenario folder for the build benchmark: a game's scripts and tables as a team keeps them.

    bench/build_scenario.py [--scripts N] [--tables M] OUTDIR

OUTDIR/ev/chapterK/NNNNN.txt holds the scripts (numbered from 1, 500 to a chapter; each a scene of
bench/generate.py's full_scene with a few hundred bytes to a few kB of image and two to three times
that of source) and OUTDIR/tables/N.csv the tables (500 script rows with 3 filter rows each). Every
file compiles. The same arguments always give the same bytes.
"""

from __future__ import annotations

import argparse
import random
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from generate import filter_table, full_scene  # noqa: E402

SCRIPTS_PER_CHAPTER = 500


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scripts", type=int, default=10000)
    parser.add_argument("--tables", type=int, default=20)
    parser.add_argument("outdir", type=Path)
    arguments = parser.parse_args()
    rng = random.Random(15)
    for number in range(1, arguments.scripts + 1):
        folder = arguments.outdir / "ev" / f"chapter{(number - 1) // SCRIPTS_PER_CHAPTER + 1:02d}"
        folder.mkdir(parents=True, exist_ok=True)
        image = rng.randint(300, 3000)
        script = full_scene(number, image, image * rng.randint(2, 3))
        (folder / f"{number:05d}.txt").write_bytes(script.source())
    tables = arguments.outdir / "tables"
    tables.mkdir(parents=True, exist_ok=True)
    for number in range(1, arguments.tables + 1):
        table, _ = filter_table(number, 500, 3, 8, 200)
        (tables / f"{number}.csv").write_bytes(table)
    return 0


if __name__ == "__main__":
    sys.exit(main())
