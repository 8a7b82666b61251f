#!/usr/bin/env python3
"""Instructions of one marker decode per capture, counted by callgrind in one run.

    bench/audio_marker/callgrind_figures.py build-release/bench/audio_marker/audio_marker_decoder_instructions [LONGEST]

Prints, for each capture (three paths at 44.1 kHz), the decoder's status, the instructions of the
decode and the instructions per second of audio. LONGEST (seconds) leaves out longer captures.
Needs valgrind.
"""
import pathlib
import re
import subprocess
import sys
import tempfile


def main() -> int:
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    program = pathlib.Path(sys.argv[1]).resolve()
    extra = sys.argv[2:]
    with tempfile.TemporaryDirectory() as folder:
        out = pathlib.Path(folder) / "callgrind.out"
        listed = subprocess.run(
            ["valgrind", "--tool=callgrind", "--dump-before=audio_marker_run_end", f"--callgrind-out-file={out}",
             str(program), *extra],
            check=True, capture_output=True, text=True).stdout.splitlines()
        counts = []
        for index in range(1, len(listed) + 1):
            text = pathlib.Path(f"{out}.{index}").read_text()
            counts.append(int(re.search(r"^(?:summary|totals): (\d+)", text, re.M).group(1)))
    print(f"{'capture':<22}{'status':<26}{'instructions':>16}{'per audio second':>18}")
    for line, count in zip(listed, counts):
        name, seconds, status = line.split()
        if name == "setup":
            continue
        print(f"{name:<22}{status:<26}{count:>16,}{count / int(seconds):>18,.0f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
