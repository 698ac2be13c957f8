#!/usr/bin/env bash
# Time from launch to the first attract frame shown, with the game's own breakdown of its start
# (SOLVANE_STARTUP_TIMES, desktop/startup_times.h: video, settings and library, window and
# context, engine, sounds, settings and dancer, documents and pictures, first frame). Run under an
# X server (for example xvfb-run -a -s "-screen 0 1280x1024x24") with a data folder holding an
# extracted library:
#   XDG_DATA_HOME=... bench/host/startup_bench.sh build/solvane [rounds]
# Prints each round's line and the median of the launch-to-frame times.
set -u
solvane=$1
rounds=${2:-5}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
times=()
for _ in $(seq "$rounds"); do
  : > "$log"
  SOLVANE_STARTUP_TIMES=$(date +%s%N) "$solvane" --play > /dev/null 2> "$log" &
  pid=$!
  for _ in $(seq 400); do
    grep -q '^start-up:' "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  line=$(grep -m1 '^start-up:' "$log")
  if [ -z "$line" ]; then
    echo "no first frame; the game said:" >&2
    cat "$log" >&2
    exit 1
  fi
  echo "$line"
  times+=("$(sed -n 's/.*shown \([0-9]*\) ms after launch.*/\1/p' <<< "$line")")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
echo "median: first attract frame shown ${median} ms after launch"
