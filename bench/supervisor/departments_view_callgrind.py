#!/usr/bin/env python3
"""Instructions per watch update of the departments page and of the plain QTableView beside it,
counted by callgrind in both mixes: the whole frame (delivery, the loop's work and the repaint) and the delivery
alone, each divided by the updates delivered.

    bench/supervisor/departments_view_callgrind.py build-opt/bench/supervisor/supervisor_departments_view_bench [updates]
"""

import os
import sys

from callgrind_total import callgrind_total


def collected(binary, view, function, updates, mix):
    return callgrind_total([binary, f"--callgrind={view}", f"--updates={updates}", f"--mix={mix}"],
                           options=[f"--toggle-collect=*{function}*"],
                           env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))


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
