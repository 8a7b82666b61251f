#!/usr/bin/env bash
# Runs the built updater in validate mode over every manifest fixture: the good ones must exit 0,
# every other one 1, and a wrong command line 1 as well. Nothing may be printed: the program has no
# console output.
set -uo pipefail
updater=$1 fixtures=$2
failed=0
expect() {
  local want=$1; shift
  local output status
  output=$("$updater" "$@" 2>&1)
  status=$?
  if [ "$status" != "$want" ] || [ -n "$output" ]; then
    echo "FAIL: vexo_update $* exited $status (expected $want)${output:+, printed: $output}" >&2
    failed=1
  fi
}
for fixture in "$fixtures"/*.appinstaller; do
  case $(basename "$fixture") in
    good*) expect 0 --validate-manifest "$fixture" --version 1.2.3.4 ;;
    *) expect 1 --validate-manifest "$fixture" --version 1.2.3.4 ;;
  esac
done
expect 1 --validate-manifest "$fixtures/good.appinstaller" --version 1.2.3
expect 1 --validate-manifest "$fixtures/good.appinstaller" --version 1.2.3.4 extra
expect 1 --validate-manifest "$fixtures/missing.appinstaller" --version 1.2.3.4
expect 1 --Validate-Manifest "$fixtures/good.appinstaller" --version 1.2.3.4
# There is no App Installer here: an install run fails before it touches the network.
expect 1 --appinstaller https://updates.example.com/vexo/vexo.appinstaller --version 1.2.3.4
exit $failed
