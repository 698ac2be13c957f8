#!/usr/bin/env bash
# Time from launch to the first attract frame shown, against a bare window's first frame: the
# reference (build/bench/host/bare-window) starts SDL with the game's subsystems, opens the game's
# window with its OpenGL context, opens the audio output, clears and shows one frame. The two run
# alternately, so that both meet the same load. Each prints its own breakdown of its start
# (SOLVANE_STARTUP_TIMES, desktop/startup_times.h), with the stages they share under the same
# names, and the processor time all their threads took until then, which a shared machine's load
# changes less than the times on the clock. Run under an X server (for example
# xvfb-run -a -s "-screen 0 1280x1024x24") with a data folder holding an extracted library:
#   XDG_DATA_HOME=... bench/host/startup_bench.sh build/solvane [rounds]
# The bare window is looked for beside the game, in bench/host/ (BARE_WINDOW overrides it). Prints
# each run's line, both medians and their ratio; the target is a ratio of at most 1.5.
set -u
solvane=$1
rounds=${2:-7}
bare=${BARE_WINDOW:-$(dirname "$solvane")/bench/host/bare-window}
if [ ! -x "$bare" ]; then
  echo "the bare window $bare is missing: build the target bare-window" >&2
  exit 1
fi
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Runs a program until it prints its start-up line (at most 20 s), prints the line and keeps the
# launch-to-frame time in `shown` and the processor time it took in `cpu`.
shown=
cpu=
first_frame() {
  : > "$log"
  SOLVANE_STARTUP_TIMES=$(date +%s%N) "$@" > /dev/null 2> "$log" &
  local pid=$!
  for _ in $(seq 400); do
    grep -q '^start-up:' "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  local line
  line=$(grep -m1 '^start-up:' "$log")
  if [ -z "$line" ]; then
    echo "no first frame from $1; it said:" >&2
    cat "$log" >&2
    exit 1
  fi
  echo "$line"
  shown=$(sed -n 's/.*shown \([0-9]*\) ms after launch.*/\1/p' <<< "$line")
  cpu=$(sed -n 's/.*processor time \([0-9]*\) ms.*/\1/p' <<< "$line")
}

median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

game_times=()
bare_times=()
game_cpu=()
bare_cpu=()
echo "load before: $(uptime)"
for _ in $(seq "$rounds"); do
  printf 'bare window: '
  first_frame "$bare"
  bare_times+=("$shown")
  bare_cpu+=("$cpu")
  printf 'game:        '
  first_frame "$solvane" --play
  game_times+=("$shown")
  game_cpu+=("$cpu")
done
echo "load after: $(uptime)"
game=$(median "${game_times[@]}")
bare=$(median "${bare_times[@]}")
echo "median: bare window's first frame shown ${bare} ms after launch, processor time $(median "${bare_cpu[@]}") ms"
echo "median: first attract frame shown ${game} ms after launch, processor time $(median "${game_cpu[@]}") ms"
awk -v g="$game" -v b="$bare" 'BEGIN { printf "ratio: %.2f times the bare window (target: at most 1.5)\n", g / b }'
