#!/usr/bin/env python3
"""A generated scenario for evkit's graph and report: a folder of event scripts and area tables.

    bench/scenario.py OUTDIR [--scripts N] [--areas K] [--seed S]

Scripts are 1.txt to N.txt, tables 1.csv to K.csv (the area files area1.dat to areaK.dat). Each script is a scene: stage and sound commands, NAME and MSG/MSGN lines
with Japanese text, FLAGSET and an IF block on a flag, and at its end a SELECT of two or three answers or
a GOTO. Links lead forwards to scripts further on, and one script in 50 also to a number no file holds
(a missing target). Each table's script rows start scripts spread over the scenario, their trigger types
ascending, each with a few filter rows. Shift-JIS text, CR LF line ends; the same arguments always give
the same bytes. Every file is one the compiler accepts.
"""

from __future__ import annotations

import argparse
import random
from pathlib import Path

CRLF = b"\r\n"

WORDS = [w.encode("cp932") for w in (
    "今日", "は", "とても", "良い", "天気", "ですね", "明日", "また", "来て", "ください", "ありがとう",
    "どうして", "そんな", "ことを", "わたし", "あなた", "工房", "錬金術", "材料", "森", "へ", "行こう",
    "街", "の", "広場", "で", "待って", "本当", "に", "大丈夫", "？", "！", "、", "。", "うん", "依頼",
    "薬草", "集め", "少し", "休もう", "先生", "弟子", "調合", "失敗", "成功", "ねえ", "噂", "お祭り",
)]
ANSWERS = [w.encode("cp932") for w in (
    "手伝う", "出かける", "断る", "森へ行く", "街へ行く", "休む", "話を聞く", "調合する", "帰る",
)]
QUESTIONS = [w.encode("cp932") for w in ("どうする？", "どこへ行く？", "何を話す？", "返事は？")]


def text(rng: random.Random, limit: int) -> bytes:
    """Words joined up to at most `limit` bytes."""
    line = rng.choice(WORDS)
    while True:
        word = rng.choice(WORDS)
        if len(line) + len(word) > limit or rng.random() < 0.1:
            return line
        line += word


def message(rng: random.Random) -> bytes:
    return b"/".join(text(rng, rng.randint(12, 34)) for _ in range(rng.choice((1, 2, 2, 3))))


def script(rng: random.Random, number: int, count: int) -> bytes:
    def later() -> int:
        if rng.random() < 0.02:
            return count + 1 + rng.randint(0, 99)  # no file holds it
        return min(count, number + rng.randint(1, 12)) if number < count else rng.randint(1, count)

    flag = rng.randint(1, 400)
    lines = [
        b"// scene %d" % number,
        b"ADV",
        b"BG %d" % rng.randint(1, 80),
        b"CHL %d            // on the left" % rng.randint(1, 200),
        b"BGM %d" % rng.randint(1, 40),
    ]
    for _ in range(rng.randint(2, 6)):
        if rng.random() < 0.5:
            lines.append(b"NAME %d" % rng.randint(1, 30))
            lines.append(b'MSG "' + message(rng) + b'"')
        else:
            lines.append(b'MSGN %d, "' % rng.randint(1, 30) + message(rng) + b'"')
    lines.append(b"FLAGSET %d, %d" % (flag, rng.randint(0, 3)))
    lines += [
        b"IF (FLAG(%d) == %d)" % (rng.randint(1, 400), rng.randint(0, 3)),
        b"\tSE %d" % rng.randint(1, 60),
        b'\tMSG "' + message(rng) + b'"',
        b"ENDIF",
        b"FADEOUT 1, 30, 0",
    ]
    if rng.random() < 0.6:
        answers = rng.sample(ANSWERS, rng.choice((2, 3)))
        line = b'\tSELECT "' + rng.choice(QUESTIONS) + b'"'
        for answer in answers:
            line += b', "' + answer + b'", %d' % later()
        lines.append(line)
    else:
        lines.append(b"TXTDELETE")
        lines.append(b"GOTO %d" % later())
    return CRLF.join(lines) + CRLF


def table(rng: random.Random, count: int) -> bytes:
    rows = []
    starts = sorted(rng.sample(range(1, count + 1), min(count, rng.randint(3, 12))))
    types = sorted(rng.randint(0, 9) for _ in starts)
    for number, trigger_type in zip(starts, types):
        rows.append(b"%d,%d,%d,,,,starts scene %d" % (number, trigger_type, rng.randint(0, 255), number))
        for _ in range(rng.randint(0, 3)):
            rows.append(b",%d,%d,%d,0," % (rng.randint(1, 3), rng.randint(1, 400), rng.randint(0, 3)))
    return CRLF.join(rows) + CRLF


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("outdir", type=Path)
    parser.add_argument("--scripts", type=int, default=10000)
    parser.add_argument("--areas", type=int, default=20)
    parser.add_argument("--seed", type=int, default=18)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    args.outdir.mkdir(parents=True, exist_ok=True)
    for number in range(1, args.scripts + 1):
        (args.outdir / f"{number}.txt").write_bytes(script(rng, number, args.scripts))
    for area in range(1, args.areas + 1):
        (args.outdir / f"{area}.csv").write_bytes(table(rng, args.scripts))


if __name__ == "__main__":
    main()
