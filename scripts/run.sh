#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the program.
# The desktop program does not exist yet: for now this builds every library and says what it built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build -j "$(nproc)"
echo "Built:"
find build -maxdepth 6 -name 'lib*.a' -not -path '*/_deps/*' -printf '  %f\n' | sort
echo "The desktop program is not part of the build yet; scripts/test.sh runs the tests."
