#!/usr/bin/env python3
"""Writes a delimited benchmark file: ROWS rows by 20 mixed columns (integers, decimals, strings,
dates, times, datetimes, and empty fields as missing values). Deterministic for a given row count.

With --stat the 20 columns are the ones the SAS, SPSS and Stata benchmarks move: 12 integer and
decimal columns, 4 strings of 8 to 40 bytes, an ISO date, an ISO date-time, and empty fields as
missing values in four of them; no time-of-day column, which none of those files' peers reads.

usage: make_delimited.py [--stat] ROWS OUTPUT.csv
"""
import datetime
import random
import sys


def main():
    args = sys.argv[1:]
    if args and args[0] == "--stat":
        write_stat(int(args[1]), args[2])
        return
    rows = int(args[0])
    out = args[1]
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


def quoted(text):
    if "," in text or '"' in text:
        return '"' + text.replace('"', '""') + '"'
    return text


def write_stat(rows, out):
    rnd = random.Random(20261217)
    first = ["Maria", "John", "Amara", "Kenji", "Olga", "Pedro", "Aisha", "Lars", "Chloé", "Ngozi",
             "Tomás", "Wei", "Fatima", "Sean", "Ines", "Dmitri"]
    last = ["Smith", "O'Neil", "Okafor", "Tanaka", "Kowalski", "Fernández", "Nguyen", "Berg",
            "Haddad", "Rossi", "Müller", "Dubois", "Ivanova", "Mbeki", "Larsen", "Cohen-Levi"]
    streets = ["Main", "Station", "Harbour", "Church", "Mill", "Park", "Queen's", "Market"]
    towns = ["Oslo", "Lima", "Pune", "Kyiv", "Rome", "Quito", "Dakar", "Hanoi", "Porto", "Tartu"]
    words = ["late", "payment", "follow-up", "sample", "visit", "refused", "moved", "recheck",
             "urgent", "closed", "pending", "note"]
    base = datetime.date(1930, 1, 1)
    header = ["id", "age", "income", "score", "weight", "name", "address", "email", "remark",
              "born", "stamp", "flag", "count", "ratio", "grp", "height", "year", "amount",
              "visits", "rate"]
    with open(out, "w", encoding="utf-8", newline="") as f:
        f.write(",".join(header) + "\n")
        buf = []
        for i in range(1, rows + 1):
            r = rnd.random
            name = rnd.choice(first) + " " + rnd.choice(last)
            if r() < 0.3:
                name += ", " + rnd.choice(first)
            address = f"{1 + int(r() * 999)} {rnd.choice(streets)} Street, {rnd.choice(towns)}"
            email = f"{rnd.choice(first).lower()}.{int(r() * 100000)}@mail.example.org"
            remark = "" if r() < 0.2 else " ".join(rnd.choice(words) for _ in range(1 + int(r() * 4)))
            if 0 < len(remark.encode()) < 8:
                remark += " (again)"
            born = base + datetime.timedelta(days=int(r() * 30000))
            stamp = datetime.datetime(1995, 1, 1) + datetime.timedelta(seconds=int(r() * 9e8))
            fields = [
                str(i),
                str(18 + int(r() * 70)),
                "" if r() < 0.05 else f"{r() * 100000:.2f}",
                f"{r() * 10 - 5:.6f}",
                f"{40 + r() * 80:.1f}",
                quoted(name),
                quoted(address),
                email,
                remark,
                born.isoformat(),
                stamp.isoformat(sep=" "),
                str(int(r() < 0.5)),
                "" if r() < 0.1 else str(int(r() * 500)),
                f"{r():.4f}",
                str(1 + int(r() * 9)),
                f"{150 + r() * 50:.1f}",
                str(1990 + int(r() * 35)),
                f"{r() * 1e6 - 5e5:.2f}",
                "" if r() < 0.15 else str(int(r() * 40)),
                f"{r() * 0.2:.5f}",
            ]
            buf.append(",".join(fields))
            if len(buf) >= 10000:
                f.write("\n".join(buf) + "\n")
                buf.clear()
        if buf:
            f.write("\n".join(buf) + "\n")


if __name__ == "__main__":
    main()
