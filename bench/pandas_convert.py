#!/usr/bin/python3
"""The peer of the delimited benchmark: pandas reads the file and writes it again."""
import sys

import pandas as pd

df = pd.read_csv(sys.argv[1], low_memory=False)
df.to_csv(sys.argv[2], index=False)
print(f"{len(df)} records and {len(df.columns)} variables transferred")
