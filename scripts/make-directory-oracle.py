#!/usr/bin/env python3
"""Writes the table the operator directory's text rules are checked against.

Python's own str.lower(), whitespace folding and ordering by UTF-16 code units over 300 mixed
Cyrillic and Latin ids and titles, made once and committed; the test compares, it never runs this.
Run: scripts/make-directory-oracle.py > packages/client_operator/directory/tests/data/directory_text_oracle.json
"""
import json
import random
import re
import sys

CYRILLIC = "абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
LATIN = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
DIGITS = "0123456789"
SPACES = [" ", "  ", "\u00a0", " \u00a0 "]


def word(rng):
    alphabet = rng.choice([CYRILLIC, LATIN, CYRILLIC + LATIN])
    text = "".join(rng.choice(alphabet) for _ in range(rng.randint(1, 8)))
    if rng.random() < 0.4:
        text += "".join(rng.choice(DIGITS) for _ in range(rng.randint(1, 18)))
    return text


def sample(rng):
    words = [word(rng) for _ in range(rng.randint(1, 3))]
    text = words[0]
    for w in words[1:]:
        text += rng.choice(SPACES) + w
    if rng.random() < 0.3:
        text = rng.choice(SPACES) + text + rng.choice(SPACES)
    return text


def normalize(text):
    return " ".join(text.strip().lower().split())


def natural(text):
    return re.sub(r"\d+", lambda m: m.group(0).rjust(16, "0"), normalize(text), flags=re.ASCII)


def utf16(text):
    return text.encode("utf-16-be")


def main():
    rng = random.Random(20261228)
    samples = []
    while len(samples) < 300:
        text = sample(rng)
        if text not in samples:
            samples.append(text)
    rows = [{"text": t, "canonical": t.strip().lower(), "normalized": normalize(t), "naturalKey": natural(t)}
            for t in samples]
    order = sorted(range(len(samples)), key=lambda i: (utf16(natural(samples[i])), utf16(samples[i].strip().lower())))
    json.dump({"rows": rows, "naturalOrder": order}, sys.stdout, ensure_ascii=False, indent=1)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
