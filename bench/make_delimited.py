#!/usr/bin/env python3
"""Writes a delimited benchmark file: ROWS rows by 20 mixed columns (integers, decimals, strings,
dates, times, datetimes, and empty fields as missing values). Deterministic for a given row count.

usage: make_delimited.py ROWS OUTPUT.csv
"""
import datetime
import random
import sys


def main():
    rows = int(sys.argv[1])
    out = sys.argv[2]
    rnd = random.Random(20261217)
    words = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa",
             "lambda", "mu", "Smith, John", "O'Neil", "naïve café", "x"]
    base = datetime.date(1950, 1, 1)
    header = ["id", "age", "income", "score", "weight", "name", "city", "code", "born", "visit",
              "stamp", "flag", "count", "ratio", "group", "note", "height", "region", "year", "amount"]
    with open(out, "w", encoding="utf-8", newline="") as f:
        f.write(",".join(header) + "\n")
        buf = []
        for i in range(1, rows + 1):
            r = rnd.random
            born = base + datetime.timedelta(days=int(r() * 25000))
            visit_s = int(r() * 86400)
            stamp = datetime.datetime(2000, 1, 1) + datetime.timedelta(seconds=int(r() * 7e8))
            name = rnd.choice(words)
            if "," in name or '"' in name:
                name = '"' + name.replace('"', '""') + '"'
            fields = [
                str(i),
                str(18 + int(r() * 70)),
                "" if r() < 0.05 else f"{r() * 100000:.2f}",
                f"{r() * 10 - 5:.6f}",
                f"{40 + r() * 80:.1f}",
                name,
                rnd.choice(["Oslo", "Lima", "Pune", "Kyiv", "Rome", "Quito"]),
                f"C{int(r() * 1000):03d}",
                born.isoformat(),
                f"{visit_s // 3600:02d}:{visit_s // 60 % 60:02d}:{visit_s % 60:02d}",
                stamp.isoformat(sep=" "),
                str(int(r() < 0.5)),
                "" if r() < 0.1 else str(int(r() * 500)),
                f"{r():.4f}",
                str(1 + int(r() * 9)),
                "" if r() < 0.3 else rnd.choice(words[:10]),
                f"{150 + r() * 50:.1f}",
                rnd.choice(["north", "south", "east", "west"]),
                str(1990 + int(r() * 35)),
                f"{r() * 1e6 - 5e5:.2f}",
            ]
            buf.append(",".join(fields))
            if len(buf) >= 10000:
                f.write("\n".join(buf) + "\n")
                buf.clear()
        if buf:
            f.write("\n".join(buf) + "\n")


if __name__ == "__main__":
    main()
