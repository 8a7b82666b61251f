#!/usr/bin/env bash
# up.sh DIR: an X server on a free display, a private session bus and an accessibility bus of their
# own, so that several runs can go side by side. Writes DIR/env.sh (DISPLAY, DBUS_SESSION_BUS_ADDRESS)
# and DIR/pids (name and pid a line) for down.sh. SCREEN sets the screen (WIDTHxHEIGHTxDEPTH).
set -euo pipefail
dir=$1
mkdir -p "$dir"
: >"$dir/pids"
# Resolved before anything goes to the background: a launcher that the session bus would activate
# on its own would start with the bus daemon's environment, without DISPLAY.
launcher=$(dpkg -L at-spi2-core | grep '/at-spi-bus-launcher$')

wait_for_file() {
  for _ in $(seq 200); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  echo "up.sh: $2 did not start" >&2
  return 1
}

# Displays from 300 on (XVFB_FIRST_DISPLAY): the servers that choose a number themselves count up
# from 0 (Xvfb -displayfd, as other tests start it) or from 99 (xvfb-run -a), and a server that tries a
# number unlinks the socket it finds there before it learns that the number is taken; here none of
# them comes near ours. Xvfb takes its number's lock file itself and refuses a number whose lock
# belongs to a running server (a lock left by a server that is gone it takes over); the display is
# ours once it answers and its lock names our Xvfb.
first=${XVFB_FIRST_DISPLAY:-300}
xvfb_pid=
number=
lock_names() { [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$1-lock")" = "$2" ]; }
# One display starts at a time on this machine, so two runs never try one number together. The lock
# is not handed down to the server (8>&-).
exec 8>"/tmp/.vexo-journey-displays.lock"
flock 8
for candidate in $(seq "$first" $((first + 99))); do
  if [ -e "/tmp/.X$candidate-lock" ]; then
    owner=$(tr -d ' \n' 2>/dev/null <"/tmp/.X$candidate-lock") || owner=""
    if [ -n "$owner" ] && kill -0 "$owner" 2>/dev/null; then continue; fi
  fi
  # -noreset: an X server resets itself when its last client leaves, and a client that connects
  # during the reset (the program right after the check below disconnected) finds no display.
  Xvfb ":$candidate" -screen 0 "${SCREEN:-1600x1000x24}" -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 8>&- &
  xvfb_pid=$!
  for _ in $(seq 200); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    if lock_names "$candidate" "$xvfb_pid" && timeout 5 xset -display ":$candidate" q >/dev/null 2>&1 &&
      kill -0 "$xvfb_pid" 2>/dev/null; then
      number=$candidate
      break 2
    fi
    sleep 0.05
  done
  echo "up.sh: Xvfb on display :$candidate died or did not answer;" \
    "its log: $(tr '\n' ' ' <"$dir/xvfb.log" | cut -c1-300)" >&2
  kill -TERM "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  cp "$dir/xvfb.log" "$dir/xvfb-display-$candidate.log"
  echo "up.sh: trying another display" >&2
done
if [ -z "$number" ]; then
  echo "up.sh: no display of :$first to :$((first + 99)) could be had" >&2
  exit 1
fi
echo "$number" >"$dir/display"
flock -u 8
exec 8>&-
echo "xvfb $xvfb_pid" >>"$dir/pids"
# Before the bus: whatever the bus activates inherits the display.
export DISPLAY=":$number"

dbus-daemon --session --nofork --print-address=3 3>"$dir/bus" >"$dir/dbus.log" 2>&1 &
echo "dbus $!" >>"$dir/pids"
wait_for_file "$dir/bus" dbus-daemon
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$dir/bus")
export DBUS_SESSION_BUS_ADDRESS

"$launcher" --launch-immediately >"$dir/a11y.log" 2>&1 &
echo "a11y $!" >>"$dir/pids"
# NameHasOwner asks without activating; GetAddress would start a second launcher.
for _ in $(seq 200); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'; then
    printf 'export DISPLAY=%q DBUS_SESSION_BUS_ADDRESS=%q\n' "$DISPLAY" "$DBUS_SESSION_BUS_ADDRESS" >"$dir/env.sh"
    exit 0
  fi
  sleep 0.05
done
echo "up.sh: the accessibility bus did not come up" >&2
exit 1
