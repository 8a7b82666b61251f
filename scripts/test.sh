#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Exits non-zero on any failure.
# With CI set it also fails on a file that clang-format would change, builds and tests an optimised
# tree (RelWithDebInfo, what packagers build: GCC reports at -O2 what no Debug tree sees), runs every
# test once more under the address and undefined-behaviour sanitizers, and runs each fuzzer for a
# bounded time. Each tree's build and test times are printed at the end. Under CI each tree is
# removed once its tests pass, so that the disk holds one tree at a time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# ccache keys on paths relative to the checkout, so a fresh clone elsewhere (CI's) reuses what an
# earlier tree of the same sources compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"

jobs=$(nproc)
ci=false
if [ -n "${CI:-}" ] && [ "${CI}" != "false" ]; then ci=true; fi

scripts/install-deps.sh
python3 scripts/check-layering.py --self-test >/dev/null
python3 scripts/check-layering.py
python3 scripts/check-ui-tokens.py --self-test >/dev/null && python3 scripts/check-ui-tokens.py
if $ci; then scripts/format.sh --check; fi

times=()
# Runs a step and keeps its wall time under `name` for the summary.
timed() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  times+=("$name: $((SECONDS - start)) s")
}
summary() { if [ ${#times[@]} -gt 0 ]; then printf 'time %s\n' "${times[@]}"; fi; }
trap summary EXIT

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
timed "Debug build" cmake --build build -j "$jobs"
timed "Debug tests" ctest --test-dir build --output-on-failure -j "$jobs"

if $ci; then
  rm -rf build
  cmake -S . -B build-optimised -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  timed "RelWithDebInfo build" cmake --build build-optimised -j "$jobs"
  timed "RelWithDebInfo tests" ctest --test-dir build-optimised --output-on-failure -j "$jobs"
  rm -rf build-optimised

  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXO_SANITIZE=ON -DVEXO_BENCH=OFF >/dev/null
  timed "sanitizer build" cmake --build build-sanitize -j "$jobs"
  # Every test, the integration tests against their real peers too.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    timed "sanitizer tests" ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
  rm -rf build-sanitize

  if command -v clang++ >/dev/null; then
    CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_FUZZ=ON -DVEXO_BENCH=OFF >/dev/null
    cmake --build build-fuzz -j "$jobs" --target fuzzers
    for fuzzer in build-fuzz/fuzzers/*; do
      [ -x "$fuzzer" ] || continue
      name=$(basename "$fuzzer")
      # The corpus stays in the fuzz tree from run to run, so that the short runs add up.
      corpus=build-fuzz/corpus/$name
      mkdir -p "$corpus"
      seeds=$(find . -path "*/tests/fuzz/$name" -type d -not -path './build*' | head -n 1)
      echo "fuzz: $name for ${VEXO_FUZZ_SECONDS:-20} s"
      # A crashing input is written beside the log, not into the work tree.
      "$fuzzer" -max_total_time="${VEXO_FUZZ_SECONDS:-20}" -print_final_stats=0 \
        -artifact_prefix="build-fuzz/$name-" "$corpus" ${seeds:+"$seeds"} \
        >"build-fuzz/$name.log" 2>&1 || { tail -n 60 "build-fuzz/$name.log"; exit 1; }
    done
  fi
fi
