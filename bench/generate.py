#!/usr/bin/env python3
"""Deterministic workloads for the evconv benchmark.

    bench/generate.py OUTDIR            the full-size workloads W1 to W8 (about 270 MB)
    bench/generate.py --quick OUTDIR    small versions of the same workloads
    bench/generate.py --check EVCONV    small versions in a temporary directory, each compiled once by
                                        EVCONV; fails unless every one compiles (exit status 0, no log
                                        file) into an output of the size the generator predicts

Every workload is written as a Windows editor saves it: Shift-JIS (CP932) text with CR LF line ends.
The same arguments always give the same bytes (fixed seeds, no clock, no environment).

Each workload goes into a directory of its own, named after it, and the generator writes a manifest
(workloads.json) that the runner reads: the input file, its kind, its size and the size of the output
that a successful compilation gives.
"""

from __future__ import annotations

import argparse
import hashlib
import json
import random
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

CRLF = b"\r\n"
LARGEST_IMAGE = 65535  # the compiled script's 16-bit length header


def sjis(text: str) -> bytes:
    return text.encode("cp932")


# Words for dialogue, questions, answers and comments. None holds a double quote, "#" or "/".
WORDS = [sjis(w) for w in (
    "今日", "は", "とても", "良い", "天気", "ですね", "明日", "また", "来て", "ください", "ありがとう",
    "ございます", "どうして", "そんな", "ことを", "言うの", "わたし", "あなた", "彼女", "工房", "錬金術",
    "材料", "足りない", "森", "へ", "行こう", "街", "の", "広場", "で", "待って", "いるよ", "本当", "に",
    "大丈夫", "？", "！", "…", "、", "。", "ええと", "うん", "もちろん", "お店", "依頼", "報酬", "銀貨",
    "薬草", "集め", "なきゃ", "少し", "休もう", "先生", "弟子", "調合", "失敗", "成功", "した", "みたい",
    "ねえ", "聞いて", "噂", "騎士団", "お祭り", "準備", "手伝って", "くれる", "かな", "ABC", "123",
)]

COMMENT_WORDS = [sjis(w) for w in (
    "場面", "の", "切り替え", "ここ", "から", "イベント", "開始", "選択肢", "分岐", "フラグ", "確認",
    "好感度", "上昇", "BGM", "変更", "立ち絵", "表示", "注意", "\"引用\"", "#定義", "全角　空白", "TODO",
    "要修正", "仮", "テキスト", "演出", "調整", "済み", "確認用", "セリフ", "追加", "削除", "予定",
)]

ASCII_COMMENT_WORDS = [w.encode() for w in (
    "scene", "start", "branch", "check", "flag", "event", "note:", "see", "the", "design", "doc", "for",
    "timing", "\"quoted\"", "#tag", "tab\there", "revised", "v2", "keep", "in", "sync", "with", "table",
)]


def text_line(rng: random.Random, words: list[bytes], limit: int) -> bytes:
    """Words joined up to at most `limit` bytes (at least one word)."""
    line = b""
    while True:
        word = rng.choice(words)
        if line and len(line) + len(word) > limit:
            return line
        if not line and len(word) > limit:
            continue
        line += word
        if rng.random() < 0.08:
            return line


def message_text(rng: random.Random) -> bytes:
    """A MSG text: one to three lines of at most 35 bytes, separated by "/"."""
    lines = rng.choice((1, 2, 2, 3))
    return b"/".join(text_line(rng, WORDS, rng.randint(10, 34)) for _ in range(lines))


def comment(rng: random.Random, width: int) -> bytes:
    """A comment line of about `width` bytes: indentation, "//" and words (Japanese or ASCII)."""
    indent = rng.choice((b"", b"", b"  ", b"\t", b"    ", b"\t\t"))
    words = COMMENT_WORDS if rng.random() < 0.6 else ASCII_COMMENT_WORDS
    body = b""
    while len(body) < width:
        body += rng.choice(words) + rng.choice((b" ", b"", b"\t"))
    return indent + rng.choice((b"//", b"// ", b"//--- ", b"//\t")) + body


def blank_line(rng: random.Random) -> bytes:
    return rng.choice((b"", b"", b"", b"  ", b"\t", b"    \t"))


