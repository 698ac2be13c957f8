#!/usr/bin/env python3
"""click_latency_bench: how closely what a speaker plays follows the game's music clock.

  bench/host/click_latency_bench.py [SECONDS] [--build DIR] [--clicks]   (default: 60 seconds)

Builds the synthetic game disc, extracts it into a private data folder, starts a private Xvfb and
runs `solvane --calibrate` there, whose click track (a 1500 Hz click every 600 ms) starts by
itself, for SECONDS, twice:

- through a private PulseAudio daemon (Debian's pulseaudio) with a null sink, whose monitor parec
  records, as a player's desktop plays it;
- through SDL's disk driver writing into a named pipe, the reference the window tests listen to.

The game runs with SOLVANE_MUSIC_CLOCK set (desktop/music_clock_log.h): every frame it prints the
system's monotonic clock against the music position it hands the engine. From those lines the
bench finds when the engine's music clock reached each click (the track's beats, counted on past
its loops). A reader thread stamps each piece of the recording with the same monotonic clock as
it arrives; a click's onset was heard at its piece's arrival less the frames that follow it in
the piece. The clicks are counted in the recording from the first one, which is the track's first
beat, by their distance in frames (the recording has no gaps).

For each driver it prints the mean of (heard - music clock), which is the output's latency that
the player's audio offset calibrates away, and the spread of that difference from its 1st to its
99th percentile; the target is a spread of at most 2 ms on the sound server. Run it un-niced on
a quiet machine: the reader's wake-ups enter the spread. The exit status is 0 when the server's
spread meets the target, 1 when not, 2 when a run failed.
"""
import argparse
import array
import os
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RATE = 44100
BEAT_MS = 600.0
BEAT_FRAMES = 26460  # 600 ms at 44.1 kHz
TRACK_MS = 40 * BEAT_MS  # the click track loops after 40 beats
SILENCE_FRAMES = RATE // 5  # the clicks are 90 ms long, 510 ms apart
TARGET_SPREAD_MS = 2.0
STEADY_WINDOW_MS = 100


def now_ms():
    """The system's monotonic clock, as the game's std::chrono::steady_clock reads it."""
    return time.clock_gettime(time.CLOCK_MONOTONIC) * 1000.0


class Recorder:
    """Reads 16-bit stereo from a file descriptor in a thread, noting when each piece arrived."""

    def __init__(self, fd, steady):
        self.fd = fd
        self.steady = steady
        self.left = array.array("h")
        self.arrivals = []  # (arrival ms, frames so far)
        self.stop = False
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        partial = b""
        poller = select.poll()
        poller.register(self.fd, select.POLLIN)
        while not self.stop:
            if not poller.poll(20):
                continue
            try:
                got = os.read(self.fd, 1 << 16)
            except BlockingIOError:
                got = b""
            if not got:
                time.sleep(0.005)  # no writer yet
                continue
            arrived = now_ms()
            partial += got
            whole = len(partial) // 4 * 4
            samples = array.array("h")
            samples.frombytes(partial[:whole])
            self.left.extend(samples[0::2])
            partial = partial[whole:]
            self.arrivals.append((arrived, len(self.left)))

    def finish(self):
        self.stop = True
        self.thread.join()

    def heard_ms(self, frame):
        """When `frame` was heard: its piece's arrival less the frames after it in the piece."""
        low, high = 0, len(self.arrivals) - 1
        while low < high:
            middle = (low + high) // 2
            if self.arrivals[middle][1] > frame:
                high = middle
            else:
                low = middle + 1
        arrived, end = self.arrivals[low]
        heard = arrived - (end - 1 - frame) * 1000.0 / RATE
        if self.steady:
            # Pieces that came later bound it too, and the least delayed of them is the closest.
            for later, later_end in self.arrivals[low + 1:]:
                if later > arrived + STEADY_WINDOW_MS:
                    break
                heard = min(heard, later - (later_end - 1 - frame) * 1000.0 / RATE)
        return heard

    def onsets(self):
        """The frames where the clicks begin: the frame before the first sounding one (the click's
        first sample is zero) after a silence."""
        found, quiet = [], SILENCE_FRAMES
        for frame, value in enumerate(self.left):
            if value == 0:
                quiet += 1
                continue
            if quiet >= SILENCE_FRAMES:
                found.append(frame - 1)
            quiet = 0
        return found


