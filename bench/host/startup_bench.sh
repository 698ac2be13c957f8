#!/usr/bin/env bash
# Time from process start to the first attract frame on screen, measured from outside: the
# window is photographed until it shows more than a black picture. Run under an X server (for
# example xvfb-run -a -s "-screen 0 1280x1024x24") with a data folder holding an extracted library:
#   XDG_DATA_HOME=... bench/host/startup_bench.sh build/solvane [rounds]
# The polling adds up to a few tens of milliseconds to each figure.
set -u
solvane=$1
rounds=${2:-3}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
for _ in $(seq "$rounds"); do
  start=$(date +%s.%N)
  "$solvane" --play > /dev/null 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    id=$(xdotool search --name "Solvane: 2nd" 2>/dev/null | head -1)
    if [ -n "$id" ]; then
      mean=$(/usr/bin/import -window "$id" png:- 2>/dev/null | /usr/bin/convert png:- -format '%[fx:mean]' info: 2>/dev/null)
      if [ -n "$mean" ] && awk "BEGIN { exit !($mean > 0.05) }"; then break; fi
    fi
    sleep 0.02
  done
  end=$(date +%s.%N)
  echo "first attract frame after $(awk "BEGIN { printf \"%.2f\", $end - $start }") s"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
done
