#!/usr/bin/python3
"""Fresh workbooks for the readers' integration test, and openpyxl's reading of them.

    fresh_workbooks.py make DIR    writes a batch of workbooks into DIR (openpyxl, and LibreOffice from
                                   a CSV) and prints their paths, one a line
    fresh_workbooks.py read FILE   prints the first sheet as JSON: {"date1904": bool, "cells":
                                   [[row, column, kind, value], ...]} for every cell with a value, kind
                                   "s", "n" or "b"; dates come back as the serial numbers they are stored as
"""
import datetime
import json
import os
import subprocess
import sys

import openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904, to_excel

ROWS = [
    ["Идентификатор", "Телефон", "Имя", "Баланс", "Активен"],
    [1, 79001234567, "Анна Петрова", 12.5, True],
    [2, 79009876543, "  Борис  ", -3, False],
    [3, "+7 (916) 111-22-33", "Вера\nСидорова", 1e-7, True],
    [4, 89161112233, "Ёжик & <Ко>", 45123.25, None],
    [None, None, None, None, None],
    [6, 1, "последняя", 0, False],
]


def make(folder):
    paths = []
    book = openpyxl.Workbook()
    for row in ROWS:
        book.active.append(row)
    paths.append(os.path.join(folder, "openpyxl.xlsx"))
    book.save(paths[-1])

    book = openpyxl.Workbook(write_only=True)
    book.epoch = CALENDAR_MAC_1904
    sheet = book.create_sheet("Клиенты")
    for row in ROWS:
        sheet.append(row)
    paths.append(os.path.join(folder, "openpyxl_write_only_1904.xlsx"))
    book.save(paths[-1])

    csv = os.path.join(folder, "libreoffice.csv")
    with open(csv, "w", encoding="utf-8") as f:
        for row in ROWS:
            f.write(";".join("" if v is None else str(v).replace("\n", " ") for v in row) + "\n")
    subprocess.run(["soffice", "--headless", "--norestore", "--convert-to", "xlsx:Calc MS Excel 2007 XML",
                    "--infilter=CSV:59,34,76,1", "--outdir", folder, csv],
                   env=dict(os.environ, HOME=os.path.join(folder, "home")), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    paths.append(os.path.join(folder, "libreoffice.xlsx"))
    print("\n".join(paths))


def read(path):
    book = openpyxl.load_workbook(path, read_only=True)
    sheet = book.worksheets[0]
    cells = []
    for r, row in enumerate(sheet.iter_rows(values_only=True), start=1):
        for c, value in enumerate(row):
            if value is None:
                continue
            if isinstance(value, bool):
                cells.append([r, c, "b", value])
            elif isinstance(value, (int, float)):
                cells.append([r, c, "n", value])
            elif isinstance(value, (datetime.datetime, datetime.date)):
                cells.append([r, c, "n", to_excel(value, book.epoch)])
            else:
                cells.append([r, c, "s", value])
    print(json.dumps({"date1904": book.epoch == CALENDAR_MAC_1904, "cells": cells}, ensure_ascii=False))


if __name__ == "__main__":
    {"make": make, "read": read}[sys.argv[1]](sys.argv[2])
