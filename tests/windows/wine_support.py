#!/usr/bin/env python3
"""Shared helpers of the tests of the Windows edition under Wine.

The end-to-end helpers of tests/e2e (Xvfb with evilwm, xdotool keys, screenshots, message
boxes found by title) are reused; here they start quorbel.exe through Wine in a 64-bit
prefix made fresh for the test run, read the prefix's C:\\ProgramData\\Quorbel\\score\\
scores.db and run Windows programs of the prefix (the setup program, reg.exe).

    wine_support.py make-prefix PREFIX     makes a fresh Wine prefix (CTest fixture)
"""
import argparse
import os
import shutil
import sqlite3
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import e2e_support  # noqa: E402
from e2e_support import CheckFailed, Display, Game, check, run_tool, wait_until  # noqa: E402,F401

WINE = shutil.which("wine") or "wine"


def wine_env(prefix, base=None):
    env = dict(base if base is not None else os.environ)
    env.update(WINEPREFIX=prefix, WINEARCH="win64", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=", SDL_AUDIODRIVER="dummy")
    env.pop("LD_PRELOAD", None)
    return env


def make_prefix(prefix, display=None):
    """A new 64-bit prefix: the old one is removed, wineboot sets the new one up without a
    window (no X display unless one is given) and the test waits until wineserver is done."""
    if os.path.exists(prefix):
        env = wine_env(prefix)
        env.pop("DISPLAY", None)
        subprocess.run(["wineserver", "-k"], env=env, capture_output=True, timeout=60)
        shutil.rmtree(prefix)
    os.makedirs(os.path.dirname(prefix), exist_ok=True)
    env = wine_env(prefix)
    env.pop("DISPLAY", None)
    if display:
        env["DISPLAY"] = display
    start = time.monotonic()
    result = subprocess.run(["wineboot", "--init"], env=env, capture_output=True, timeout=300)
    check(result.returncode == 0, "wineboot --init failed (%d): %s"
          % (result.returncode, result.stderr.decode(errors="replace")[-2000:]))
    subprocess.run(["wineserver", "-w"], env=env, capture_output=True, timeout=300)
    check(prefix_is_64_bit(prefix), "the prefix %s is not a 64-bit one" % prefix)
    return time.monotonic() - start


def prefix_is_64_bit(prefix):
    """True when Wine marked the prefix as win64 and its C:\\windows\\system32\\kernel32.dll
    is an x86-64 PE file (a 32-bit prefix has an i386 one there and no such mark)."""
    try:
        with open(os.path.join(prefix, "system.reg"), encoding="utf-8", errors="replace") as f:
            marked = any(line.strip() == "#arch=win64" for line in f)
        with open(os.path.join(prefix, "drive_c", "windows", "system32", "kernel32.dll"), "rb") as f:
            data = f.read(4096)
    except OSError:
        return False
    if len(data) < 0x40 or data[:2] != b"MZ":
        return False
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    return (marked and data[pe:pe + 4] == b"PE\0\0" and
            struct.unpack_from("<H", data, pe + 4)[0] == 0x8664)  # IMAGE_FILE_MACHINE_AMD64


def unix_to_windows(path):
    """Wine shows the Unix root as drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# The game's tables as scores/ScoreTable.h defines them, and the practice table of an earlier
# version (ScoreTable::kEarlierPractice).
SCORES_TABLE = "create table scores (id INTEGER PRIMARY KEY, name TEXT, score INTEGER DEFAULT 0)"
PRACTICE_TABLE = (
    "create table practice (name TEXT NOT NULL, kind INTEGER NOT NULL, lhs INTEGER NOT NULL, "
    "rhs INTEGER NOT NULL, owner INTEGER NOT NULL, shown INTEGER NOT NULL, answered INTEGER NOT "
    "NULL, fell INTEGER NOT NULL, total_ms INTEGER NOT NULL, slowest_ms INTEGER NOT NULL, box "
    "INTEGER NOT NULL, needs INTEGER NOT NULL, due INTEGER NOT NULL, learnt INTEGER NOT NULL, "
    "seen INTEGER NOT NULL, stamp INTEGER NOT NULL, PRIMARY KEY (name, kind, lhs, rhs, owner)) "
    "WITHOUT ROWID")


def sound_practice_rows(count):
    """`count` practice rows a game can have stored (sums of 1 to 9 answered once in a second,
    no account), each of its own name and problem, with the stamps 1 to `count`."""
    return [("n%d" % (i // 81), 0, 1 + (i % 81) // 9, 1 + i % 9, -1, 1, 1, 0, 1000, 1000, 0, 0,
             0, 0, 0, i + 1) for i in range(count)]


def write_score_database(path, scores=(), practice=(), wal=True):
    """A score database as the game leaves it: its two tables with the rows given (scores as
    (name, score)), in write-ahead-log mode with an empty log, or in rollback mode."""
    for suffix in ("", "-wal", "-shm", "-journal"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)
    db = sqlite3.connect(path)
    db.execute(SCORES_TABLE)
    db.execute(PRACTICE_TABLE)
    db.executemany("insert into scores (name, score) values (?, ?)", scores)
    db.executemany("insert into practice values (%s)" % ", ".join("?" * 16), practice)
    db.commit()
    if wal:
        db.execute("PRAGMA journal_mode=WAL")
    db.close()
    for suffix in ("-wal", "-shm"):
        open(path + suffix, "wb").close()


class WineDisplay(Display):
    """An Xvfb server with evilwm whose games are Windows programs run through Wine."""

    def start_game(self, label, cwd=None, clock_scale=None, exe=None, args=None, debug=None):
        """Starts quorbel.exe (or exe, or the Windows command line args) through Wine, with
        Wine's WINEDEBUG `debug` where given."""
        check(clock_scale is None, "no fast clock under Wine")
        run = self.run
        command = args or [exe or run.binary]
        env = wine_env(run.prefix, self.env)
        if debug:
            env["WINEDEBUG"] = debug
        stderr_path = os.path.join(run.artifacts, label + ".stderr.txt")
        stdout_path = os.path.join(run.artifacts, label + ".stdout.txt")
        with open(stderr_path, "wb") as err, open(stdout_path, "wb") as out:
            proc = subprocess.Popen(["nice", "-n", "10", WINE] + command,
                                    cwd=cwd or run.build_dir, env=env, stdout=out, stderr=err,
                                    start_new_session=True)
        game = Game(self, proc, stderr_path, label)
        run.games.append(game)
        run.log("started %s in %s" % (" ".join(command), cwd or run.build_dir))
        return game

    def press(self, window, key):
        """Raises and focuses a window, then presses a key with real (XTEST) input: Wine
        ignores keys sent to a window with XSendEvent."""
        self.xdotool(["windowactivate", "--sync", str(window)], check_rc=False)
        self.xdotool(["windowfocus", "--sync", str(window)], check_rc=False)
        self.key(key)

    def wait_box_titled(self, game, title, timeout=60):
        """The id of the top-level window with exactly this title (Wine's own helper
        windows have other names or none)."""
        def found():
            boxes = [w for w, t in self.message_boxes() if t == title]
            if boxes:
                return boxes[0]
            check(game.running(), "the game ended without a box titled %r (exit %s): %s"
                  % (title, game.proc.returncode, game.stderr()))
            return None
        return wait_until(found, timeout, "a window titled %r" % title, interval=0.2)


class WineRun(e2e_support.Run):
    """One test script under Wine: its arguments, artifacts, displays, games and prefix."""

    def __init__(self, name):
        parser = argparse.ArgumentParser()
        parser.add_argument("--stage-dir", required=True, help="build/windows/Quorbel")
        parser.add_argument("--wine-dir", required=True, help="where the prefixes are made")
        parser.add_argument("--setup", help="the setup program")
        parser.add_argument("--acl-probe", help="quorbel_acl_probe.exe")
        parser.add_argument("--share-scores", help="the setup's helper share-scores.exe")
        parser.add_argument("--empty-database", help="the empty database the setup carries")
        args = parser.parse_args()
        self.name = name
        self.build_dir = os.path.abspath(args.stage_dir)
        self.binary = os.path.join(self.build_dir, "quorbel.exe")
        self.wine_dir = os.path.abspath(args.wine_dir)
        self.prefix = os.environ.get("WINEPREFIX") or os.path.join(self.wine_dir, "prefix")
        self.setup = os.path.abspath(args.setup) if args.setup else None
        self.acl_probe = os.path.abspath(args.acl_probe) if args.acl_probe else None
        self.share_scores = os.path.abspath(args.share_scores) if args.share_scores else None
        self.empty_database = os.path.abspath(args.empty_database) if args.empty_database else None
        self.appdata = os.path.join(self.prefix, "drive_c", "ProgramData")
        self.preload = None
        self.begin(os.path.join(self.wine_dir, "artifacts", name), "quorbel-wine-")

    def display(self, width, height):
        d = WineDisplay(self, width, height)
        self.displays.append(d)
        self.log("display %s %dx%d" % (d.name, width, height))
        return d

    def wine(self, args, timeout=120, check_rc=True, prefix=None, display=None, debug=None):
        """Runs a Windows program of the prefix (e.g. reg.exe) and returns its result; `debug`
        is Wine's WINEDEBUG for it (e.g. "+loaddll", whose lines end up in its stderr)."""
        env = wine_env(prefix or self.prefix)
        env.pop("DISPLAY", None)
        if debug:
            env["WINEDEBUG"] = debug
        if display:
            env["DISPLAY"] = display
        result = subprocess.run([WINE] + args, env=env, capture_output=True, timeout=timeout)
        self.log("wine %s -> %d" % (" ".join(args), result.returncode))
        if check_rc:
            check(result.returncode == 0, "wine %s failed (%d): %s" % (
                " ".join(args), result.returncode, result.stderr.decode(errors="replace")[-1500:]))
        return result

    def wait_wineserver(self, prefix=None):
        env = wine_env(prefix or self.prefix)
        subprocess.run(["wineserver", "-w"], env=env, capture_output=True, timeout=120)


def main(name, body):
    """Runs body(run) with a WineRun and exits 0 when it passes; on a failure keeps the
    artifacts."""
    e2e_support.main(name, body, WineRun)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make-prefix":
        try:
            seconds = make_prefix(os.path.abspath(sys.argv[2]))
        except CheckFailed as e:
            print("FAIL: %s" % e)
            sys.exit(1)
        print("fresh Wine prefix %s made in %.1f s" % (sys.argv[2], seconds))
        sys.exit(0)
    print(__doc__.strip(), file=sys.stderr)
    sys.exit(2)
