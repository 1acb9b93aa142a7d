#!/usr/bin/env python3
"""Checks that two builds of korinbo play and draw charts identically: the fixture charts and
the demo songs are run through --dump-chart, --simulate (autoplay at several levels, one and two
players, a scripted inputs file) and --snapshot (frames at several times, each window mode) by
both programs, and the outputs, frames, error texts and exit codes compared byte for byte.
For refactorings of the engine, the stage and the renderer.

Usage: scripts/compare-headless.py OLD_KORINBO NEW_KORINBO
Each program's own directory holds the skin its snapshots use. Exit status 0 when all match."""
import filecmp
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def charts(program):
    seeds = os.path.join(ROOT, "tests", "data", "chart", "seeds")
    found = [os.path.join(seeds, n) for n in sorted(os.listdir(seeds))
             if n.endswith((".kba", ".kbf"))]
    songs = os.path.join(os.path.dirname(program), "songs")
    for folder, _, names in sorted(os.walk(songs)):
        found += [os.path.join(folder, n) for n in sorted(names) if n.endswith(".kba")]
    return found


def inputs_file(folder):
    """Presses on both hands and both rims every 125 ms for a minute, for both players."""
    path = os.path.join(folder, "inputs.txt")
    with open(path, "w") as f:
        for t in range(-500, 60000, 125):
            f.write("%d 1 %d\n%d 2 %d\n" % (t, (t // 125) % 4, t + 31, (t // 250) % 4))
    return path


def runs(chart, inputs):
    """(name, arguments, output folder or None) for one chart."""
    out = [("dump", ["--dump-chart", chart], None),
           ("dump-2p", ["--dump-chart", chart, "--players", "2"], None)]
    for level in ("100", "60", "-1"):
        out.append(("sim-auto" + level, ["--simulate", chart, "--auto-level", level], None))
    out.append(("sim-2p", ["--simulate", chart, "--players", "2", "--auto-level", "80"], None))
    out.append(("sim-inputs", ["--simulate", chart, "--inputs", inputs, "--players", "2"], None))
    out.append(("sim-speed", ["--simulate", chart, "--speed", "1.5", "--judge-level", "3"], None))
    times = "-1500,0,1000,4000,9000,20000,40000"
    for mode in ("2", "1", "0"):
        out.append(("snap-mode" + mode, ["--snapshot", chart, "--at", times, "--mode", mode], "dir"))
    out.append(("snap-2p", ["--snapshot", chart, "--at", times, "--players", "2"], "dir"))
    out.append(("snap-result", ["--snapshot", chart, "--at", "200000", "--show-result", "2"],
                "dir"))
    return out


def run(program, args, out_dir):
    env = dict(os.environ, KORINBO_NO_DIALOGS="1", SDL_VIDEODRIVER="dummy",
               SDL_AUDIODRIVER="dummy")
    if out_dir:
        args = args + ["--out", out_dir]
    done = subprocess.run([program] + args, capture_output=True, timeout=600, env=env)
    # Snapshot paths name the output folder, which differs between the two runs.
    stdout = done.stdout.replace(out_dir.encode(), b"OUT") if out_dir else done.stdout
    return done.returncode, stdout, done.stderr


def same_frames(a, b):
    names = sorted(os.listdir(a)) if os.path.isdir(a) else []
    if names != (sorted(os.listdir(b)) if os.path.isdir(b) else []):
        return False
    return all(filecmp.cmp(os.path.join(a, n), os.path.join(b, n), shallow=False) for n in names)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    old, new = (os.path.abspath(p) for p in sys.argv[1:3])
    work = tempfile.mkdtemp(prefix="kb_headless_")
    inputs = inputs_file(work)
    differences = 0
    total = 0
    for chart in charts(new):
        for name, args, frames in runs(chart, inputs):
            total += 1
            dirs = [os.path.join(work, "%d-%s" % (total, side)) if frames else None
                    for side in ("old", "new")]
            a = run(old, args, dirs[0])
            b = run(new, args, dirs[1])
            if a != b or (frames and not same_frames(dirs[0], dirs[1])):
                differences += 1
                print("differs: %s %s" % (name, os.path.relpath(chart, ROOT)))
    print("%d of %d runs differ" % (differences, total))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
