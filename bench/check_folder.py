#!/usr/bin/env python3
"""Generates the scenario folder that `evkit check` is measured on (see bench/check_run).

    bench/check_folder.py OUTDIR               10,000 scripts of 2 to 10 KB and 20 tables of 1 MB
    bench/check_folder.py --scripts N --tables M OUTDIR    a smaller folder of the same kind

The scripts are written as a Windows editor saves them: Shift-JIS (CP932), CR LF line ends, in 100
folders of 100 (OUTDIR/ev/NN/NNNN.txt); the tables lie in OUTDIR/areas/NN.csv. Every script is a scene of
mixed commands (stage, characters, sound, dialogue, flags, conditional blocks, fades) with comments and
blank lines, ending in GOTO; one script in eight carries one to three faults (a number out of range, a
parameter that is no number, an unknown command, an unterminated message). The tables are blocks of a
script row and its filter rows in ascending trigger type; one table in five has a faulty filter row.

The seed is 13: the same arguments always give the same bytes (no clock, no environment).
"""

from __future__ import annotations

import argparse
import random
from pathlib import Path

SEED = 13
CRLF = b"\r\n"

WORDS = [w.encode("cp932") for w in (
    "今日", "は", "良い", "天気", "ですね", "明日", "また", "来て", "ありがとう", "どうして", "わたし",
    "あなた", "工房", "錬金術", "材料", "森", "へ", "行こう", "街", "の", "広場", "で", "待って", "本当",
    "大丈夫", "？", "！", "…", "、", "。", "うん", "お店", "依頼", "銀貨", "薬草", "先生", "調合", "成功",
)]
COMMENTS = [w.encode("cp932") for w in ("場面", "切り替え", "イベント", "分岐", "フラグ", "演出", "調整")]


def message_line(rng: random.Random) -> bytes:
    """A line of dialogue of at most 30 bytes (a message line may hold 35)."""
    line = b""
    while True:
        word = rng.choice(WORDS)
        if len(line) + len(word) > 30:
            return line or word
        line += word
        if len(line) > 12 and rng.random() < 0.3:
            return line


def scene_block(rng: random.Random) -> list[bytes]:
    kind = rng.randrange(8)
    if kind == 0:
        return [b"BG %d" % rng.randrange(1, 200), b"CHL %d" % rng.randrange(1, 255),
                b"CHILR %d, %d" % (rng.randrange(1, 255), rng.randrange(1, 9))]
    if kind == 1:
        return [b"BGM %d" % rng.randrange(1, 60), b"SE %d" % rng.randrange(1, 120)]
    if kind == 2:
        lines = [message_line(rng) for _ in range(rng.randrange(1, 4))]
        return [b"NAME %d" % rng.randrange(1, 40), b'MSG "' + b"/".join(lines) + b'"']
    if kind == 3:
        return [b'MSGN %d, "%s"' % (rng.randrange(1, 40), message_line(rng))]
    if kind == 4:
        flag = rng.randrange(1, 500)
        return [b"FLAGSET %d, %d" % (flag, rng.randrange(0, 5)), b"IF (FLAG(%d) == 1)" % flag,
                b"\tWAIT %d" % rng.randrange(1, 255), b"\tSE %d" % rng.randrange(1, 120), b"ENDIF"]
    if kind == 5:
        return [b"// " + b" ".join(rng.choice(COMMENTS) for _ in range(rng.randrange(1, 5))), b""]
    if kind == 6:
        return [b"FADEOUT 1, %d, 0" % rng.randrange(1, 60), b"TXTDELETE", b"FADEIN 1, 30, 0"]
    return [b"WAIT %d" % rng.randrange(1, 255), b"KEYWAIT %d" % rng.randrange(0, 255)]


FAULTS = [b"WAIT 300", b"BG x", b"CHOUTQ", b'MSG "' + "終わらない".encode("cp932")]


def script(rng: random.Random, size: int, faulty: bool) -> bytes:
    lines = [b"// scene", b"ADV"]
    length = 0
    while length < size - 40:
        block = scene_block(rng)
        lines += block
        length += sum(len(line) + 2 for line in block)
    if faulty:
        for _ in range(rng.randrange(1, 4)):
            lines.insert(rng.randrange(2, len(lines)), rng.choice(FAULTS))
    lines.append(b"GOTO %d" % rng.randrange(1, 10000))
    return CRLF.join(lines) + CRLF


def table(rng: random.Random, size: int, faulty: bool) -> bytes:
    rows = []
    length = 0
    script_id = 1000
    trigger = 0
    while length < size:
        script_id += 1
        if rng.random() < 0.0005 and trigger < 9:
            trigger += 1
        block = [b"%d,%d,%d,,,,scene %d" % (script_id, trigger, rng.randrange(0, 255), script_id)]
        for _ in range(rng.randrange(0, 4)):
            block.append(b",%d,%d,%d,%d,,filter" % (rng.randrange(1, 4), rng.randrange(0, 500),
                                                     rng.randrange(0, 10), rng.randrange(0, 30)))
        rows += block
        length += sum(len(row) + 2 for row in block)
    if faulty:
        rows.insert(rng.randrange(len(rows) // 2, len(rows)), b",1,3,,0")
    return CRLF.join(rows) + CRLF


def generate(out: Path, scripts: int, tables: int) -> None:
    rng = random.Random(SEED)
    for i in range(scripts):
        path = out / "ev" / ("%02d" % (i // 100)) / ("%04d.txt" % i)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(script(rng, rng.randrange(2048, 10240), rng.randrange(8) == 0))
    for i in range(tables):
        path = out / "areas" / ("%02d.csv" % i)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(table(rng, 1 << 20, rng.randrange(5) == 0))


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out", type=Path)
    parser.add_argument("--scripts", type=int, default=10000)
    parser.add_argument("--tables", type=int, default=20)
    arguments = parser.parse_args()
    generate(arguments.out, arguments.scripts, arguments.tables)


if __name__ == "__main__":
    main()
