#!/usr/bin/env python3
"""Dates and month lengths in the CF calendars, as cftime works them out.

Prints the table that tests/grid/cf_time_test.cpp compares the program's
calendars with: lines "date,CALENDAR,UNITS,VALUE,Y,M,D,h,m,s" and
"month,CALENDAR,YEAR,MONTH,DAYS". Run with --check FILE to compare with a
stored table instead (exit 1 on a difference)."""
import sys

import cftime

CALENDARS = ["standard", "proleptic_gregorian", "julian", "noleap", "all_leap", "360_day"]
UNITS = [
    "days since 1850-01-01",
    "days since 1900-1-1 00:00:00",
    "hours since 1900-01-01 00:00:00.0",
    "seconds since 1970-01-01T00:00:00Z",
    "minutes since 2000-02-29 12:30",
    "days since 1582-10-01",
]
# Offsets that cross month ends, leap days, century years and the reform.
DAYS = [0, 0.5, 1, 13.25, 27.9, 28, 29, 30, 59, 60, 364.5, 365, 366, 1460, 1461, 36524, 36525, 54750.5, 62000, 73048,
        -1, -0.25, -59, -366, -1000]


def lines():
    out = []
    for cal in CALENDARS:
        for units in UNITS:
            if cal not in ("standard", "julian", "proleptic_gregorian") and units.startswith("minutes since 2000-02-29"):
                continue  # no 29 February in every one of these calendars
            scale = {"days": 1, "hours": 24, "seconds": 86400, "minutes": 1440}[units.split()[0]]
            for d in DAYS:
                value = d * scale
                t = cftime.num2date(value, units, calendar=cal, only_use_cftime_datetimes=True)
                s = t.second + (1 if t.microsecond >= 500000 else 0)
                out.append(f"date,{cal},{units},{value!r},{t.year},{t.month},{t.day},{t.hour},{t.minute},{s}")
        for year in [1582, 1600, 1700, 1900, 1999, 2000, 2001, 2004, 2100]:
            for month in range(1, 13):
                first = cftime.datetime(year, month, 1, calendar=cal)
                nxt = cftime.datetime(year + (month == 12), month % 12 + 1, 1, calendar=cal)
                out.append(f"month,{cal},{year},{month},{(nxt - first).days}")
    return out


if __name__ == "__main__":
    table = "\n".join(lines()) + "\n"
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], encoding="ascii") as f:
            stored = f.read()
        if stored != table:
            print("the stored calendar table differs from what cftime " + cftime.__version__ + " gives", file=sys.stderr)
            sys.exit(1)
        print(f"{len(table.splitlines())} dates and month lengths agree with cftime {cftime.__version__}")
    else:
        sys.stdout.write(table)
