#!/usr/bin/env python3
"""Instructions per watch update of the departments page and of the plain QTableView beside it,
counted by callgrind in both mixes: the whole frame (delivery, the loop's work and the repaint) and the delivery
alone, each divided by the updates delivered.

    bench/supervisor/departments_view_callgrind.py build-opt/bench/supervisor/supervisor_departments_view_bench [updates]
"""

import os
import re
import subprocess
import sys
import tempfile


def collected(binary, view, function, updates, mix):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        subprocess.run(
            ["valgrind", "--tool=callgrind", f"--toggle-collect=*{function}*", f"--callgrind-out-file={out}",
             binary, f"--callgrind={view}", f"--updates={updates}", f"--mix={mix}"],
            check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out) as text:
            for line in text:
                match = re.match(r"(?:summary|totals):\s+(\d+)", line)
                if match:
                    return int(match.group(1))
    raise RuntimeError("callgrind wrote no total")


def main():
    binary = sys.argv[1]
    updates = int(sys.argv[2]) if len(sys.argv) > 2 else 8000
    rows = [("page", "runPageFrame", "deliverToPage"), ("table", "runTableFrame", "deliverToTable")]
    for mix in ("uniform", "hot"):
        figures = {}
        for view, frame, delivery in rows:
            figures[view] = (collected(binary, view, frame, updates, mix) / updates,
                             collected(binary, view, delivery, updates, mix) / updates)
            print(f"{mix:7} {view:6} instructions per update: frame {figures[view][0]:10.0f}, delivery alone "
                  f"{figures[view][1]:8.0f}", flush=True)
        page, table = figures["page"], figures["table"]
        print(f"{mix:7} page / table: frame {page[0] / table[0]:.2f}, delivery {page[1] / table[1]:.2f}", flush=True)


if __name__ == "__main__":
    main()
