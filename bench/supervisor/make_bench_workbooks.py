#!/usr/bin/python3
"""The benchmark's customer workbooks: ROWS data rows of 6 customer columns (id, phone, name, comment,
created, start) under a header row, written by openpyxl in write-only mode and again by LibreOffice
from the same data as CSV.

    make_bench_workbooks.py FOLDER ROWS    prints the two paths
"""
import datetime
import os
import subprocess
import sys

import openpyxl

HEADER = ["Идентификатор", "Телефон", "Имя", "Комментарий", "Создан", "Старт"]
NAMES = ["Анна Петрова", "Борис Иванов", "Вера Сидорова", "Глеб Орлов", "Дарья Смирнова"]


def rows(count):
    start = datetime.datetime(2024, 3, 1, 9, 0)
    for i in range(count):
        yield ["C%06d" % i, 79000000000 + i, NAMES[i % len(NAMES)], "перезвонить после %d:00" % (9 + i % 9),
               start + datetime.timedelta(minutes=i), start + datetime.timedelta(days=1, minutes=i)]


def main(folder, count):
    count = int(count)
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet("Клиенты")
    sheet.append(HEADER)
    for row in rows(count):
        sheet.append(row)
    written = os.path.join(folder, "customers_%d_openpyxl.xlsx" % count)
    book.save(written)

    csv = os.path.join(folder, "customers_%d_libreoffice.csv" % count)
    with open(csv, "w", encoding="utf-8") as f:
        f.write(";".join(HEADER) + "\n")
        for row in rows(count):
            f.write(";".join(v.strftime("%Y-%m-%d %H:%M") if isinstance(v, datetime.datetime) else str(v)
                             for v in row) + "\n")
    subprocess.run(["soffice", "--headless", "--norestore", "--convert-to", "xlsx:Calc MS Excel 2007 XML",
                    "--infilter=CSV:59,34,76,1", "--outdir", folder, csv],
                   env=dict(os.environ, HOME=os.path.join(folder, "home")), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print(written)
    print(os.path.join(folder, "customers_%d_libreoffice.xlsx" % count))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
