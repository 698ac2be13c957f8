#!/usr/bin/env python3
"""Whole extraction of a realistic synthetic disc against `chdman extractcd` of the same image.

  bench/extract/extract_bench.py BUILD_DIR [--songs N] [--seconds S] [--rounds R] [--tones]

Builds the disc with BUILD_DIR/tools/make-game-disc (about an hour of audio by default) with
music-like audio tracks (--music), which compress about as badly as recorded music, so that the
extraction pays the decompression a real disc costs (--tones: the quick tones instead). Reports
the CHD's size against the raw audio's, then times `solvane --extract` into a fresh data folder
and `chdman extractcd` into a fresh folder, alternating, and reports wall and CPU time and the
peak resident memory of each, and the ratio of the best walls. The target: solvane at most 0.6
of chdman's wall on two cores, with a peak under 150 MB.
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


def raw_audio_bytes(disc):
    """The audio tracks' raw size, 2352 bytes a frame, from chdman's listing of the tracks."""
    info = subprocess.run(["chdman", "info", "-v", "-i", disc], check=True, capture_output=True, text=True).stdout
    frames = 0
    for line in info.splitlines():
        if "TYPE:AUDIO" in line:
            fields = dict(part.split(":", 1) for part in line.split() if ":" in part)
            frames += int(fields.get("FRAMES", "0"))
    return frames * 2352


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--songs", type=int, default=19)
    parser.add_argument("--seconds", type=int, default=180)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--tones", action="store_true", help="tones, not music-like audio")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="solvane-extract-bench-")
    try:
        disc = os.path.join(work, "game.chd")
        start = time.monotonic()
        subprocess.run([os.path.join(args.build, "tools", "make-game-disc"), "-o", disc, "--songs", str(args.songs),
                        "--seconds", str(args.seconds)] + ([] if args.tones else ["--music"]),
                       check=True, stdout=subprocess.DEVNULL)
        print(f"disc: {os.path.getsize(disc) / 1e6:.1f} MB, built in {time.monotonic() - start:.0f} s")
        raw = raw_audio_bytes(disc)
        print(f"raw audio {raw / 1e6:.1f} MB; CHD size / raw audio size: {os.path.getsize(disc) / raw:.2f}")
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
