#!/usr/bin/env bash
# up_test.sh: up.sh gets a display of its own when its first Xvfb loses the number it chose to
# another server (it is told the other's display, says "server already running" and dies): up.sh
# says so, tries again, and hands on a display that its own Xvfb serves.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
other=
cleanup() {
  "$here/down.sh" "$work/x" >/dev/null 2>&1 || true
  [ -n "$other" ] && kill -TERM "$other" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "up_test.sh: $*" >&2
  exit 1
}

# The other server, on a display of its own.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/other-display" >/dev/null 2>&1 &
other=$!
for _ in $(seq 100); do
  [ -s "$work/other-display" ] && break
  sleep 0.05
done
taken=$(head -n1 "$work/other-display")
[ -n "$taken" ] || fail "the other Xvfb did not start"

# An Xvfb whose first start loses the race for the other's number; later starts are the real one.
mkdir -p "$work/bin"
real=$(command -v Xvfb)
cat >"$work/bin/Xvfb" <<EOF
#!/usr/bin/env bash
if mkdir "$work/first" 2>/dev/null; then
  echo "$taken" >&3
  echo "(EE) Server is already active for display $taken" >&2
  sleep 0.3
  exit 1
fi
exec "$real" "\$@"
EOF
chmod +x "$work/bin/Xvfb"

PATH="$work/bin:$PATH" "$here/up.sh" "$work/x" 2>"$work/stderr" || fail "up.sh failed: $(cat "$work/stderr")"
grep -q 'trying another display' "$work/stderr" || fail "up.sh did not say that it tried again: $(cat "$work/stderr")"
# shellcheck disable=SC1091
source "$work/x/env.sh"
[ "$DISPLAY" != ":$taken" ] || fail "up.sh handed on the other server's display $DISPLAY"
ours=$(awk '$1 == "xvfb" {print $2}' "$work/x/pids")
kill -0 "$ours" 2>/dev/null || fail "the Xvfb that up.sh kept does not run"
xset -display "$DISPLAY" q >/dev/null || fail "$DISPLAY does not answer"
lock="/tmp/.X${DISPLAY#:}-lock"
[ "$(tr -d ' \n' <"$lock")" = "$ours" ] || fail "$lock does not name the Xvfb that serves $DISPLAY"
"$here/down.sh" "$work/x"
[ ! -e "$lock" ] || fail "down.sh left $lock"
echo "up_test.sh: passed ($(grep -c 'trying another display' "$work/stderr") retry, display $DISPLAY)"
