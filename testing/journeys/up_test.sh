#!/usr/bin/env bash
# up_test.sh: up.sh passes over a display another server holds, tries again when its own Xvfb dies
# (as one does that loses its number to a server starting at the same moment), and hands on a display
# that its own Xvfb serves and whose lock names it; down.sh stops that server and its lock goes.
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

# Numbers of their own, away from the journeys' (300 on), so that the test runs beside them.
first=$((600 + $$ % 200))
# The other server holds the first number.
Xvfb ":$first" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
other=$!
for _ in $(seq 100); do
  xset -display ":$first" q >/dev/null 2>&1 && break
  sleep 0.05
done
xset -display ":$first" q >/dev/null 2>&1 || fail "the other Xvfb did not start on :$first"

# An Xvfb whose first start dies as one that lost its number; later starts are the real one.
mkdir -p "$work/bin"
real=$(command -v Xvfb)
cat >"$work/bin/Xvfb" <<END
#!/usr/bin/env bash
if mkdir "$work/first" 2>/dev/null; then
  echo "(EE) Server is already active for display \${1#:}" >&2
  exit 1
fi
exec "$real" "\$@"
END
chmod +x "$work/bin/Xvfb"

XVFB_FIRST_DISPLAY=$first PATH="$work/bin:$PATH" "$here/up.sh" "$work/x" 2>"$work/stderr" ||
  fail "up.sh failed: $(cat "$work/stderr")"
grep -q 'trying another display' "$work/stderr" || fail "up.sh did not say that it tried again: $(cat "$work/stderr")"
# shellcheck disable=SC1091
source "$work/x/env.sh"
[ "$DISPLAY" != ":$first" ] || fail "up.sh handed on the other server's display $DISPLAY"
[ "${DISPLAY#:}" -gt "$first" ] || fail "up.sh handed on $DISPLAY, below its first number $first"
ours=$(awk '$1 == "xvfb" {print $2}' "$work/x/pids")
kill -0 "$ours" 2>/dev/null || fail "the Xvfb that up.sh kept does not run"
xset -display "$DISPLAY" q >/dev/null || fail "$DISPLAY does not answer"
lock="/tmp/.X${DISPLAY#:}-lock"
[ "$(tr -d ' \n' <"$lock")" = "$ours" ] || fail "$lock does not name the Xvfb that serves $DISPLAY"
xset -display ":$first" q >/dev/null || fail "the other server's display :$first went away"
"$here/down.sh" "$work/x"
[ ! -e "$lock" ] || fail "down.sh left $lock"
echo "up_test.sh: passed (display $DISPLAY, the other server on :$first)"
