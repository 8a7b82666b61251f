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

# Xvfb picks a free display itself (-displayfd), yet it leaves no lock file, which is what other
# servers and xvfb-run -a look at to choose theirs: one of them can start on the same number, and
# the loser dies ("server already running"), or ours answers for a display another holds. So a
# display counts only when our Xvfb still runs, listens on the display's socket itself, answers
# there, and we could claim its lock for it; otherwise it is stopped and another is started.
xvfb_pid=
listens_on() {
  local inode
  for inode in $(awk -v path="/tmp/.X11-unix/X$1" '$NF == path && $6 == "01" {print $7}' /proc/net/unix); do
    find "/proc/$xvfb_pid/fd" -lname "socket:\[$inode\]" 2>/dev/null | grep -q . && return 0
  done
  return 1
}
display_ours() {
  kill -0 "$xvfb_pid" 2>/dev/null && listens_on "$1" && timeout 5 xset -display ":$1" q >/dev/null 2>&1 &&
    kill -0 "$xvfb_pid" 2>/dev/null
}
claim_lock() {
  # A lock whose server is gone (a run killed before down.sh) is stale, as X servers treat it: our
  # Xvfb already holds the display, so the lock goes and is claimed anew.
  local owner
  owner=""
  if [ -e "/tmp/.X$1-lock" ]; then owner=$(tr -d ' \n' <"/tmp/.X$1-lock" 2>/dev/null) || owner=""; fi
  if [ -n "$owner" ] && ! kill -0 "$owner" 2>/dev/null; then rm -f "/tmp/.X$1-lock"; fi
  # noclobber: the lock is ours only if it did not exist
  (set -o noclobber && printf '%10d\n' "$xvfb_pid" >"/tmp/.X$1-lock") 2>/dev/null || return 1
  chmod 444 "/tmp/.X$1-lock"
  echo "lock /tmp/.X$1-lock" >>"$dir/pids"
}
attempts=${XVFB_ATTEMPTS:-5}
# One display starts at a time on this machine: two servers that start together may both find a
# display free, and the later one takes over the earlier one's socket, which is gone for good once
# the later one is stopped. The lock is not handed down to the server (8>&-).
exec 8>"/tmp/.vexo-journey-displays.lock"
flock 8
for attempt in $(seq "$attempts"); do
  : >"$dir/display"
  Xvfb -displayfd 3 -screen 0 "${SCREEN:-1600x1000x24}" -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 8>&- &
  xvfb_pid=$!
  number=
  for _ in $(seq 200); do
    if [ -s "$dir/display" ]; then
      number=$(head -n1 "$dir/display")
      break
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -n "$number" ]; then
    for _ in $(seq 40); do
      if display_ours "$number"; then
        claim_lock "$number" && break 2
        echo "up.sh: display :$number has the lock of another server" >&2
        break
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.05
    done
  fi
  echo "up.sh: Xvfb (attempt $attempt of $attempts, display :${number:-?}) died or did not answer;" \
    "its log: $(tr '\n' ' ' <"$dir/xvfb.log" | cut -c1-300)" >&2
  kill -TERM "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  cp "$dir/xvfb.log" "$dir/xvfb-attempt-$attempt.log"
  if [ "$attempt" = "$attempts" ]; then
    echo "up.sh: no display after $attempts attempts" >&2
    exit 1
  fi
  echo "up.sh: trying another display" >&2
done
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
