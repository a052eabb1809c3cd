#!/usr/bin/env python3
"""Writes the empty score database the setup program puts into a new score folder.

    make-empty-db.py OUT.db

An SQLite file without tables, already in write-ahead-log mode. Switching a database to
that mode takes a rollback journal beside it, which the players may not create in the
shared folder; a database made in the mode never needs one. The game creates its table on
its first start.
"""
import os
import sqlite3
import sys


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out = sys.argv[1]
    for suffix in ("", "-wal", "-shm", "-journal"):
        if os.path.exists(out + suffix):
            os.remove(out + suffix)
    db = sqlite3.connect(out)
    mode = db.execute("PRAGMA journal_mode=WAL").fetchone()[0]
    db.close()  # the last connection folds the log back and removes it
    with open(out, "rb") as f:
        header = f.read(100)
    # Bytes 18 and 19 of the header: the write and read versions, 2 for write-ahead logging.
    if mode != "wal" or header[:16] != b"SQLite format 3\0" or header[18:20] != b"\x02\x02":
        print("make-empty-db: %s is not an SQLite file in WAL mode" % out, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
