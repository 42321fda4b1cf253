#!/usr/bin/env python3
"""Writes the Stata benchmark input from the --stat delimited file of make_delimited.py: the born
column as a %td date, stamp as a %tc date-time, the strings as str# of their widest value, the
numbers as pandas types them, empty fields as missing values. The same input makes the same file.

usage: make_stata_input.py INPUT.csv OUTPUT.dta
"""
import datetime
import sys

import pandas as pd


def main():
    src, out = sys.argv[1], sys.argv[2]
    frame = pd.read_csv(src, encoding="utf-8", keep_default_na=False,
                        na_values={c: [""] for c in ("income", "count", "visits")},
                        parse_dates=["born", "stamp"])
    frame.to_stata(out, write_index=False, version=118,
                   convert_dates={"born": "td", "stamp": "tc"},
                   time_stamp=datetime.datetime(2026, 1, 1))


if __name__ == "__main__":
    main()
