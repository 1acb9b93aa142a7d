#!/usr/bin/env python3
"""Checks that two builds of korinbo read charts identically: every fixture chart and COUNT
generated charts are dumped with --dump-chart by both programs (one or two players, chosen
courses, stable score mode) and the outputs, error texts and exit codes compared byte for byte.

Usage: scripts/compare-dumps.py OLD_KORINBO NEW_KORINBO [COUNT] [SEED]
Exit status 0 when every dump matches."""
import os
import random
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COURSES = ["Easy", "Normal", "Hard", "Oni", "Edit", "Tower", "0", "3", "9", ""]


def note_line(rng, digits="0123456789"):
    length = rng.choice([0, 1, 2, 4, 8, 16, 3, 12, 24])
    body = "".join(rng.choice(digits + "000") for _ in range(length))
    return body + ("," if rng.random() < 0.9 else "")


def command(rng):
    choices = [
        lambda: "#BPMCHANGE %s" % rng.choice(["60", "120", "150.5", "0", "-20", "999"]),
        lambda: "#MEASURE %d/%d" % (rng.randint(0, 9), rng.choice([0, 1, 2, 4, 8, 16])),
        lambda: "#SCROLL %s" % rng.choice(["0.5", "1", "2", "-1", "0"]),
        lambda: "#GOGOSTART",
        lambda: "#GOGOEND",
        lambda: "#DELAY %s" % rng.choice(["0.5", "-0.25", "1", "0"]),
        lambda: "#BARLINEOFF",
        lambda: "#BARLINEON",
        lambda: "#SECTION",
        lambda: "#LEVELHOLD",
    ]
    return rng.choice(choices)()


def branch(rng):
    kind = rng.choice(["p", "r", "s", "x"])
    lines = ["#BRANCHSTART %s,%d,%d" % (kind, rng.randint(0, 100), rng.randint(0, 120))]
    for track in rng.sample(["#N", "#E", "#M"], rng.randint(1, 3)):
        lines.append(track)
        lines += [note_line(rng) for _ in range(rng.randint(0, 3))]
    if rng.random() < 0.8:
        lines.append("#BRANCHEND")
    return lines


def block(rng, style):
    lines = ["COURSE:%s" % rng.choice(COURSES), "LEVEL:%d" % rng.randint(0, 12)]
    if rng.random() < 0.4:
        lines.append("BALLOON:%s" % ",".join(str(rng.randint(0, 40)) for _ in range(4)))
    if rng.random() < 0.3:
        lines.append("SCOREINIT:%d%s" % (rng.randint(0, 1500), rng.choice(["", ",400"])))
    if rng.random() < 0.3:
        lines.append("SCOREDIFF:%d" % rng.randint(0, 200))
    if rng.random() < 0.2:
        lines.append("TOTAL:%d" % rng.randint(0, 300))
    lines.append("#START" + style)
    for _ in range(rng.randint(0, 30)):
        r = rng.random()
        if r < 0.6:
            lines.append(note_line(rng))
        elif r < 0.85:
            lines.append(command(rng))
        else:
            lines += branch(rng)
    lines.append("#END")
    return lines


def chart(rng):
    lines = ["TITLE:song %d" % rng.randint(0, 999), "BPM:%s" % rng.choice(["120", "90.5", "200"])]
    if rng.random() < 0.5:
        lines.append("SUBTITLE:%s" % rng.choice(["--hidden", "++shown", "plain"]))
    if rng.random() < 0.3:
        lines.append("OFFSET:%s" % rng.choice(["-1.5", "0", "2"]))
    if rng.random() < 0.3:
        lines.append("SCOREMODE:%d" % rng.randint(0, 2))
    if rng.random() < 0.2:
        lines.append(rng.choice(["#BMSCROLL", "#HBSCROLL"]))
    if rng.random() < 0.2:
        lines.append("GAME:%s" % rng.choice(["Taiko", "Bongo", "x"]))
    for _ in range(rng.randint(1, 3)):
        style = rng.choice(["", "", " P1", " P2"])
        lines += block(rng, style)
        if style == " P1" and rng.random() < 0.7:
            lines += block(rng, " P2")
    return "\n".join(lines) + rng.choice(["\n", "\r\n", ""])


def dump(program, path, options):
    run = subprocess.run([program, "--dump-chart", path] + options, capture_output=True,
                         timeout=60)
    return run.returncode, run.stdout, run.stderr


def option_sets(rng):
    sets = [[], ["--players", "2"], ["--stable"]]
    sets.append(["--course", str(rng.randint(0, 5)), "--players", "2", "--p2-course",
                 str(rng.randint(0, 5))])
    return sets


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    old, new = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 500
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
    seeds = os.path.join(ROOT, "tests", "data", "chart", "seeds")
    paths = [os.path.join(seeds, n) for n in sorted(os.listdir(seeds))]
    folder = tempfile.mkdtemp(prefix="kb_dumps_")
    for i in range(count):
        ext = ".kbf" if rng.random() < 0.1 else ".kba"
        path = os.path.join(folder, "chart%04d%s" % (i, ext))
        with open(path, "w", encoding="cp932", newline="") as f:
            f.write(chart(rng))
        paths.append(path)
    compared = differing = 0
    for path in paths:
        for options in option_sets(rng):
            compared += 1
            if dump(old, path, options) != dump(new, path, options):
                differing += 1
                print("differs: %s %s" % (path, " ".join(options)))
    print("%d dumps of %d charts compared, %d differ" % (compared, len(paths), differing))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
