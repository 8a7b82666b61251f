#!/usr/bin/env python3
"""Instructions per decode of the SIP codec and of sofia-sip, counted by callgrind in one run.

    bench/sip/callgrind_figures.py build-release/bench/sip/sip_codec_instructions

Prints, for each pair of twin messages (ASCII names, then UTF-8 names), the instructions one decode
takes with our decoder and with sofia-sip, the UTF-8 twin's cost as a multiple of its ASCII twin,
and the same for the whole corpus. Needs valgrind.
"""
import pathlib
import re
import subprocess
import sys
import tempfile


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    program = pathlib.Path(sys.argv[1]).resolve()
    with tempfile.TemporaryDirectory() as folder:
        out = pathlib.Path(folder) / "callgrind.out"
        listed = subprocess.run(
            ["valgrind", "--tool=callgrind", "--dump-before=sip_codec_run_end", f"--callgrind-out-file={out}",
             str(program)],
            check=True, capture_output=True, text=True).stdout.split()
        runs = list(zip(listed[0::2], map(int, listed[1::2])))
        counts = []
        for index in range(1, len(runs) + 1):
            text = pathlib.Path(f"{out}.{index}").read_text()
            counts.append(int(re.search(r"^(?:summary|totals): (\d+)", text, re.M).group(1)))
    per_decode = {name: count / repeats for (name, repeats), count in zip(runs, counts)}

    print(f"{'message':<22}{'ours':>10}{'x ascii':>9}{'sofia-sip':>11}{'ours/sofia':>12}")
    twins = sorted({name.split("/")[1] for name, _ in runs if name.count("/") == 2})
    for twin in twins:
        for kind in ("ascii", "utf8"):
            ours = per_decode[f"vexo/{twin}/{kind}"]
            sofia = per_decode[f"sofia/{twin}/{kind}"]
            ratio = ours / per_decode[f"vexo/{twin}/ascii"]
            print(f"{twin + ' ' + kind:<22}{ours:>10.0f}{ratio:>9.2f}{sofia:>11.0f}{ours / sofia:>12.2f}")
    ours, sofia = per_decode["vexo/corpus"], per_decode["sofia/corpus"]
    print(f"{'corpus (all messages)':<22}{ours:>10.0f}{'':>9}{sofia:>11.0f}{ours / sofia:>12.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