def clock_times(log_path, column):
    """(position, monotonic ms) pairs of one of the logged clocks (1: the mixer's, 2: the engine's),
    its loops unwrapped."""
    pairs, turns, last = [], 0, None
    with open(log_path, errors="replace") as log:
        for line in log:
            fields = line.split()
            if len(fields) != 4 or fields[0] != "music-clock":
                continue
            position = float(fields[1 + column])
            if last is not None and position < last - TRACK_MS / 2:
                turns += 1
            last = position
            pairs.append((position + turns * TRACK_MS, float(fields[1])))
    return pairs


def clock_reached_ms(pairs, position):
    """When the music clock reached `position`, between the two frames around it; None outside."""
    for (p0, t0), (p1, t1) in zip(pairs, pairs[1:]):
        if p0 <= position <= p1 and p1 > p0:
            return t0 + (position - p0) * (t1 - t0) / (p1 - p0)
    return None


def percentile(sorted_values, fraction):
    index = fraction * (len(sorted_values) - 1)
    low = int(index)
    high = min(low + 1, len(sorted_values) - 1)
    return sorted_values[low] + (sorted_values[high] - sorted_values[low]) * (index - low)


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = pipe.readline().strip()
    if not display:
        xvfb.kill()
        sys.exit("click_latency_bench: Xvfb did not start")
    return xvfb, ":" + display


def restart_sink_clock(env):
    """Once parec records the monitor, suspends and resumes the sink: an idle null sink renders two
    seconds ahead at a time, and one resumed starts its clock anew at the latency its streams ask
    for, the recording's 10 ms (as tests/desktop/pulse_server.h does)."""
    for _ in range(250):
        outputs = subprocess.run(["pactl", "list", "short", "source-outputs"], env=env, capture_output=True, text=True)
        if outputs.returncode == 0 and outputs.stdout.strip():
            break
        time.sleep(0.02)
    for state in ("1", "0"):
        subprocess.run(["pactl", "suspend-sink", "out", state], env=env, capture_output=True)


def start_pulse(work):
    """A private PulseAudio daemon with a null sink "out"; returns it with its clients' environment."""
    runtime = os.path.join(work, "pulse-runtime")
    os.makedirs(os.path.join(runtime, "pulse"), mode=0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, PULSE_RUNTIME_PATH=os.path.join(runtime, "pulse"),
               PULSE_STATE_PATH=os.path.join(runtime, "state"))
    server = subprocess.Popen(["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n",
                               "--load=module-null-sink sink_name=out",
                               "--load=module-native-protocol-unix auth-anonymous=1"],
                              env=env, stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "pulse.log"), "w"))
    for _ in range(100):
        if subprocess.run(["pactl", "info"], env=env, capture_output=True).returncode == 0:
            return server, env
        time.sleep(0.05)
    server.terminate()
    sys.exit("click_latency_bench: the PulseAudio daemon did not answer; see pulseaudio's log")


def stop(process):
    if process and process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def measure(name, solvane, env, recorder, seconds, log_path, show_clicks):
    """Runs the calibration for `seconds` while `recorder` listens; returns the differences in ms."""
    with open(log_path, "w") as log:
        game = subprocess.Popen([solvane, "--calibrate"], env=dict(env, SOLVANE_MUSIC_CLOCK="1"),
                                stdout=subprocess.DEVNULL, stderr=log)
    time.sleep(seconds)
    ended = game.poll()
    stop(game)
    time.sleep(0.3)
    recorder.finish()
    if ended is not None:
        print(f"{name}: the game ended early with status {ended}:\n" + open(log_path, errors="replace").read()[-2000:])
        return None
    onsets = recorder.onsets()
    clocks = {"engine": clock_times(log_path, 2), "mixer": clock_times(log_path, 1)}
    if not clocks["engine"] or len(onsets) < 3:
        print(f"{name}: {len(onsets)} clicks heard and {len(clocks['engine'])} music clock lines; the game said:\n"
              + open(log_path, errors="replace").read()[-2000:])
        return None
    differences = {clock: [] for clock in clocks}
    for onset in onsets:
        position = round((onset - onsets[0]) / BEAT_FRAMES) * BEAT_MS
        line = []
        for clock, pairs in clocks.items():
            reached = clock_reached_ms(pairs, position)
            if reached is not None:
                differences[clock].append(recorder.heard_ms(onset) - reached)
                line.append(f"{clock} {differences[clock][-1]:8.2f}")
        if show_clicks:
            print(f"{name}: click at {position / 1000:7.1f} s (track {position % TRACK_MS / 1000:4.1f} s): {', '.join(line)}")
    return differences


