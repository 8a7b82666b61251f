#!/usr/bin/env bash
# Rewrites the UI kit's golden images from the gallery: the goldens of specimens that no longer match
# (or have none yet) are written anew, those of specimens that are gone are deleted, and the changes
# are listed. Look at them before committing. Refused under CI=true: CI compares, it never rewrites.
#
#     scripts/update-goldens.sh            # builds the golden test in build/ and runs it
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ "${CI:-}" = "true" ]; then
  echo "update-goldens: refused under CI=true; goldens are refreshed by a developer" >&2
  exit 1
fi

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$root")}
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build -j "${VEXO_JOBS:-4}" --target vexo_ui_golden_test
test=$(find build -type f -name vexo_ui_golden_test -perm -u+x | head -n 1)
VEXO_UPDATE_GOLDENS=1 QT_QPA_PLATFORM=offscreen "$test" --gtest_filter='VexoUiGolden.*' --gtest_brief=1
git status --short -- packages/vexo_ui/tests/golden
