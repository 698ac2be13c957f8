#!/usr/bin/env python3
"""pad_timing_bench: how far the time the game gives a pad step lies from when it was made.

  bench/host/pad_timing_bench.py [STEPS] [--build DIR]   (default: 300 steps per pad and run)

Starts a private Xvfb and runs the calibration screen (`virtual-pads PIPE --calibrate`, whose
taps are judged by the time the game gives them) with two virtual dance pads: the first timed,
its steps written with the moment they were made into a stream of kernel input events that the
game reads as the pad's event device (desktop/pad_event_reader.h); the second plain, timed by SDL
as the game's loop reads it. Both step STEPS times, pressed and released at irregular moments.
With SOLVANE_PAD_TIMES set the tool prints when each step was made ("pad-made") and the game the
time it gave it ("pad-edge", desktop/pads.h), both on the system's monotonic clock.

It does so twice: with every frame slowed to 30 ms (SOLVANE_SLOW_FRAMES=30, as on a slow machine)
and at full speed. For each pad it prints how late the given time is (given - made, ms): mean,
median, 99th percentile and the largest. The target: on the timed pad with 30 ms frames, at most
1 ms at the 99th percentile. The exit status is 0 when the target is met, 1 when not, 2 when a run
failed. Run it on a quiet machine; the machine's load enters the figures (it prints `uptime`).
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TARGET_P99_MS = 1.0
SLOW_FRAME_MS = 30


def free_display():
    for number in range(140, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return number
    raise SystemExit("no free X display")


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * (len(ordered) - 1) + 0.5))]


def pair(log):
    """(pad, lateness in ms) of every step: the n-th made change of a pad's button and state
    against the n-th change of the same the game gave."""
    made, given = {}, {}
    for line in log.splitlines():
        fields = line.split()
        if len(fields) == 5 and fields[0] == "pad-made":
            made.setdefault((int(fields[1]), int(fields[2]), fields[3]), []).append(float(fields[4]))
        elif len(fields) == 6 and fields[0] == "pad-edge" and fields[1].startswith("P") and fields[2].startswith("B"):
            given.setdefault((int(fields[1][1:]), int(fields[2][1:]), fields[3]), []).append(float(fields[4]))
    out = {}
    for key, times in made.items():
        for made_ms, given_ms in zip(times, given.get(key, [])):
            out.setdefault(key[0], []).append(given_ms - made_ms)
        if len(given.get(key, [])) != len(times):
            print(f"  pad {key[0]} button {key[1]} {key[2]}: {len(times)} made, {len(given.get(key, []))} given")
    return out


def run(build, steps, slow_ms, workdir):
    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1280x800x24", "-noreset", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pipe = os.path.join(workdir, f"pads-{slow_ms}.pipe")
    log_path = os.path.join(workdir, f"game-{slow_ms}.log")
    os.mkfifo(pipe)
    env = dict(os.environ, DISPLAY=f":{display}", XDG_DATA_HOME=workdir, SDL_AUDIODRIVER="dummy", SOLVANE_PAD_TIMES="1")
    env.pop("SOLVANE_SLOW_FRAMES", None)
    if slow_ms:
        env["SOLVANE_SLOW_FRAMES"] = str(slow_ms)
    try:
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{display}"):
                break
            time.sleep(0.05)
        with open(log_path, "w") as log:
            game = subprocess.Popen([os.path.join(build, "tools", "virtual-pads"), pipe, "--calibrate"], env=env,
                                    stdout=log, stderr=log)
        commands = open(pipe, "w", buffering=1)
        commands.write("attach timed\nattach\n")
        time.sleep(2.0)  # the window opens and the pads with it
        rng = random.Random(7)
        for _ in range(steps):
            for pad in (1, 2):
                button = rng.randint(1, 5)
                commands.write(f"press {pad} {button}\n")
                time.sleep(rng.uniform(0.02, 0.06))
                commands.write(f"release {pad} {button}\n")
                time.sleep(rng.uniform(0.01, 0.05))
        commands.write("sync\n")
        time.sleep(1.0)
        game.terminate()
        game.wait(10)
        commands.close()
    finally:
        xvfb.terminate()
        xvfb.wait()
    with open(log_path) as log:
        text = log.read()
    for line in text.splitlines():
        if line.startswith("Pad "):
            print("  " + line)
    return pair(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("steps", nargs="?", type=int, default=300)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    args = parser.parse_args()
    for tool in ("Xvfb",):
        if not shutil.which(tool):
            print(f"{tool} is missing: run scripts/install-deps")
            return 2
    print(subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())
    met = True
    with tempfile.TemporaryDirectory(prefix="pad-timing-") as workdir:
        for slow_ms in (SLOW_FRAME_MS, 0):
            print(f"frames {'slowed to %d ms' % slow_ms if slow_ms else 'at full speed'}:")
            lateness = run(args.build, args.steps, slow_ms, workdir)
            if set(lateness) != {1, 2}:
                print("  a pad's steps were not all given")
                return 2
            for pad, name in ((1, "timed by the kernel"), (2, "timed as the game reads it")):
                values = lateness[pad]
                mean = sum(values) / len(values)
                p99 = percentile([abs(v) for v in values], 0.99)
                print(f"  pad {pad} ({name}): {len(values)} changes, given - made: mean {mean:.3f} ms, "
                      f"median {percentile(values, 0.5):.3f} ms, p99 |.| {p99:.3f} ms, largest {max(values, key=abs):.3f} ms")
                if pad == 1 and slow_ms == SLOW_FRAME_MS and p99 > TARGET_P99_MS:
                    met = False
    print(f"target: p99 at most {TARGET_P99_MS} ms on the timed pad with {SLOW_FRAME_MS} ms frames: {'met' if met else 'NOT met'}")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
