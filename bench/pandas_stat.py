#!/usr/bin/python3
"""The pandas peer of bench/statfiles.sh: reads a .sas7bdat, .dta or delimited file and writes
delimited text or a .dta, the whole table in memory as pandas holds it.

usage: pandas_stat.py INPUT OUTPUT
"""
import datetime
import sys

import pandas as pd


def main():
    src, out = sys.argv[1], sys.argv[2]
    if src.endswith(".sas7bdat"):
        frame = pd.read_sas(src, format="sas7bdat", encoding="utf-8")
    elif src.endswith(".dta"):
        frame = pd.read_stata(src)
    else:
        frame = pd.read_csv(src, encoding="utf-8", keep_default_na=False,
                            na_values={c: [""] for c in ("income", "count", "visits")},
                            parse_dates=["born", "stamp"])
    if out.endswith(".dta"):
        frame.to_stata(out, write_index=False, version=118,
                       convert_dates={"born": "td", "stamp": "tc"},
                       time_stamp=datetime.datetime(2026, 1, 1))
    else:
        frame.to_csv(out, index=False)


if __name__ == "__main__":
    main()
