#!/usr/bin/env bash
# The built vexo_update.exe under wine against a real HTTPS server on loopback (node), with a CA made
# here and trusted in the prefix's machine root store, and the ".appinstaller" association of the
# prefix pointed at a helper that records what it was asked to open.
#   updater_wine_cases.sh WINE_RUN VEXO_UPDATE_EXE TOOL_EXE FIXTURES_DIR
# WINEPREFIX names the tree's prefix (wine-run.sh's own). Runs inside an X display (the message box
# is a window); every case is run, and the script fails when any differed.
set -euo pipefail
wine_run=$1 updater=$2 tool=$3 fixtures=$4
: "${WINEPREFIX:?names the prefix of the tree}"
export WINEPREFIX
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  "$wine_run" "$tool" dissociate >/dev/null 2>&1 || true
  [ -f "$work/ca.pem" ] && { "$wine_run" "$tool" untrust "$(windows_path "$work/ca.pem")" >/dev/null 2>&1 || true; }
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    echo "ok: $1 (${SECONDS} s)"
  else
    echo "FAILED: $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
unix_path() { WINEDEBUG=-all winepath -u "$1" 2>/dev/null; }
# The exit status of one updater run.
run_updater() {
  local status=0
  "$wine_run" "$updater" "$@" || status=$?
  echo "$status"
}
# The tool's download job, its output without the carriage return.
download() { "$wine_run" "$tool" download "$@" | tr -d '\r'; }

# A GUI program (no console window) that needs only the system's own libraries beside it.
headers=$(x86_64-w64-mingw32-objdump -p "$updater")
check "GUI subsystem" yes "$(grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" && echo yes || echo no)"
check "imports only system libraries" "" \
  "$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | grep -viE '^(kernel32|msvcrt|ole32|shell32|user32|winhttp)\.dll$' || true)"

# The CA and the server's certificate for localhost and 127.0.0.1, on P-256.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$work/ca.key" \
  -out "$work/ca.pem" -days 2 -subj "/CN=Vexo updater test CA" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$work/server.key" \
  -out "$work/server.csr" -subj "/CN=localhost" 2>/dev/null
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
  >"$work/server.ext"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
  -out "$work/server.pem" -days 2 -extfile "$work/server.ext" 2>/dev/null

mkfifo "$work/port"
node "$here/manifest_server.js" "$work/server.pem" "$work/server.key" "$work/vexo.appinstaller" >"$work/port" &
server_pid=$!
read -r port <"$work/port"
base="https://localhost:$port"
# The good fixture, its own address now the server's.
sed "s#Uri=\"https://updates.example.com/vexo/vexo.appinstaller\"#Uri=\"$base/vexo.appinstaller\"#" \
  "$fixtures/good.appinstaller" >"$work/vexo.appinstaller"
grep -q "$base/vexo.appinstaller" "$work/vexo.appinstaller"

# Until the CA is trusted, the server's certificate is refused: nothing relaxes the check.
check "untrusted server refused" "Cannot request update manifest." "$(download "$base/vexo.appinstaller")"

"$wine_run" "$tool" trust "$(windows_path "$work/ca.pem")"
check "200 with the manifest" "ok $(stat -c %s "$work/vexo.appinstaller")" "$(download "$base/vexo.appinstaller")"
check "301 is not followed" "Update server did not return HTTP 200." "$(download "$base/moved")"
check "404" "Update server did not return HTTP 200." "$(download "$base/missing")"
check "exactly the size limit" "ok 1048576" "$(download "$base/at-limit")"
check "one byte over the limit" "Update manifest exceeds size limit." "$(download "$base/oversized")"
# A body that trickles on: each read is quick, the one deadline ends it (a clock 50 times as fast
# makes the 60 s deadline 1.2 s).
check "a trickling body reaches the deadline" "Update manifest download timed out." \
  "$(download "$base/trickle" 50)"

# Validate mode: exit codes only.
check "validate the good fixture" 0 \
  "$(run_updater --validate-manifest "$(windows_path "$fixtures/good.appinstaller")" --version 1.2.3.4)"
check "validate a fixture with another version" 1 \
  "$(run_updater --validate-manifest "$(windows_path "$fixtures/other-version.appinstaller")" --version 1.2.3.4)"
check "validate a missing file" 1 \
  "$(run_updater --validate-manifest "$(windows_path "$work/none.appinstaller")" --version 1.2.3.4)"

# Install mode, handed to the association: each run saves the served bytes in a folder of its own.
export VEXO_UPDATER_RECORD
VEXO_UPDATER_RECORD=$(windows_path "$work/opened.txt")
"$wine_run" "$tool" associate
for run in 1 2; do
  check "install run $run" 0 "$(run_updater --appinstaller "$base/vexo.appinstaller" --version 1.2.3.4)"
  # The shell starts the handler without waiting for it.
  for _ in $(seq 100); do
    [ "$(wc -l 2>/dev/null <"$work/opened.txt" || echo 0)" -ge "$run" ] && break
    sleep 0.1
  done
done
mapfile -t opened < <(tr -d '\r' <"$work/opened.txt")
check "two runs, two hand-offs" 2 "${#opened[@]}"
folders=()
for path in "${opened[@]}"; do
  case "$path" in
    *'\AppData\Local\Kordel\VEXO\Installer\{'*'}\vexo.appinstaller') check "saved under LocalAppData" yes yes ;;
    *) check "saved under LocalAppData" "...\\AppData\\Local\\Kordel\\VEXO\\Installer\\{GUID}\\vexo.appinstaller" "$path" ;;
  esac
  saved=$(unix_path "$path")
  if cmp -s "$saved" "$work/vexo.appinstaller"; then check "saved bytes equal the served" yes yes; else
    check "saved bytes equal the served" yes no
  fi
  folders+=("$(dirname "$saved")")
done
[ "${#folders[@]}" -eq 2 ] && check "each run its own folder" yes "$([ "${folders[0]}" != "${folders[1]}" ] && echo yes || echo no)"
rm -rf "${folders[@]}"

# Without the association the hand-off fails: the one message box, then exit 1.
"$wine_run" "$tool" dissociate
install_status=$work/install-status
(
  status=0
  "$wine_run" "$updater" --appinstaller "$base/vexo.appinstaller" --version 1.2.3.4 || status=$?
  echo "$status" >"$install_status"
) &
updater_pid=$!
check "the message box" "box ok" "$("$wine_run" "$tool" close-box | tr -d '\r')"
wait "$updater_pid" || true
check "install without an association" 1 "$(cat "$install_status")"

# A download failure in install mode tells the user too.
(
  status=0
  "$wine_run" "$updater" --appinstaller "$base/missing" --version 1.2.3.4 || status=$?
  echo "$status" >"$install_status"
) &
updater_pid=$!
check "the message box after a 404" "box ok" "$("$wine_run" "$tool" close-box | tr -d '\r')"
wait "$updater_pid" || true
check "install from a 404" 1 "$(cat "$install_status")"

[ "$failures" -eq 0 ]
