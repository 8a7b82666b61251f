#!/usr/bin/python3
"""Reads an agent export with programs other than ours and prints what each of them saw, as JSON.

    agent_export_readers.py DIR    reads DIR/agents.xlsx and DIR/agents.csv

Output: {"openpyxl": {"sheets": [...], "merged": [...], "rows": [[...], ...]},
         "libreoffice_xlsx": rows of LibreOffice's CSV export of the workbook,
         "csv": rows of Python's csv module, "libreoffice_csv": rows of LibreOffice's CSV import,
         "xmllint": {part: exit code}, "unzip": exit code}
Rows are lists of strings; empty cells are "".
"""
import csv
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

import openpyxl

COLUMNS = 11
# Every column read as text ("2"), so that nothing is turned into a number, a time or a formula.
TEXT_COLUMNS = "/".join(f"{i}/2" for i in range(1, COLUMNS + 1))


def openpyxl_read(path):
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    rows = [["" if v is None else str(v) for v in row]
            for row in sheet.iter_rows(min_row=1, max_row=sheet.max_row, max_col=COLUMNS, values_only=True)]
    return {"sheets": book.sheetnames, "merged": [str(r) for r in sheet.merged_cells.ranges], "rows": rows}


def soffice(folder, *arguments):
    subprocess.run(["soffice", "--headless", "--norestore", *arguments, "--outdir", folder],
                   env=dict(os.environ, HOME=os.path.join(folder, "home")), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=240)


def csv_rows(path, encoding):
    with open(path, newline="", encoding=encoding) as f:
        return [row + [""] * (COLUMNS - len(row)) for row in csv.reader(f)]


def main(folder):
    xlsx = os.path.join(folder, "agents.xlsx")
    ours = os.path.join(folder, "agents.csv")
    result = {"openpyxl": openpyxl_read(xlsx), "csv": csv_rows(ours, "utf-8-sig")}

    with tempfile.TemporaryDirectory() as work:
        shutil.copy(xlsx, os.path.join(work, "workbook.xlsx"))
        soffice(work, "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1", os.path.join(work, "workbook.xlsx"))
        result["libreoffice_xlsx"] = csv_rows(os.path.join(work, "workbook.csv"), "utf-8")

        shutil.copy(ours, os.path.join(work, "table.csv"))
        soffice(work, "--convert-to", "xlsx:Calc MS Excel 2007 XML", f"--infilter=CSV:44,34,76,1,{TEXT_COLUMNS}",
                os.path.join(work, "table.csv"))
        result["libreoffice_csv"] = openpyxl_read(os.path.join(work, "table.xlsx"))["rows"]

        parts = os.path.join(work, "parts")
        with zipfile.ZipFile(xlsx) as package:
            package.extractall(parts)
        result["xmllint"] = {
            os.path.relpath(path, parts): subprocess.run(["xmllint", "--noout", path], capture_output=True).returncode
            for path in sorted(glob.glob(os.path.join(parts, "**", "*"), recursive=True) +
                               glob.glob(os.path.join(parts, "**", ".*"), recursive=True))
            if os.path.isfile(path)}
        result["unzip"] = subprocess.run(["unzip", "-t", xlsx], capture_output=True).returncode
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
