#!/usr/bin/env python3
"""Whole extraction of a realistic synthetic disc against `chdman extractcd` of the same image.

  bench/extract/extract_bench.py BUILD_DIR [--songs N] [--seconds S] [--rounds R]

Builds the disc with BUILD_DIR/tools/make-game-disc (about an hour of audio by default), then
times `solvane --extract` into a fresh data folder and `chdman extractcd` into a fresh folder,
alternating, and reports wall and CPU time and the peak resident memory of each.
"""
import argparse
import os
import shutil
import subprocess
import tempfile
import time


def run(argv, env=None):
    start = time.monotonic()
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    error = process.stderr.read().decode(errors="replace")
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{argv[0]} failed: {error}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--songs", type=int, default=19)
    parser.add_argument("--seconds", type=int, default=180)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="solvane-extract-bench-")
    try:
        disc = os.path.join(work, "game.chd")
        start = time.monotonic()
        subprocess.run([os.path.join(args.build, "tools", "make-game-disc"), "-o", disc, "--songs", str(args.songs),
                        "--seconds", str(args.seconds)], check=True, stdout=subprocess.DEVNULL)
        print(f"disc: {os.path.getsize(disc) / 1e6:.1f} MB, built in {time.monotonic() - start:.0f} s")
        ours, theirs = [], []
        for _ in range(args.rounds):
            home = os.path.join(work, "home")
            shutil.rmtree(home, ignore_errors=True)
            env = dict(os.environ, XDG_DATA_HOME=home)
            ours.append(run([os.path.join(args.build, "solvane"), "--extract", disc], env))
            out = os.path.join(work, "chdman")
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            theirs.append(run(["chdman", "extractcd", "-i", disc, "-o", os.path.join(out, "disc.cue"),
                               "-ob", os.path.join(out, "disc.bin")]))
        for name, runs in (("solvane --extract", ours), ("chdman extractcd", theirs)):
            best = min(runs)
            print(f"{name:18s} wall {best[0]:6.2f} s  cpu {min(r[1] for r in runs):6.2f} s  "
                  f"peak {max(r[2] for r in runs):6.1f} MB")
        print(f"ratio (best wall): {min(ours)[0] / min(theirs)[0]:.2f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
