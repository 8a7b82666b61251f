#!/usr/bin/env python3
"""Instructions, counted by callgrind, of one whole read of each benchmark workbook: the bounded reader,
the customer reader and the customer import of each given build of workbook_read_bench, beside openpyxl's
read-only mode (/usr/bin/python3), all in one run. The workbooks are the ones workbook_read_bench made in
its folder (run it once first); the 100,000-row cases raise the row and cell limits as it does.

    bench/supervisor/workbook_read_callgrind.py [--jobs N] [--rows 20000,100000] BENCH [BENCH...]

Each BENCH is a workbook_read_bench binary (for example an earlier build beside the current one); the
table gives each one's instructions and openpyxl's over them.
"""

import argparse
import concurrent.futures
import os
import tempfile

from callgrind_total import callgrind_total

FOLDER = os.path.join(tempfile.gettempdir(), "vexo-workbook-bench")
READERS = ("bounded", "customer", "import")
OPENPYXL = ("import sys, openpyxl\n"
            "book = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
            "rows = list(book.worksheets[0].iter_rows(values_only=True))\n"
            "print(len(rows))\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--rows", default="20000,100000")
    parser.add_argument("benches", nargs="+")
    arguments = parser.parse_args()
    cases = {}
    for rows in [int(r) for r in arguments.rows.split(",")]:
        limits = ["100000", "1000000"] if rows > 20000 else ["20000", "500000"]
        for writer in ("openpyxl", "libreoffice"):
            path = os.path.join(FOLDER, f"customers_{rows}_{writer}.xlsx")
            label = f"{rows}/{writer}"
            cases[(label, "openpyxl")] = ["/usr/bin/python3", "-c", OPENPYXL, path]
            for index, bench in enumerate(arguments.benches):
                for reader in READERS:
                    cases[(label, f"{index}/{reader}")] = [bench, "--read", reader, path] + limits
    # The longest first: openpyxl's, the largest workbooks before the others.
    order = sorted(cases, key=lambda key: (key[1] != "openpyxl", -int(key[0].split("/")[0])))
    with concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
        futures = {key: pool.submit(callgrind_total, cases[key]) for key in order}
        counts = {key: future.result() for key, future in futures.items()}
    labels = sorted({label for label, _ in counts}, key=lambda l: (int(l.split("/")[0]), l))
    print(f"{'case':30} " + " ".join(f"{'build ' + str(i):>17}" for i in range(len(arguments.benches))) +
          f" {'openpyxl':>16}")
    for label in labels:
        theirs = counts[(label, "openpyxl")]
        for reader in READERS:
            ours = [counts[(label, f"{i}/{reader}")] for i in range(len(arguments.benches))]
            print(f"{label + '/' + reader:30} " +
                  " ".join(f"{n / 1e9:8.3f} G {theirs / n:5.1f}x" for n in ours) + f" {theirs / 1e9:14.2f} G")


if __name__ == "__main__":
    main()
