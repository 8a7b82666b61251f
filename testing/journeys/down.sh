#!/usr/bin/env bash
# down.sh DIR: stops, by pid, what up.sh started, and the registry daemon that the accessibility bus
# started on its own.
dir=$1
[ -f "$dir/pids" ] || exit 0
if [ -f "$dir/env.sh" ]; then
  # shellcheck disable=SC1091
  source "$dir/env.sh"
  a11y=$(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    2>/dev/null | sed -n 's/^ *string "\(.*\)"/\1/p')
  if [ -n "$a11y" ]; then
    registry=$(dbus-send --bus="$a11y" --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.GetConnectionUnixProcessID string:org.a11y.atspi.Registry 2>/dev/null |
      awk '/uint32/ {print $2}')
    [ -n "$registry" ] && kill -TERM "$registry" 2>/dev/null
  fi
fi
for name in a11y dbus xvfb; do
  pid=$(awk -v n="$name" '$1 == n {print $2}' "$dir/pids")
  [ -n "$pid" ] || continue
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
done
exit 0
