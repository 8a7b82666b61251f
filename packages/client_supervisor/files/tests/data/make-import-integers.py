#!/usr/bin/python3
"""Writes import_integers.tsv: 500 generated texts of whole numbers (and near misses) with the integer
that each denotes in 0..2147483647, or "-" for none, as Python's decimal arithmetic reads them. Each
line is the text (backslash escapes: \\n, \\t, \\\\) and the answer, separated by a tab.

    /usr/bin/python3 make-import-integers.py > import_integers.tsv
"""
import decimal
import random
import re

PATTERN = re.compile(r"([+-]?)(\d+)(?:\.(\d*))?(?:[eE]([+-]?\d+))?", re.ASCII)
LIMIT = 2147483647


def answer(text):
    if not PATTERN.fullmatch(text):
        return None
    context = decimal.Context(prec=10000, Emax=decimal.MAX_EMAX, Emin=decimal.MIN_EMIN,
                              traps=[decimal.Overflow, decimal.Underflow, decimal.InvalidOperation,
                                     decimal.Inexact, decimal.Rounded, decimal.Subnormal, decimal.Clamped])
    try:
        value = context.create_decimal(text)
    except decimal.DecimalException:
        # An exponent past what decimal holds: zero stays zero, anything else is far from 0..LIMIT
        # or below 1.
        match = PATTERN.fullmatch(text)
        return 0 if set(match.group(2) + (match.group(3) or "")) <= {"0"} else None
    if value.is_zero():
        return 0
    if value < 0:
        return None
    if context.compare(value, decimal.Decimal(LIMIT)) > 0:
        return None
    whole = context.to_integral_value(value)
    if whole != value:
        return None
    return int(whole)


def digits(rng, low, high):
    return "".join(rng.choice("0123456789") for _ in range(rng.randint(low, high)))


def text(rng):
    kind = rng.random()
    if kind < 0.08:
        return rng.choice(["", " 5", "5 ", "1,5", "1 000", "0x1F", ".5", "5e", "e5", "--5", "+-5", "5.5.5",
                           "\u0665", "5\n", "1e+", "１２", "NaN", "inf", "5E+0", "-0.0e-0"])
    sign = rng.choice(["", "", "", "+", "-"])
    whole = "0" * rng.choice([0, 0, 0, 1, 3]) + digits(rng, 1, rng.choice([1, 3, 10, 12]))
    fraction = ""
    if rng.random() < 0.5:
        fraction = "." + rng.choice(["", "0" * rng.randint(1, 4), digits(rng, 1, 4), digits(rng, 1, 2) + "0" * rng.randint(0, 3)])
    exponent = ""
    if rng.random() < 0.5:
        exponent = rng.choice("eE") + rng.choice(["", "+", "-"]) + str(rng.choice([0, 1, 2, 3, 5, 9, 10, 11, 12, 20, 99999999999999999999]))
    return sign + whole + fraction + exponent


def escape(value):
    return value.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def main():
    rng = random.Random(20240301)
    seen = set()
    lines = []
    while len(lines) < 500:
        value = text(rng)
        if value in seen:
            continue
        seen.add(value)
        result = answer(value)
        lines.append(escape(value) + "\t" + ("-" if result is None else str(result)))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
