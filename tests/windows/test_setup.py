# The setup program in a fresh Wine prefix of its own:
# - a score folder it must refuse (a file planted at C:\ProgramData\Quorbel\score), and an
#   install folder outside Program Files: the silent setup ends with exit code 2 and installs
#   nothing;
# - "/S" installs silently into C:\Program Files\Quorbel with the Start-menu entry and the
#   desktop shortcut (working folder: the install folder), the uninstall key with icon,
#   version and publisher, and the score folder with the empty database, its log and index;
# - the installed game, started in the install folder as the shortcuts start it: while it
#   runs, installing over it and removing it both end with exit code 2 and change nothing; it
#   plays a whole game and stores a score without making any file in the score folder
#   (watched from Linux with inotifywait);
# - installing again over a table another player gave an extra table: one uninstall entry,
#   the score kept, the extra table gone, the folder's rules as after the first install (as
#   far as Wine shows them: it keeps no access lists, see ScoreFolderTest);
# - the silent uninstall removes the program and keeps the scores.
import os
import re
import shutil
import sqlite3
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_support import check, main, make_prefix, unix_to_windows, wait_until  # noqa: E402

UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorbel"
UNINSTALL_ROOT = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
GAME_TIMEOUT = 240
# What the setup program makes under C:\ProgramData, and whose rules are compared.
SCORE_OBJECTS = ("Quorbel", r"Quorbel\score", r"Quorbel\score\scores.db",
                 r"Quorbel\score\scores.db-wal", r"Quorbel\score\scores.db-shm")


def shortcut_fields(path):
    """(working folder, relative path, icon location, target text) of a .lnk file."""
    with open(path, "rb") as f:
        data = f.read()
    check(struct.unpack_from("<I", data, 0)[0] == 0x4C, path + " is no shell link")
    flags = struct.unpack_from("<I", data, 20)[0]
    pos = 76
    if flags & 0x1:  # HasLinkTargetIDList
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    target = ""
    if flags & 0x2:  # HasLinkInfo: its local base path names the target
        size = struct.unpack_from("<I", data, pos)[0]
        info = data[pos:pos + size]
        base = struct.unpack_from("<I", info, 16)[0]
        target = info[base:info.index(b"\0", base)].decode("latin-1")
        pos += size
    unicode = bool(flags & 0x80)
    strings = {}
    for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "workdir"), (0x20, "arguments"),
                      (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, pos)[0]
            pos += 2
            size = count * (2 if unicode else 1)
            raw = data[pos:pos + size]
            strings[name] = raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
            pos += size
    return strings.get("workdir", ""), strings.get("relative", ""), strings.get("icon", ""), target


def registry_values(run, key, prefix):
    result = run.wine(["reg", "query", key, "/reg:64"], prefix=prefix, check_rc=False)
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.decode("utf-8", errors="replace").splitlines():
        m = re.match(r"^\s+(\S+)\s+(REG_\w+)\s+(.*?)\s*$", line)
        if m:
            values[m.group(1)] = m.group(3)
    return values


def uninstall_entries(run, prefix):
    """The names of the uninstall keys whose DisplayName is Quorbel."""
    result = run.wine(["reg", "query", UNINSTALL_ROOT, "/s", "/reg:64"], prefix=prefix,
                      check_rc=False)
    entries, key = [], None
    for line in result.stdout.decode("utf-8", errors="replace").splitlines():
        if line.startswith("HKEY_"):
            key = line.strip()
        elif re.match(r"^\s+DisplayName\s+REG_SZ\s+Quorbel\s*$", line):
            entries.append(key)
    return entries


def setup(run, prefix, *args, game_running=False):
    """Runs the setup program (or another program of the prefix) silently and returns its
    exit code, once it and whatever it started have ended. While the game runs, Wine's
    server stays busy with it, so only the program itself is waited for."""
    began = time.monotonic()
    result = run.wine(list(args) or [run.setup, "/S"], timeout=300, prefix=prefix, check_rc=False)
    if not game_running:
        run.wait_wineserver(prefix)
    run.log("%s took %.1f s, exit code %d" % (" ".join(args) or "setup /S",
                                              time.monotonic() - began, result.returncode))
    return result.returncode


