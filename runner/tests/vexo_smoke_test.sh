#!/usr/bin/env bash
# The program as a user starts it, under Xvfb (run through xvfb-run): with settings prepared in a
# data folder of its own it shows a top-level window titled "Kordel Call Center", whose screen is
# saved into SCREENSHOTS, has loaded no multimedia backend while nothing has played (the first sound
# loads it; the call journey hears which one), and ends with code 0 on SIGTERM.
#   vexo_smoke_test.sh PROGRAM SCREENSHOTS
set -euo pipefail
program=$1
screenshots=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$screenshots"

# The configuration is a local file, so nothing waits on a network; nobody signs in.
cat >"$work/configuration.json" <<'JSON'
{"schemaVersion":2,"revision":1,"server":{"api":"http://127.0.0.1:9","sip":"ws://127.0.0.1:9","domain":"127.0.0.1"}}
JSON
export XDG_DATA_HOME="$work/data"
# A copy of the program with its settings file beside it, where the program reads one first.
mkdir -p "$work/bin"
cp "$program" "$work/bin/vexo"
program="$work/bin/vexo"
cat >"$work/bin/client_settings.json" <<JSON
{"network":{"source":{"kind":"local","path":"$work/configuration.json"}}}
JSON

"$program" >"$work/vexo.log" 2>&1 &
pid=$!
window=""
for _ in $(seq 1 300); do
  window=$(xdotool search --name '^Kordel Call Center$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "no window titled \"Kordel Call Center\" appeared; the program's output:" >&2
  cat "$work/vexo.log" >&2
  kill -KILL "$pid" 2>/dev/null || true
  exit 1
fi
# Time for the sign-in view's first frames.
sleep 2
# Nothing has played yet: the sign-in view holds its players without a media backend or a
# connection to the sound server, which the first sound makes.
backends=$(grep -o 'lib[a-z]*mediaplugin\.so' "/proc/$pid/maps" | sort -u | tr '\n' ' ' || true)
if [ -n "$backends" ]; then
  echo "the program loaded multimedia backends before playing anything: \"$backends\"" >&2
  kill -KILL "$pid" 2>/dev/null || true
  exit 1
fi
import -window root "$screenshots/vexo-smoke.png"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
  echo "the program ended with $status on SIGTERM; its output:" >&2
  cat "$work/vexo.log" >&2
  exit 1
fi
echo "window $window shown, screen saved to $screenshots/vexo-smoke.png, exit 0"
