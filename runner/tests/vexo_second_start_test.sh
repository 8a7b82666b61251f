#!/usr/bin/env bash
# A second start of the program, as a user starts it again, under Xvfb (run through xvfb-run): with
# the first program's window shown, a second start of the same executable ends with code 0 within
# 5 s, and one window titled "Kordel Call Center" is still all there is.
#   vexo_second_start_test.sh PROGRAM
set -euo pipefail
program=$1
work=$(mktemp -d)
first=""
cleanup() {
  if [ -n "$first" ]; then kill -KILL "$first" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The configuration is a local file, so nothing waits on a network; nobody signs in.
cat >"$work/configuration.json" <<'JSON'
{"schemaVersion":2,"revision":1,"server":{"api":"http://127.0.0.1:9","sip":"ws://127.0.0.1:9","domain":"127.0.0.1"}}
JSON
export XDG_DATA_HOME="$work/data"
# Where the running instance keeps its lock and its socket: a folder of this test's own.
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$work/bin"
cp "$program" "$work/bin/vexo"
program="$work/bin/vexo"
cat >"$work/bin/client_settings.json" <<JSON
{"network":{"source":{"kind":"local","path":"$work/configuration.json"}}}
JSON

# The windows a user sees: Qt keeps an unmapped 1x1 window of the application's name beside them.
windows() { xdotool search --onlyvisible --name '^Kordel Call Center$' 2>/dev/null || true; }

"$program" >"$work/first.log" 2>&1 &
first=$!
for _ in $(seq 1 300); do
  [ -n "$(windows)" ] && break
  kill -0 "$first" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$(windows)" ]; then
  echo "the first start showed no window titled \"Kordel Call Center\"; its output:" >&2
  cat "$work/first.log" >&2
  exit 1
fi

status=0
timeout 5 "$program" >"$work/second.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "the second start ended with $status (124: still running after 5 s), not 0; its output:" >&2
  cat "$work/second.log" >&2
  exit 1
fi
# The first window is still the only one, and it is still shown.
count=$(windows | wc -l)
if [ "$count" -ne 1 ]; then
  echo "$count windows titled \"Kordel Call Center\" after the second start, not 1" >&2
  exit 1
fi
if ! kill -0 "$first" 2>/dev/null; then
  echo "the first program ended after the second start; its output:" >&2
  cat "$work/first.log" >&2
  exit 1
fi
kill -TERM "$first"
wait "$first" || true
first=""
echo "the second start handed over and ended with 0; one window"