@dataclass
class Script:
    """Source lines of a script and the size of the image they compile to."""

    lines: list[bytes] = field(default_factory=list)
    image: int = 2  # the length header

    def command(self, line: bytes, size: int) -> None:
        self.lines.append(line)
        self.image += size

    def source(self) -> bytes:
        return b"".join(line + CRLF for line in self.lines)


def scene_commands(rng: random.Random) -> list[tuple[bytes, int]]:
    """One randomly chosen group of commands with their record sizes; together the groups use every
    command family of the language (ADV, GOTO, IF and ENDIF are placed by the caller)."""
    r = rng.randint
    pos = rng.choice("LRC")
    sep = rng.choice((b", ", b",", b" , "))

    def n(lo: int, hi: int) -> bytes:
        return str(r(lo, hi)).encode()

    def msg() -> tuple[bytes, int]:
        text = message_text(rng)
        return b"MSG " + rng.choice((b"", b" ", b"\t")) + b'"' + text + b'"', len(text) + 3

    group = rng.choice((
        "dialogue", "dialogue", "dialogue", "dialogue", "dialogue", "dialogue", "select", "stage",
        "stage", "sound", "effects", "flags", "game", "delivery", "misc",
    ))
    if group == "dialogue":
        out = [(b"NAME " + n(0, 255), 2), msg()]
        if rng.random() < 0.5:
            out.append(msg())
        if rng.random() < 0.4:
            text = message_text(rng)
            out.append((b"MSGN " + n(0, 255) + sep + b'"' + text + b'"', 2 + len(text) + 3))
        out.append((b"KEYWAIT " + n(0, 255), 2))
        if rng.random() < 0.3:
            out.append((b"TXTDELETE", 1))
        return out
    if group == "select":
        question = text_line(rng, WORDS, 60)
        answers = [text_line(rng, WORDS, 40) for _ in range(r(2, 5))]
        line = b'SELECT "' + question + b'"'
        size = 4 + len(question)
        for answer in answers:
            line += sep + b'"' + answer + b'"' + sep + n(0, 65535)
            size += len(answer) + 4
        return [(line, size)]
    if group == "stage":
        kinds = ["FL", "FR", "FC", "L", "R", "C"]
        ils = ["ILL", "ILR", "ILC", "IRL", "IRR", "IRC", "IDL", "IDR", "IDC"]
        outs = ["OLL", "OLR", "OLC", "ORL", "ORR", "ORC", "ODL", "ODR", "ODC"]
        return [
            (b"BG " + n(0, 255), 2),
            (b"BG2 " + n(0, 255), 10),
            (b"BGBRIGHT " + n(0, 255) + sep + n(0, 255) + sep + n(0, 255), 4),
            (("CH" + rng.choice(kinds) + " ").encode() + n(0, 65535), 5),
            (("CH" + rng.choice(ils) + " ").encode() + n(0, 65535) + sep + n(1, 255), 5),
            (("CHTOP" + pos).encode(), 2),
            (("CHSCALE" + pos + " ").encode() + n(0, 255), 3),
            (("CHMOVE" + pos + " ").encode() + n(0, 255) + sep + n(0, 65535) + sep + n(0, 65535) + sep +
             n(0, 65535), 10),
            (("CHBRIGHT" + pos + " ").encode() + n(0, 255) + sep + n(0, 255) + sep + n(0, 255) + sep +
             n(0, 255), 6),
            (b"SHOWWINDOW " + n(0, 1), 2),
            (b"OBJSET " + n(0, 255) + sep + n(0, 65535) + sep + n(0, 191) + sep + n(0, 7), 6),
            (b"OBJDEL " + n(0, 255), 2),
            (("CHOUT" + rng.choice(kinds)).encode(), 3),
            (("CH" + rng.choice(outs) + " ").encode() + n(0, 255), 3),
        ]
    if group == "sound":
        return [
            (b"BGM " + n(0, 255), 2),
            (b"SE " + n(0, 255), 2),
            (b"VOICE " + n(0, 65535), 3),
            (b"VOICESTOP", 1),
            (b"SESTOP " + n(0, 255), 2),
            (b"BGMSTOP " + n(0, 255), 2),
        ]
    if group == "effects":
        a = r(0, 40)
        return [
            (b"FADEOUT " + n(0, 1) + sep + n(0, 255) + sep + n(0, 255), 4),
            (b"FADEIN " + n(0, 1) + sep + n(0, 255) + sep + n(0, 255), 4),
            (b"SHAKE " + n(0, 5) + sep + n(0, 255) + sep + n(0, 255), 4),
            (b"FLASH " + str(a).encode() + sep + n(a // 3 + 1, 255), 3),
            (rng.choice((b"MOSAICIN ", b"MOSAICOUT ")) + n(0, 255) + sep + n(0, 255), 4),
            (b"MOVIE " + n(0, 255), 2),
            (b"WAIT " + n(1, 255), 2),
        ]
    if group == "flags":
        out = []
        for name in (b"FLAGSET", b"FLAGADD", b"FLAGSUB", b"FLAGMUL", b"FLAGDIV", b"FLAGMOD"):
            divides = name in (b"FLAGDIV", b"FLAGMOD")
            if rng.random() < 0.3:
                operand = b"FLAG" + n(0, 999)
            else:
                operand = n(1, 9999) if divides else n(0, 9999)
            out.append((name + b" " + n(0, 65535) + sep + operand, 6))
        return out
    if group == "game":
        money = rng.choice((b"MONEY ", b"MONEY2 "))
        return [
            (money + str(r(-100000000, 100000000)).encode(), 6),
            (b"ITEM " + n(0, 65535) + sep + n(0, 255) + sep + n(-99, 99), 5),
            (b"AREA " + n(0, 255), 2),
            (rng.choice((b"JOIN ", b"LEAVE ")) + n(0, 255), 3),
            (b"BATTLE " + n(0, 255), 2),
            (b"ALCHEMY", 1),
            (rng.choice((b"FRIENDSHIPSET ", b"FRIENDSHIPADD ", b"FRIENDSHIPSUB ")) + n(0, 255) + sep +
             n(0, 255), 4),
            (rng.choice((b"FQPARAMSET ", b"FQPARAMADD ", b"FQPARAMSUB ")) + n(0, 255) + sep + n(0, 65535), 5),
            (b"BATTLETUTORIAL", 1),
            (b"MINIGAME " + n(0, 255), 2),
            (b"RESULT", 1),
            (b"GCHANCE", 1),
        ]
    if group == "delivery":
        return [
            (b"DELIVERYSELECT " + n(0, 65535) + sep + n(0, 255), 4),
            (b"DELIVERYITEMSUB", 5),
            (b"DELIVERYITEMSUB " + n(0, 65535) + sep + n(0, 255), 5),
            (b"QUESTSET " + n(0, 65535) + sep + n(0, 255), 4),
            (b"QUESTCANCEL " + n(0, 65535), 3),
            (b"RUMORSET " + n(0, 255) + sep + n(0, 255), 3),
            (b"RUMORCANCEL " + n(0, 255), 2),
        ]
    return [
        (b"NONE", 1),
        (b"MSGCHG " + n(0, 255), 2),
        (b"SUBTITLE", 1),
        (b"SUBDISPON", 1),
        (b"SUBDISPOFF", 1),
        (b"SKIPSTOP", 1),
    ]


def condition(rng: random.Random) -> bytes:
    r = rng.randint

    def operand() -> bytes:
        kind = r(0, 4)
        if kind == 0:
            return str(r(0, 255)).encode()
        if kind == 1:
            return b"FLAG(" + str(r(0, 65535)).encode() + b")"
        if kind == 2:
            return b"ITEM1(" + str(r(0, 65535)).encode() + b")"
        return (b"ITEM2(" if kind == 3 else b"ITEM3(") + str(r(0, 255)).encode() + b", " + \
            str(r(0, 255)).encode() + b")"

    op = rng.choice((b"==", b"<=", b">=", b"<", b">"))
    return b"IF (" + operand() + rng.choice((b" ", b"")) + op + rng.choice((b" ", b"")) + operand() + b")"


def full_scene(seed: int, image_budget: int, source_target: int) -> Script:
    """W2: ADV, then groups of commands in IF blocks and out of them, with comments, blank lines and
    indentation, up to an image of exactly `image_budget` bytes and about `source_target` bytes of
    source; GOTO is the last line."""
    rng = random.Random(seed)
    commands: list[tuple[bytes, int]] = [(b"ADV", 2)]
    image = 2 + 2
    reserve = 3  # the closing GOTO
    depth = 0
    while True:
        indent = b"\t" * depth if rng.random() < 0.5 else b"  " * depth
        group = scene_commands(rng)
        opens = depth < 3 and rng.random() < 0.15
        closes = depth > 0 and rng.random() < 0.25
        need = sum(size for _, size in group) + (10 if opens else 0) + (1 if closes else 0)
        # Room must be left to close every open block.
        if image + need + depth + (1 if opens else 0) + reserve > image_budget:
            break
        if opens:
            commands.append((indent + condition(rng), 10))
            depth += 1
            indent = b"\t" * depth
        commands.extend((indent + line, size) for line, size in group)
        if closes:
            depth -= 1
            commands.append((b"\t" * depth + b"ENDIF", 1))
        image += need
    while depth > 0:
        depth -= 1
        commands.append((b"\t" * depth + b"ENDIF", 1))
        image += 1
    while image + reserve < image_budget:
        commands.append((b"NONE", 1))
        image += 1
    commands.append((b"GOTO " + str(rng.randint(0, 65535)).encode(), 3))
    image += 3

    # Comments, blank lines and trailing comments spread evenly over the gaps between the commands.
    script = Script()
    command_bytes = sum(len(line) + 2 for line, _ in commands)
    filler = max(0, source_target - command_bytes)
    used = 0
    for i, (line, size) in enumerate(commands):
        share = (filler - used) // (len(commands) - i)
        gap: list[bytes] = []
        gap_bytes = 0
        while gap_bytes < share:
            extra = blank_line(rng) if rng.random() < 0.3 else comment(rng, rng.randint(20, 90))
            gap.append(extra)
            gap_bytes += len(extra) + 2
        used += gap_bytes
        script.lines.extend(gap)
        if rng.random() < 0.1 and not line.startswith(b"IF"):
            line += b" // " + comment(rng, 20).lstrip(b" \t/")
        script.command(line, size)
    script.image = image
    return script


def comment_heavy(seed: int, source_target: int, commands: int) -> Script:
    """W3: about `source_target` bytes of comment and blank lines around a few commands."""
    rng = random.Random(seed)
    script = Script()
    script.command(b"ADV", 2)
    size = 3 + 2
    for i in range(commands + 1):
        share = (source_target - size) // (commands + 1 - i)
        produced = 0
        while produced < share:
            extra = blank_line(rng) if rng.random() < 0.35 else comment(rng, rng.randint(10, 120))
            script.lines.append(extra)
            produced += len(extra) + 2
        size += produced
        if i < commands:
            text = message_text(rng)
            line = b'  MSG "' + text + b'"  // ' + comment(rng, 30).lstrip(b" \t/")
            script.command(line, len(text) + 3)
            size += len(line) + 2
    script.command(b"GOTO 1", 3)
    return script


def filter_table(seed: int, script_rows: int, filters_per_row: int, kinds: int, values: int) -> tuple[bytes, int]:
    """W4, W5: script rows with ascending trigger types 0 to 9, each followed by its filter rows (filter
    kinds below `kinds`, values below `values`). Returns the CSV bytes and the size of the area filter file."""
    rng = random.Random(seed)
    # Filter rows are drawn from a pool, so that 16 million of them take seconds, not minutes.
    pool = [b",%d,%d,%d,%d\r\n" % (rng.randrange(kinds), rng.randrange(values), rng.randrange(values),
                                    rng.randrange(values)) for _ in range(4096)]
    types = [i * 10 // script_rows for i in range(script_rows)]
    parts: list[bytes] = []
    for i, trigger in enumerate(types):
        row = b"%d,%d,%d" % (i + 1, trigger, rng.randrange(256))
        if i % 97 == 0:
            row += sjis(",,,,メモ：シナリオ%d" % i)  # a note in the seventh column, as tables carry
        parts.append(row + CRLF)
        parts.extend(rng.choices(pool, k=filters_per_row))
    groups = len(set(types))
    area = groups * 7 + script_rows * (6 + 7 * filters_per_row)
    return b"".join(parts), area


def realistic_table(seed: int, script_rows: int, filters_per_row: tuple[int, int], line_end: bytes) -> tuple[bytes, int]:
    """W6, W7: tables as scenario writers keep them. Script IDs rise with gaps up to 65535, priorities of
    every width up to 255, trigger types ascending 0 to 9; each script row has a number of filter rows
    drawn from `filters_per_row`, whose kinds and values take every width their fields hold (a width of
    one to five digits drawn first, then a value of that width up to 65535); a note in the seventh column
    of every 50th script row and the sixth of every 40th filter row. Returns the CSV bytes and the size of
    the area filter file."""
    rng = random.Random(seed)

    def of_width(top: int) -> int:
        width = rng.randint(1, len(str(top)))
        return rng.randint(0 if width == 1 else 10 ** (width - 1), min(top, 10 ** width - 1))

    parts: list[bytes] = []
    filters = 0
    script_id = 0
    for i in range(script_rows):
        script_id += rng.randint(1, max(1, 65535 // script_rows))
        row = b"%d,%d,%d" % (script_id, i * 10 // script_rows, of_width(255))
        if i % 50 == 0:
            row += sjis(",,,,メモ：イベント%d" % i)
        parts.append(row + line_end)
        count = rng.randint(*filters_per_row)
        filters += count
        for _ in range(count):
            row = b",%d,%d,%d,%d" % (of_width(255), of_width(65535), of_width(65535), of_width(65535))
            if rng.randrange(40) == 0:
                row += sjis(",条件%d" % rng.randrange(1000))
            parts.append(row + line_end)
    groups = len({i * 10 // script_rows for i in range(script_rows)})
    return b"".join(parts), groups * 7 + script_rows * 6 + filters * 7


def writers_table(seed: int, script_rows: int, shape: str) -> tuple[bytes, int]:
    """W8: tables in the shapes writers also leave, 8,000 script rows of 30-50 filter rows each as in W6
    (CR LF, trigger types ascending 0 to 9, priorities up to 255). `shape` is "wide": kinds of one to
    three digits and values of one to six, a six-digit value beyond the field (its low 16 bits are kept);
    "empty": values of one to five digits, and empty columns where a table may hold them (an empty kind,
    first value or, at the row's end, last value, each in one row of five; an empty priority in one
    script row of four, and empty columns behind every tenth row); "notes": values of one to five digits
    and text after a number (behind the last value of one filter row of three, behind the kind of one of
    twenty, behind the priority of one script row of ten). Returns the CSV bytes and the size of the area
    filter file."""
    rng = random.Random(seed)
    notes = [sjis(n) for n in ("扉の前", " 宝箱", "(夜のみ)", "番", "kg", " TODO", "回目")]

    def of_width(top: int, widest: int) -> bytes:
        width = rng.randint(1, widest)
        return b"%d" % rng.randint(0 if width == 1 else 10 ** (width - 1), min(top, 10 ** width - 1))

    def maybe_empty(value: bytes, one_in: int) -> bytes:
        return b"" if shape == "empty" and rng.randrange(one_in) == 0 else value

    def maybe_note(value: bytes, one_in: int) -> bytes:
        return value + rng.choice(notes) if shape == "notes" and rng.randrange(one_in) == 0 else value

    widest = 6 if shape == "wide" else 5
    parts: list[bytes] = []
    filters = 0
    script_id = 0
    for i in range(script_rows):
        script_id += rng.randint(1, max(1, 65535 // script_rows))
        priority = maybe_note(maybe_empty(of_width(255, 3), 4), 10)
        row = b"%d,%d,%s" % (script_id, i * 10 // script_rows, priority)
        if shape == "empty" and i % 10 == 0:
            row += b",,,"
        parts.append(row + CRLF)
        count = rng.randint(30, 50)
        filters += count
        for j in range(count):
            kind = maybe_note(maybe_empty(of_width(255, 3), 5), 20)
            first = maybe_empty(of_width(999999, widest), 5)
            last = maybe_note(maybe_empty(of_width(999999, widest), 5), 3)
            row = b",%s,%s,%s,%s" % (kind, first, of_width(999999, widest), last)
            if shape == "empty" and j % 10 == 0 and last:
                row += b",,"
            parts.append(row + CRLF)
    groups = len({i * 10 // script_rows for i in range(script_rows)})
    return b"".join(parts), groups * 7 + script_rows * 6 + filters * 7


@dataclass
class Workload:
    name: str
    file: str  # inside the workload's directory
    kind: str  # "script" or "table"
    input_size: int
    output: str  # the file a successful compilation writes, inside the workload's directory
    output_size: int
    instructions: bool  # counted with callgrind


def generate(outdir: Path, quick: bool) -> list[Workload]:
    """Writes the workloads into `outdir`, unless the ones there came from this same generator."""
    outdir.mkdir(parents=True, exist_ok=True)
    manifest = outdir / "workloads.json"
    fingerprint = hashlib.sha256(Path(__file__).read_bytes() + (b"quick" if quick else b"full")).hexdigest()
    if manifest.exists():
        known = json.loads(manifest.read_text())
        if isinstance(known, dict) and known.get("generator") == fingerprint:
            workloads = [Workload(**w) for w in known["workloads"]]
            paths = [(outdir / w.name / w.file, w.input_size) for w in workloads]
            if all(path.exists() and path.stat().st_size == size for path, size in paths):
                return workloads
    made: list[Workload] = []

    def save(name: str, file: str, data: bytes, kind: str, output: str, output_size: int,
             instructions: bool = False) -> None:
        directory = outdir / name
        directory.mkdir(exist_ok=True)
        path = directory / file
        path.write_bytes(data)
        made.append(Workload(name, file, kind, len(data), output, output_size, instructions))

    scale = 20 if quick else 1
    nones = 1000 if quick else LARGEST_IMAGE - 2
    save("W1", "1.txt", b"NONE\r\n" * nones, "script", "1.dat", 2 + nones)

    scene = full_scene(2, 4000 if quick else LARGEST_IMAGE, 1_000_000 // 16 if quick else 1_000_000)
    save("W2", "2.txt", scene.source(), "script", "2.dat", scene.image, True)

    for name, target in (("W3-20MB", 20_000_000), ("W3-2MB", 2_000_000)):
        script = comment_heavy(3, target // (100 if quick else 1), 12)
        save(name, "3.txt", script.source(), "script", "3.dat", script.image, True)

    table, area = filter_table(4, 65535 // scale, 3, 21, 10000)
    save("W4", "4.csv", table, "table", "area4.dat", area)
    table, area = filter_table(5, 65535 // (scale * 20) if quick else 65535, 255, 10, 100)
    save("W5", "5.csv", table, "table", "area5.dat", area)
    table, area = realistic_table(6, 8000 // scale, (30, 50), CRLF)
    save("W6", "6.csv", table, "table", "area6.dat", area)
    table, area = realistic_table(7, 3000 // scale, (100, 200), b"\n")
    save("W7", "7.csv", table, "table", "area7.dat", area)
    for seed, shape in enumerate(("wide", "empty", "notes"), start=81):
        table, area = writers_table(seed, 8000 // scale, shape)
        save("W8-" + shape, "8.csv", table, "table", "area8.dat", area)

    manifest.write_text(json.dumps({"generator": fingerprint, "workloads": [w.__dict__ for w in made]},
                                   indent=1) + "\n")
    return made


def check(evconv: Path, workloads: list[Workload], outdir: Path) -> bool:
    """Compiles every workload once; true when each gives its output, of the predicted size, and no log."""
    ok = True
    for w in workloads:
        directory = outdir / w.name
        output = directory / w.output
        log = directory / (Path(w.file).stem + ".log")
        for stale in (output, log):
            stale.unlink(missing_ok=True)
        run = subprocess.run([str(evconv), w.file], cwd=directory, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        size = output.stat().st_size if output.exists() else None
        good = run.returncode == 0 and size == w.output_size and not log.exists()
        print("%-8s %9d bytes in  %-10s %s" % (w.name, w.input_size,
                                               "%d out" % size if size is not None else "no output",
                                               "ok" if good else "FAILED (exit %d, expected %d bytes%s)" % (
                                                   run.returncode, w.output_size,
                                                   ", log written" if log.exists() else "")))
        ok = ok and good
    return ok


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quick", action="store_true", help="small versions of the workloads")
    parser.add_argument("--check", metavar="EVCONV", type=Path,
                        help="generate the small versions and compile each once with EVCONV")
    parser.add_argument("outdir", nargs="?", type=Path)
    args = parser.parse_args()
    if args.check:
        evconv = args.check.resolve()
        if args.outdir:
            return 0 if check(evconv, generate(args.outdir, True), args.outdir) else 1
        with tempfile.TemporaryDirectory() as scratch:
            return 0 if check(evconv, generate(Path(scratch), True), Path(scratch)) else 1
    if not args.outdir:
        parser.error("give the directory to generate into")
    for w in generate(args.outdir, args.quick):
        print("%-8s %s/%s  %d bytes" % (w.name, w.name, w.file, w.input_size))
    return 0


if __name__ == "__main__":
    sys.exit(main())