def report(name, clock, differences):
    values = sorted(differences)
    mean = sum(values) / len(values)
    p1, p99 = percentile(values, 0.01), percentile(values, 0.99)
    print(f"{name:<22} {clock:<7} {len(values):>6} {mean:>8.2f} {p1:>8.2f} {p99:>8.2f} {p99 - p1:>8.2f}")
    return p99 - p1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("seconds", nargs="?", type=float, default=60)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--clicks", action="store_true", help="print each click's differences")
    args = parser.parse_args()

    solvane = os.path.join(args.build, "solvane")
    make_disc = os.path.join(args.build, "tools", "make-game-disc")
    for program in (solvane, make_disc):
        if not os.access(program, os.X_OK):
            sys.exit(f"click_latency_bench: {program} is missing; build first (scripts/build)")
    for tool in ("pulseaudio", "parec", "pactl", "Xvfb"):
        if not shutil.which(tool):
            sys.exit(f"click_latency_bench: {tool} is missing; run scripts/install-deps")

    work = tempfile.mkdtemp(prefix="kav-click-latency-")
    xvfb = pulse = parec = None
    results = {}
    try:
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"), SDL_AUDIODRIVER="dummy")
        disc = os.path.join(work, "game.chd")
        subprocess.run([make_disc, "-o", disc, "--songs", "1"], check=True, stdout=subprocess.DEVNULL)
        extracted = subprocess.run([solvane, "--extract", disc], env=env, capture_output=True, text=True)
        if extracted.stdout.strip() != "OK":
            sys.exit(f"click_latency_bench: extraction failed: {extracted.stdout.strip()} {extracted.stderr.strip()}")
        xvfb, display = start_xvfb()
        env["DISPLAY"] = display
        print(f"click_latency_bench: solvane --calibrate for {args.seconds:g} s on each output; "
              f"load average before: {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores", flush=True)

        pulse, pulse_env = start_pulse(work)
        parec = subprocess.Popen(["parec", "-d", "out.monitor", "--raw", "--format=s16le", "--rate=44100",
                                  "--channels=2", "--latency-msec=10"], env=pulse_env, stdout=subprocess.PIPE)
        restart_sink_clock(pulse_env)
        recorder = Recorder(parec.stdout.fileno(), steady=True)
        results["PulseAudio null sink"] = measure(
            "PulseAudio", solvane, dict(env, **{k: pulse_env[k] for k in ("XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH")},
                                        SDL_AUDIODRIVER="pulseaudio"),
            recorder, args.seconds, os.path.join(work, "pulse-game.log"), args.clicks)
        stop(parec)
        stop(pulse)

        pipe = os.path.join(work, "disk.pipe")
        os.mkfifo(pipe, 0o600)
        fd = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
        recorder = Recorder(fd, steady=False)
        results["SDL disk driver"] = measure("disk driver", solvane,
                                             dict(env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=pipe),
                                             recorder, args.seconds, os.path.join(work, "disk-game.log"),
                                             args.clicks)
        os.close(fd)
        print(f"load average after: {os.getloadavg()[0]:.2f}")
        print("heard - music clock, ms (the mean is the output's latency; the spread is p99 - p1)")
        print(f"{'output':<22} {'clock':<7} {'clicks':>6} {'mean':>8} {'p1':>8} {'p99':>8} {'spread':>8}")
        spreads = {}
        for name, differences in results.items():
            if not differences:
                print(f"{name:<22} no measure")
                continue
            for clock, values in differences.items():
                spreads[name, clock] = report(name, clock, values)
        server = spreads.get(("PulseAudio null sink", "engine"))
        if server is None or ("SDL disk driver", "engine") not in spreads:
            return 2
        print(f"target: spread on the engine's clock at most {TARGET_SPREAD_MS:g} ms on the sound server: "
              f"{'met' if server <= TARGET_SPREAD_MS else 'NOT met'}")
        return 0 if server <= TARGET_SPREAD_MS else 1
    finally:
        for process in (parec, pulse, xvfb):
            stop(process)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
