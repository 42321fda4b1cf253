#!/usr/bin/env python3
"""The peers of the workbook benchmark: python3-openpyxl in its write_only and read_only modes, and
pandas (read_csv/to_excel, read_excel/to_csv, both through openpyxl).

usage: workbook_peers.py MODE INPUT OUTPUT
  MODE  openpyxl-write   delimited INPUT -> .xlsx OUTPUT, rows streamed (write_only)
        openpyxl-read    .xlsx INPUT -> delimited OUTPUT, rows streamed (read_only)
        pandas-write     delimited INPUT -> .xlsx OUTPUT
        pandas-read      .xlsx INPUT -> delimited OUTPUT
"""
import csv
import sys


def main():
    mode, src, dst = sys.argv[1:4]
    if mode == "openpyxl-write":
        import openpyxl
        wb = openpyxl.Workbook(write_only=True)
        ws = wb.create_sheet("data")
        with open(src, encoding="utf-8", newline="") as f:
            for row in csv.reader(f):
                ws.append([convert(v) for v in row])
        wb.save(dst)
    elif mode == "openpyxl-read":
        import openpyxl
        wb = openpyxl.load_workbook(src, read_only=True)
        with open(dst, "w", encoding="utf-8", newline="") as f:
            out = csv.writer(f)
            for row in wb.worksheets[0].iter_rows(values_only=True):
                out.writerow(["" if v is None else v for v in row])
    elif mode == "pandas-write":
        import pandas
        pandas.read_csv(src).to_excel(dst, index=False, engine="openpyxl")
    elif mode == "pandas-read":
        import pandas
        pandas.read_excel(src, engine="openpyxl").to_csv(dst, index=False)
    else:
        sys.exit("unknown mode " + mode)


def convert(v):
    """Numbers as numbers, the rest as text, as a reader of the delimited file would give them."""
    if v == "":
        return None
    try:
        return int(v)
    except ValueError:
        pass
    try:
        return float(v)
    except ValueError:
        return v


if __name__ == "__main__":
    main()
