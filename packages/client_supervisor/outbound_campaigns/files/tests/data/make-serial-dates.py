#!/usr/bin/python3
"""Writes serial_dates.tsv: openpyxl's reading of spreadsheet serial numbers in both date systems.

    /usr/bin/python3 make-serial-dates.py > serial_dates.tsv

Each line: the serial, 1904 or 1900, and the naive date-time openpyxl gives ("none" when it cannot
build one). openpyxl rounds the time of day to the millisecond. Serials below 1, which it reads as a
time of day without a date, are left out.
"""
from openpyxl.utils.datetime import CALENDAR_MAC_1904, CALENDAR_WINDOWS_1900, from_excel

WHOLE = [1, 59, 60, 61, 45292, 2958465]
FRACTIONS = ["", ".25", ".5", ".123456789", ".999988", ".0000116"]

print("# serial\tsystem\topenpyxl")
for whole in WHOLE:
    for fraction in FRACTIONS:
        text = f"{whole}{fraction}"
        for system, epoch in (("1900", CALENDAR_WINDOWS_1900), ("1904", CALENDAR_MAC_1904)):
            try:
                value = from_excel(float(text), epoch).isoformat(timespec="microseconds")
            except (OverflowError, ValueError):
                value = "none"
            print(f"{text}\t{system}\t{value}")