def uninstall_in_place(run, prefix):
    """Runs the uninstaller silently where it lies (NSIS's "_?=" argument, which must stand
    unquoted at the end of the line: a batch file passes it so) rather than from a copy in
    the temp folder, so that its own exit code comes back."""
    with open(os.path.join(prefix, "drive_c", "uninstall-in-place.bat"), "w", newline="\r\n") as f:
        f.write('"C:\\Program Files\\Quorbel\\uninstall.exe" /S _?=C:\\Program Files\\Quorbel\n')
        f.write("exit /b %ERRORLEVEL%\n")
    return setup(run, prefix, "cmd", "/c", r"C:\uninstall-in-place.bat", game_running=True)


def score_rules(run, prefix):
    """{object: (owner and access rules as Wine shows them, Unix mode)} of the score folder's
    objects. Wine makes the rules up from the Unix mode of the file, so they show little
    more than it; the exact lists are proven in memory by the unit tests."""
    rules = {}
    for relative in SCORE_OBJECTS:
        probe = run.wine([run.acl_probe, "C:\\ProgramData\\" + relative], prefix=prefix,
                         check_rc=False)
        sddl = probe.stdout.decode(errors="replace").strip()
        path = os.path.join(prefix, "drive_c", "ProgramData", *relative.split("\\"))
        mode = os.stat(path).st_mode & 0o777
        check(probe.returncode == 0 and sddl, "no rules of %s: %s" % (
            relative, probe.stderr.decode(errors="replace")))
        check(not mode & 0o002, "%s is writable for others (mode %o)" % (relative, mode))
        rules[relative] = (sddl, "%o" % mode)
    return rules


