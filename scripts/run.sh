#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it against peers on this machine: a
# Kamailio registrar and the demo call centre (the Connect test server), with settings that point
# the program at them.
#
#   scripts/run.sh                   # the peers and a window; sign in as alice
#   scripts/run.sh --second          # one more window on the running peers (sign in as bob)
#   scripts/run.sh --no-local-peers  # the program alone, with the user's own settings
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

mode=first
for arg in "$@"; do
  case "$arg" in
    --second) mode=second ;;
    --no-local-peers) mode=alone ;;
    *) echo "usage: scripts/run.sh [--second | --no-local-peers]" >&2; exit 2 ;;
  esac
done

# Qt aborts without a display; say so before anything is built.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set); xvfb-run -a scripts/run.sh works without one" >&2
  exit 2
fi

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build -j "$(nproc)" --target vexo vexo_local_peers

program="$root/build/runner/vexo"
run="$root/build/run"
peers_pid_file="$run/peers.pid"

if [ "$mode" = alone ]; then
  exec "$program"
fi

if [ "$mode" = second ]; then
  if ! [ -f "$peers_pid_file" ] || ! kill -0 "$(cat "$peers_pid_file")" 2>/dev/null; then
    echo "run.sh: no local peers are running; start scripts/run.sh first" >&2
    exit 1
  fi
  # The program runs once per installation and user, marked in the user's runtime folder: the
  # second window is bob's, a second user of this installation, with a runtime folder of its own.
  mkdir -p -m 700 "$run/second-runtime"
  XDG_DATA_HOME="$run/second" XDG_RUNTIME_DIR="$run/second-runtime" exec "$program"
fi

mkdir -p "$run/data" "$run/second"
rm -f "$run/peers.out"
"$root/build/testing/local_peers/vexo_local_peers" --program "$program" --data "$run/data" --data "$run/second" \
  >"$run/peers.out" 2>"$run/peers.log" &
peers=$!
echo "$peers" >"$peers_pid_file"
stop_peers() {
  kill "$peers" 2>/dev/null || true
  wait "$peers" 2>/dev/null || true
  rm -f "$peers_pid_file"
}
trap stop_peers EXIT

for _ in $(seq 1 600); do
  if [ -s "$run/peers.out" ] || ! kill -0 "$peers" 2>/dev/null; then break; fi
  sleep 0.1
done
if ! [ -s "$run/peers.out" ]; then
  echo "run.sh: the local peers did not start; their log:" >&2
  tail -n 40 "$run/peers.log" >&2
  exit 1
fi
password() {
  python3 -c 'import json,sys; line=json.loads(open(sys.argv[1]).readline())
print(next(a["password"] for a in line["accounts"] if a["login"] == sys.argv[2]))' "$run/peers.out" "$1"
}
echo "Sign in as alice / $(password alice): she has the operator and the supervisor workspace. scripts/run.sh --second opens a window for bob."
echo "(bob's password: $(password bob))"

status=0
XDG_DATA_HOME="$run/data" "$program" || status=$?
exit "$status"
