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

Xvfb -displayfd 3 -screen 0 "${SCREEN:-1600x1000x24}" -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
echo "xvfb $!" >>"$dir/pids"
wait_for_file "$dir/display" Xvfb
# Before the bus: whatever the bus activates inherits the display.
export DISPLAY=":$(head -n1 "$dir/display")"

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
