#!/usr/bin/env bash
# Formats every C++ file in git with the repository's .clang-format (scripts/format.sh), or, with
# --check, changes nothing and fails naming each file that clang-format would change (CI runs this).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -d '' files < <(git ls-files -z -- '*.h' '*.hpp' '*.cpp' '*.cc')
if [ "${1:-}" = "--check" ]; then
  # clang-format fails on the first file it would change; the names are read from what it printed.
  # One clang-format per core over batches of files: alone it took 24 s of each CI run.
  differing=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 64 sh -c \
    '(clang-format --dry-run -Werror --ferror-limit=1 "$@" 2>&1 || true) |
       sed -n "s/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p"' format-batch |
    sort -u)
  if [ -n "$differing" ]; then
    echo "format: clang-format would change these files (scripts/format.sh formats them):" >&2
    echo "$differing" >&2
    exit 1
  fi
  echo "format: ${#files[@]} files as clang-format writes them"
else
  clang-format -i "${files[@]}"
fi