def body(run):
    prefix = os.path.join(run.wine_dir, "setup-prefix")
    seconds = make_prefix(prefix)
    run.log("fresh prefix in %.0f s" % seconds)
    run.prefix = prefix
    run.appdata = os.path.join(prefix, "drive_c", "ProgramData")
    drive_c = os.path.join(prefix, "drive_c")
    install_dir = os.path.join(drive_c, "Program Files", "Quorbel")
    start_menu_link = os.path.join(drive_c, "ProgramData", "Microsoft", "Windows", "Start Menu",
                                   "Programs", "Quorbel.lnk")
    desktop_link = os.path.join(drive_c, "users", "Public", "Desktop", "Quorbel.lnk")
    score_dir = os.path.dirname(run.database)
    check(run.setup and os.path.exists(run.setup), "no setup program at %s" % run.setup)

    # --- a score folder the helper must refuse: nothing is installed, the exit code says so ---
    app_dir = os.path.dirname(score_dir)
    os.makedirs(app_dir)
    with open(score_dir, "w") as f:
        f.write("planted")
    rc = setup(run, prefix)
    check(rc == 2, "the setup ended with %d, not 2, although the score folder was refused" % rc)
    check(not os.path.exists(install_dir), "a refused setup installed the program")
    check(uninstall_entries(run, prefix) == [], "a refused setup wrote an uninstall entry")
    with open(score_dir) as f:
        check(f.read() == "planted", "the setup changed what it refused")
    shutil.rmtree(app_dir)

    # --- install folders outside Program Files, one by a ".." part: refused ---
    # (A batch file passes "/D=" unquoted, as NSIS wants it, with the spaces of the path.)
    for folder in (r"C:\Spiele\Quorbel", r"C:\Program Files\..\Spiele\Quorbel"):
        with open(os.path.join(drive_c, "setup-elsewhere.bat"), "w", newline="\r\n") as f:
            f.write('"%s" /S /D=%s\n' % (unix_to_windows(run.setup), folder))
            f.write("exit /b %ERRORLEVEL%\n")
        rc = setup(run, prefix, "cmd", "/c", r"C:\setup-elsewhere.bat")
        check(rc == 2, "the setup into %s ended with %d, not 2" % (folder, rc))
        check(not os.path.exists(os.path.join(drive_c, "Spiele")), "the setup made " + folder)
        check(uninstall_entries(run, prefix) == [], "a refused setup wrote an uninstall entry")

    # --- silent install ---
    check(setup(run, prefix) == 0, "the silent setup failed")
    for helper in ("share-scores.exe", "scores-empty.db"):
        check(not os.path.exists(os.path.join(install_dir, helper)),
              "the setup left its helper's " + helper + " in the install folder")

    for relative in ("quorbel.exe", "uninstall.exe", "ImgData/baum.bmp", "ImgData/startpage.bmp",
                     "Sound/sound.wav", "fonts/FreeSans.ttf", "licenses/FreeSans.txt",
                     "licenses/GPL-3.txt", "licenses/SDL2.txt", "licenses/Quorbel.txt"):
        check(os.path.isfile(os.path.join(install_dir, relative)), "not installed: " + relative)
    for staged in ("ImgData", "Sound", "licenses"):
        check(sorted(os.listdir(os.path.join(install_dir, staged))) ==
              sorted(os.listdir(os.path.join(run.build_dir, staged))),
              "the installed %s differs from the build's" % staged)

    for link in (start_menu_link, desktop_link):
        check(os.path.isfile(link), "no shortcut " + link)
        workdir, relative, icon, target = shortcut_fields(link)
        run.log("%s: workdir %r relative %r icon %r target %r" % (link, workdir, relative, icon, target))
        check(workdir.rstrip("\\").lower() == r"c:\program files\quorbel",
              "%s starts in %r, not in the install folder" % (os.path.basename(link), workdir))
        check("quorbel.exe" in (target + relative).lower(), "%s does not start quorbel.exe" % link)

    values = registry_values(run, UNINSTALL_KEY, prefix)
    run.log("uninstall key: %r" % values)
    check(values is not None, "no uninstall key " + UNINSTALL_KEY)
    expected = {"DisplayName": "Quorbel", "Publisher": "The Quorbel developers",
                "DisplayIcon": r"C:\Program Files\Quorbel\quorbel.exe,0",
                "UninstallString": r'"C:\Program Files\Quorbel\uninstall.exe"'}
    for name, value in expected.items():
        check(values.get(name) == value, "uninstall key: %s is %r, expected %r"
              % (name, values.get(name), value))
    check(re.fullmatch(r"\d+\.\d+\.\d+", values.get("DisplayVersion", "")),
          "uninstall key: DisplayVersion %r" % values.get("DisplayVersion"))

    # --- the score folder: the database (empty, in write-ahead-log mode), its log and index ---
    with open(run.database, "rb") as f:
        header = f.read(100)
    check(header[:16] == b"SQLite format 3\0" and header[18:20] == b"\x02\x02",
          "scores.db is no empty database in write-ahead-log mode: %r" % header[:20])
    for suffix in ("-wal", "-shm"):
        check(os.path.getsize(run.database + suffix) == 0, "scores.db%s is not empty" % suffix)
    first_rules = score_rules(run, prefix)
    for relative, (sddl, mode) in first_rules.items():
        run.log("%s: %s mode %s" % (relative, sddl, mode))
        print("as Wine shows it: %s %s (mode %s)" % (relative, sddl, mode))

    # --- the installed game, started as its shortcuts start it: quorbel.exe in the install
    # folder. (Through the shortcut itself, "wine start" returns at once and the test could
    # not follow the game's process.) ---
    d = run.display(1024, 768)
    game = d.start_game("installed", cwd=install_dir, exe=os.path.join(install_dir, "quorbel.exe"))
    game.wait_window(timeout=120)
    d.wait_screen("start", 30, game)

    # From here to its end the game may write the score files but make none beside them.
    watch_log = os.path.join(run.artifacts, "score-folder-events.txt")
    with open(watch_log, "wb") as out:
        watch = subprocess.Popen(["inotifywait", "-m", "-e", "create,moved_to,delete",
                                  "--format", "%e %f", score_dir], stdout=out,
                                 stderr=subprocess.STDOUT)

    def watching():
        with open(watch_log) as f:
            return "Watches established." in f.read()
    wait_until(watching, 10, "the watch on the score folder")

    # While it runs, neither a new setup nor the removal may go ahead.
    rc = setup(run, prefix, game_running=True)
    check(rc == 2, "the setup over the running game ended with %d, not 2" % rc)
    rc = uninstall_in_place(run, prefix)
    check(rc == 2, "the uninstaller ended with %d, not 2, while the game ran" % rc)
    check(os.path.isfile(os.path.join(install_dir, "quorbel.exe")) and
          os.path.isfile(os.path.join(install_dir, "ImgData", "baum.bmp")),
          "the uninstaller removed files of the running game")
    check(uninstall_entries(run, prefix) == [UNINSTALL_KEY.replace("HKLM", "HKEY_LOCAL_MACHINE")],
          "the uninstall entry changed while the game ran: %r" % uninstall_entries(run, prefix))
    check(game.running(), "the game ended during the setup's attempts")

    d.key("F5")
    d.wait_screen("play", 30, game)
    d.wait_screen("gameover", GAME_TIMEOUT, game)
    d.screenshot("installed-game-over")
    wait_until(lambda: run.query("select count(*) from scores") == [["1"]], 10,
               "the row of the installed game")
    d.key("Escape")
    check(game.wait_exit(30) == 0, "the installed game did not end with exit code 0")
    run.wait_wineserver(prefix)
    watch.terminate()
    watch.wait(10)
    with open(watch_log) as f:
        events = f.read().split("\n")
    events = [e for e in events if e.strip() and not e.startswith(("Setting up watches",
                                                                    "Watches established"))]
    run.log("score folder events while the game ran: %r" % events)
    check(watch.returncode is not None and events == [],
          "files made or removed in the score folder while the game ran: %r" % events)
    stored = run.query("select name, score from scores")
    check(stored and stored[0][0] == "noname", "stored rows: %r" % stored)

    # --- installing again over a table another player gave an extra table: one entry, the
    # score kept, the extra table gone, the same rules ---
    player = sqlite3.connect(run.database)
    player.execute("create table junk(x)")
    player.commit()
    player.close()
    check(setup(run, prefix) == 0, "the second silent setup failed")
    # The game's own tables (the practice record is made when a game first reaches it).
    kept = sorted(row[0] for row in run.query("select name from sqlite_schema"))
    check(kept in (["scores"], ["practice", "scores"]), "the second install kept %r" % kept)
    entries = uninstall_entries(run, prefix)
    check(len(entries) == 1, "uninstall entries after two installs: %r" % entries)
    check(run.query("select name, score from scores") == stored, "the second install lost the scores")
    second_rules = score_rules(run, prefix)
    check(second_rules == first_rules, "the rules after the second install differ: %r, first %r"
          % (second_rules, first_rules))

    # --- silent uninstall: the program goes, the scores stay ---
    check(setup(run, prefix, os.path.join(install_dir, "uninstall.exe"), "/S") == 0,
          "the silent uninstall failed")
    check(not os.path.exists(install_dir), "the install folder is still there: %s"
          % (os.listdir(install_dir) if os.path.isdir(install_dir) else install_dir))
    for link in (start_menu_link, desktop_link):
        check(not os.path.exists(link), "the shortcut stayed: " + link)
    check(registry_values(run, UNINSTALL_KEY, prefix) is None, "the uninstall key stayed")
    check(os.path.isfile(run.database), "the uninstaller removed the scores")
    check(run.query("select name, score from scores") == stored, "the scores changed")


main("setup", body)
