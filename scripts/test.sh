#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Exits non-zero on any failure.
# Without CI it builds and tests a Debug tree. With CI set it fails on a file that clang-format would
# change, builds and tests an optimised tree (RelWithDebInfo, what packagers build: GCC reports at -O2
# what no Debug tree sees), runs every test under the address and undefined-behaviour sanitizers (a
# Debug tree, which stands for the plain one), runs the tests of the code that hands work between
# threads under the thread sanitizer, and runs every fuzzer for a bounded time. Every run also builds
# the Windows tree (build-windows/: the folders without Qt, cross-built with MinGW-w64) and runs its
# tests under wine. Each step's wall time is printed at the end, with the sanitizer tree's size. Under
# CI each tree is removed once its tests pass, so that the disk holds one tree at a time; the
# sanitizer trees link the packages as shared libraries (VEXO_SHARED_PACKAGES), which keeps them to a
# fraction of the size that a copy of every archive in every test program took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# ccache keys on paths relative to the checkout, so a fresh clone elsewhere (CI's) reuses what an
# earlier tree of the same sources compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# One run compiles the sources three or four times over (Debug, optimised, sanitizers): ccache's default
# 5 GB would evict the first trees before a later run could reuse them.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-30G}"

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
# A failing step is timed too, and its status is the step's.
timed() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" || status=$?
  times+=("$name: $((SECONDS - start)) s")
  return $status
}
summary() { if [ ${#times[@]} -gt 0 ]; then printf 'time %s\n' "${times[@]}"; fi; }
trap summary EXIT

if ! $ci; then
  timed "Debug configure" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
  timed "Debug build" cmake --build build -j "$jobs"
  timed "Debug tests" ctest --test-dir build --output-on-failure -j "$jobs"
fi

# The Windows tree: the folders without Qt, cross-built with MinGW-w64, every test under wine
# (scripts/wine-run.sh, in the tree's own prefix). Under wine CreateWindowExW needs an X display, so
# the tests run inside one Xvfb, and the prefix's wineserver is ended before the display goes.
timed "Windows configure" cmake -S . -B build-windows -G Ninja --toolchain cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
timed "Windows build" cmake --build build-windows -j "$jobs"
windows_tests() {
  xvfb-run -a sh -c 'status=0
    ctest --test-dir build-windows --output-on-failure -j "$1" || status=$?
    WINEPREFIX="$PWD/build-windows/wine" wineserver -k 2>/dev/null || true
    exit $status' windows-tests "$jobs"
}
timed "Windows tests" windows_tests

if $ci; then
  rm -rf build-windows
  # CI builds no plain Debug tree: the sanitizer tree is a Debug tree (assertions on) and runs every
  # test, the journeys included, so a third build of the same sources would only add its time.
  # Line tables only (-g1), as in the sanitizer tree: a failure's backtrace still names every frame's
  # function and line, and the larger sources compile about a fifth faster than with full -g.
  timed "RelWithDebInfo configure" \
    cmake -S . -B build-optimised -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >/dev/null
  timed "RelWithDebInfo build" cmake --build build-optimised -j "$jobs"
  timed "RelWithDebInfo tests" ctest --test-dir build-optimised --output-on-failure -j "$jobs"
  rm -rf build-optimised

  # Its size after the tests, with what they left behind, is what the disk must hold.
  sanitizer_size() { times+=("sanitizer tree size: $(du -sh build-sanitize | cut -f1)"); }
  timed "sanitizer configure" cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXO_SANITIZE=ON \
    -DVEXO_BENCH=OFF -DVEXO_SHARED_PACKAGES=ON >/dev/null
  timed "sanitizer build" cmake --build build-sanitize -j "$jobs"
  # Every test, the integration tests against their real peers too.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    timed "sanitizer tests" ctest --test-dir build-sanitize --output-on-failure -j "$jobs" || {
    sanitizer_size
    exit 1
  }
  sanitizer_size
  rm -rf build-sanitize

  # The thread sanitizer's tree builds only the programs of the code that hands work between threads
  # (VEXO_TSAN_TEST_FOLDERS); its options and suppressions are built into every program.
  timed "thread sanitizer configure" cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXO_TSAN=ON \
    -DVEXO_BENCH=OFF -DVEXO_SHARED_PACKAGES=ON >/dev/null
  timed "thread sanitizer build" cmake --build build-tsan -j "$jobs" --target tsan_tests
  # Every test of those folders, the ones against real peers (Kamailio, SIPp, a browser, PulseAudio) too.
  timed "thread sanitizer tests" ctest --test-dir build-tsan --output-on-failure -j "$jobs" \
    -L '^(unit|realtime|integration)$'
  rm -rf build-tsan

  # The fuzzers run on every run, whatever changed; clang comes with scripts/install-deps.sh.
  timed "fuzz configure" env CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVEXO_FUZZ=ON -DVEXO_BENCH=OFF >/dev/null
  timed "fuzz build" cmake --build build-fuzz -j "$jobs" --target fuzzers
  fuzz_seconds=${VEXO_FUZZ_SECONDS:-20}
  # One fuzzer per core at once: each runs single-threaded for its bounded time.
  fuzz_all() {
    local fuzzer name corpus seeds failed=0 pids=() names=()
    for fuzzer in build-fuzz/fuzzers/*; do
      [ -x "$fuzzer" ] || continue
      name=$(basename "$fuzzer")
      # The corpus stays in the fuzz tree from run to run, so that the short runs add up.
      corpus=build-fuzz/corpus/$name
      mkdir -p "$corpus"
      seeds=$(find . -path "*/tests/fuzz/$name" -type d -not -path './build*' | head -n 1)
      while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
      echo "fuzz: $name for $fuzz_seconds s"
      # A crashing input is written beside the log, not into the work tree.
      "$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=0 \
        -artifact_prefix="build-fuzz/$name-" "$corpus" ${seeds:+"$seeds"} >"build-fuzz/$name.log" 2>&1 &
      pids+=($!)
      names+=("$name")
    done
    if [ ${#pids[@]} -eq 0 ]; then
      echo "fuzz: no fuzzer was built" >&2
      return 1
    fi
    for i in "${!pids[@]}"; do
      if ! wait "${pids[$i]}"; then
        tail -n 60 "build-fuzz/${names[$i]}.log"
        failed=1
      fi
    done
    return $failed
  }
  timed "fuzz runs" fuzz_all
fi
