#!/usr/bin/env python3
"""Fails when a shared library exports a symbol of ours other than the ones named.

    check_exports.py LIBRARY EXPORT...

"Ours" is any dynamic symbol the library defines whose name mentions vexo (any letter case):
what the host could bind to by accident, or what would clash with a second copy of our code.
"""
import subprocess
import sys


def main():
    library, allowed = sys.argv[1], set(sys.argv[2:])
    out = subprocess.run(["nm", "-D", "--defined-only", library], check=True, capture_output=True,
                         text=True).stdout
    names = [line.split()[-1] for line in out.splitlines() if line.strip()]
    ours = sorted(n for n in names if "vexo" in n.lower())
    extra = [n for n in ours if n not in allowed]
    missing = sorted(allowed - set(ours))
    for n in extra:
        print(f"{library}: exports {n}", file=sys.stderr)
    for n in missing:
        print(f"{library}: does not export {n}", file=sys.stderr)
    return 1 if extra or missing else 0


if __name__ == "__main__":
    sys.exit(main())
