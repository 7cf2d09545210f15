"""Prints every live record of a DBF table as Debian's python3-dbfread reads it, one line per record,
values separated by tabs in the normal form the interop test compares with:
  numbers with six decimals, dates YYYYMMDD, date-times YYYYMMDDhhmmss, logicals T/F,
  text and memos escaped (\\ \t \n \r), binary values in hex, no value as an empty string.
usage: dbfread_dump.py TABLE ENCODING"""
import datetime
import decimal
import sys

import dbfread


def norm(v):
    if v is None:
        return ""
    if isinstance(v, bool):
        return "T" if v else "F"
    if isinstance(v, (int, float, decimal.Decimal)):
        return format(float(v), ".6f")
    if isinstance(v, datetime.datetime):
        return v.strftime("%Y%m%d%H%M%S")
    if isinstance(v, datetime.date):
        return v.strftime("%Y%m%d")
    if isinstance(v, bytes):
        return v.hex()
    return v.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def main():
    table = dbfread.DBF(sys.argv[1], encoding=sys.argv[2], char_decode_errors="replace", recfactory=list)
    for record in table:
        print("\t".join(norm(v) for name, v in record if name != "_NullFlags"))


main()
