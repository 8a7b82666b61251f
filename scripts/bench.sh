#!/usr/bin/env bash
# Builds an optimised tree and runs every benchmark (or those named: scripts/bench.sh sip_codec_bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j "$(nproc)"
names=("$@")
if ((${#names[@]} == 0)); then
  mapfile -t names < <(find build-release/bench -maxdepth 2 -type f -executable -name '*_bench' -printf '%f\n' | sort)
fi
for name in "${names[@]}"; do
  bin=$(find build-release/bench -type f -name "$name" | head -n 1)
  echo "== $name"; "$bin" --benchmark_min_time=0.2
done
