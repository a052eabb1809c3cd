# The setup program in a fresh Wine prefix of its own:
# - a score folder it must refuse (a file planted at C:\ProgramData\Quorbel\score, then a
#   symbolic link there to a folder elsewhere), and an install folder outside Program Files:
#   the silent setup ends with exit code 2, installs nothing and leaves what it refused;
# - an earlier installation in C:\Games\Quorbel (remembered in the uninstall key, with
#   shortcuts, a player's file and a link to a folder elsewhere in it): "/D=" naming it is
#   refused with exit code 2; the next setup removes the game's files there, leaves the
#   player's and never follows the link;
# - "/S" installs silently into C:\Program Files\Quorbel with the Start-menu entry and the
#   desktop shortcut (working folder: the install folder), the uninstall key with icon,
#   version and publisher, and the score folder with the empty database, its log and index;
#   with WINEDEBUG=+loaddll, no DLL is loaded from a temp folder (no NSIS plug-in);
# - the installed game, started in the install folder as the shortcuts start it: while it
#   runs, installing over it and removing it both end with exit code 2 and change nothing; it
#   plays a whole game and stores a score without making any file in the score folder
#   (watched from Linux with inotifywait);
# - installing again over a table another player gave an extra table, with a symbolic link
#   at the helper's work folder (score\repair) to a folder holding the names it works with:
#   one uninstall entry, the score kept, the extra table gone, the linked folder untouched,
#   the folder's rules as after the first install (as far as Wine shows them: it keeps no
#   access lists, see ScoreFolderTest);
# - installing over a practice table of 300,000 rows beside a log of 300 MB: exit code 0,
#   the 20,000 rows stored last kept, the database and its log kept aside;
# - the silent uninstall removes the program and keeps the scores; installed again through
#   its pages (Return on each, with WINEDEBUG=+loaddll: no DLL from a temp folder there
#   either), the uninstall with /DELETESCORES removes the score folder with every copy in it
#   and leaves a link planted there, and what it points to, alone.
import os
import re
import shutil
import sqlite3
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_support import (check, main, make_prefix, sound_practice_rows,  # noqa: E402
                          unix_to_windows, wait_until, write_score_database)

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


def tree(folder):
    """{relative path: content} of the files below a folder (links not followed)."""
    found = {}
    for root, _dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


def plant_folder(path, names):
    """A folder elsewhere, as a player would make it, holding the files named."""
    os.makedirs(path, exist_ok=True)
    for name in names:
        with open(os.path.join(path, name), "w") as f:
            f.write("a player's " + name)
    return tree(path)


def setup_report(install_dir):
    with open(os.path.join(install_dir, "setup-report.txt"), "rb") as f:
        return f.read().decode("utf-16-le")


def loaded_from_temp(lines):
    """The lines of Wine's +loaddll log that load a DLL from a temp folder."""
    return [line for line in lines if "Loaded" in line and
            re.search(r"\\\\temp\\\\", line, re.IGNORECASE)]


def setup_with_pages(run, d):
    """Runs the setup program with its pages on the display and WINEDEBUG=+loaddll, and
    presses Return on its window (Weiter, Installieren, Schließen) until it ends. Returns its
    exit code and the DLLs it loaded (Wine's +loaddll lines)."""
    setup_run = d.start_game("setup-pages", args=[run.setup], debug="+loaddll")

    def ended():
        if not setup_run.running():
            return True
        for window, title in d.message_boxes():
            if "Quorbel" in title:
                d.press(window, "Return")
        return None
    wait_until(ended, 240, "the setup's pages to be gone through", interval=3)
    rc = setup_run.wait_exit(10)
    run.wait_wineserver(run.prefix)
    loads = [line for line in setup_run.stderr().splitlines() if "loaddll" in line]
    return rc, loads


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
    os.remove(score_dir)
    # A link in its place (a junction on Windows; Wine shows a symbolic link to a folder as a
    # reparse point in its folder's listing only): refused too, and not followed.
    elsewhere = os.path.join(drive_c, "Elsewhere")
    before = plant_folder(elsewhere, ["scores.db", "keep.txt"])
    os.symlink(elsewhere, score_dir)
    rc = setup(run, prefix)
    check(rc == 2, "the setup ended with %d, not 2, although the score folder was a link" % rc)
    check(not os.path.exists(install_dir), "a refused setup installed the program")
    check(tree(elsewhere) == before, "the setup changed the folder the link points to")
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

    # --- an earlier installation outside Program Files, as an earlier version allowed ---
    old_dir = os.path.join(drive_c, "Games", "Quorbel")
    for relative in ("quorbel.exe", "uninstall.exe", "ImgData/baum.bmp", "Sound/sound.wav",
                     "fonts/FreeSans.ttf", "licenses/GPL-3.txt", "notes.txt"):
        os.makedirs(os.path.dirname(os.path.join(old_dir, relative)), exist_ok=True)
        with open(os.path.join(old_dir, relative), "w") as f:
            f.write("earlier " + relative)
    kept = os.path.join(drive_c, "Kept")
    kept_before = plant_folder(kept, ["baum.bmp", "keep.txt"])
    os.symlink(kept, os.path.join(old_dir, "ImgData", "pictures"))
    for link in (start_menu_link, desktop_link):
        os.makedirs(os.path.dirname(link), exist_ok=True)
        with open(link, "w") as f:
            f.write(r"C:\Games\Quorbel\quorbel.exe")
    for name, value in (("DisplayName", "Quorbel"), ("InstallLocation", r"C:\Games\Quorbel")):
        run.wine(["reg", "add", UNINSTALL_KEY, "/v", name, "/t", "REG_SZ", "/d", value, "/f",
                  "/reg:64"], prefix=prefix)
    old_before = tree(old_dir)
    with open(os.path.join(drive_c, "setup-elsewhere.bat"), "w", newline="\r\n") as f:
        f.write('"%s" /S /D=C:\\Games\\Quorbel\n' % unix_to_windows(run.setup))
        f.write("exit /b %ERRORLEVEL%\n")
    rc = setup(run, prefix, "cmd", "/c", r"C:\setup-elsewhere.bat")
    check(rc == 2, "the setup into the earlier installation's folder ended with %d, not 2" % rc)
    check(not os.path.exists(install_dir), "a refused setup installed the program")
    check(tree(old_dir) == old_before, "a refused setup changed the earlier installation")

    # --- silent install: no DLL from a temp folder; the earlier installation removed ---
    began = time.monotonic()
    result = run.wine([run.setup, "/S"], timeout=300, prefix=prefix, check_rc=False,
                      debug="+loaddll")
    run.wait_wineserver(prefix)
    run.log("setup /S with +loaddll took %.1f s, exit code %d" % (time.monotonic() - began,
                                                                   result.returncode))
    loads = [line for line in result.stderr.decode("utf-8", errors="replace").splitlines()
             if "loaddll" in line and "Loaded" in line]
    with open(os.path.join(run.artifacts, "setup-loaddll.txt"), "w") as f:
        f.write("\n".join(loads))
    check(any("share-scores.exe" in line for line in loads), "no loaddll lines: %r" % loads[:5])
    check(loaded_from_temp(loads) == [], "DLLs loaded from a temp folder: %r"
          % loaded_from_temp(loads))
    helper = [line for line in loads if "share-scores.exe" in line]
    check(all(r"C:\\Program Files\\Quorbel-Setup-" in line for line in helper),
          "the helper ran from elsewhere: %r" % helper)
    check(result.returncode == 0, "the silent setup failed")
    check(not [n for n in os.listdir(os.path.dirname(install_dir)) if n.startswith("Quorbel-")],
          "the helper's folder stayed: %r" % os.listdir(os.path.dirname(install_dir)))
    report = setup_report(install_dir)
    run.log("setup report: %r" % report)
    for relative in ("quorbel.exe", "uninstall.exe", "Sound", "fonts", "licenses",
                     os.path.join("ImgData", "baum.bmp")):
        check(not os.path.lexists(os.path.join(old_dir, relative)),
              "the earlier installation's %s stayed" % relative)
    check(os.path.isfile(os.path.join(old_dir, "notes.txt")), "the player's file was removed")
    check(os.path.islink(os.path.join(old_dir, "ImgData", "pictures")) and
          tree(kept) == kept_before, "the link in the earlier installation was followed")
    check("earlier installation C:\\Games\\Quorbel" in report, "report: " + report)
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

    # --- installing again over a table another player gave an extra table, with a link at
    # the helper's work folder (an earlier build let players make one): one entry, the score
    # kept, the extra table gone, the linked folder untouched, the same rules ---
    player = sqlite3.connect(run.database)
    player.execute("create table junk(x)")
    player.commit()
    player.close()
    target = os.path.join(drive_c, "Target")
    target_before = plant_folder(target, [
        "old.db", "old.db-wal", "old.db-shm", "old.db-journal", "fresh.db", "fresh.db-wal",
        "fresh.db-shm", "fresh.db-journal", "keep.txt"])
    work_link = os.path.join(score_dir, "repair")
    os.symlink(target, work_link)
    check(setup(run, prefix) == 0, "the second silent setup failed")
    check(tree(target) == target_before, "the setup changed the folder linked as its work folder")
    report = setup_report(install_dir)
    run.log("setup report: %r" % report)
    check("table 'junk' that is not the game's: removed" in report, "report: " + report)
    # On Windows the helper deletes a junction there as itself; Wine's handles reach only
    # what the link points to, so the helper leaves it (and says so) and works beside it.
    check("repair: is a link" in report and "left alone" in report, "report: " + report)
    os.remove(work_link)
    # The game's own tables (the practice record is made when a game first reaches it).
    kept = sorted(row[0] for row in run.query("select name from sqlite_schema"))
    check(kept in (["scores"], ["practice", "scores"]), "the second install kept %r" % kept)
    entries = uninstall_entries(run, prefix)
    check(len(entries) == 1, "uninstall entries after two installs: %r" % entries)
    check(run.query("select name, score from scores") == stored, "the second install lost the scores")
    second_rules = score_rules(run, prefix)
    check(second_rules == first_rules, "the rules after the second install differ: %r, first %r"
          % (second_rules, first_rules))

    # --- installing over a practice table far beyond what the game keeps, beside a log far
    # beyond any database's: repaired, not refused ---
    scores = [(name, int(score)) for name, score in stored]
    write_score_database(run.database, scores, sound_practice_rows(300000))
    os.truncate(run.database + "-wal", 300 * 1024 * 1024)  # sparse
    check(setup(run, prefix) == 0, "the setup over a 300 MB log failed")
    report = setup_report(install_dir)
    run.log("setup report: %r" % report)
    check(run.query("select count(*), min(stamp), max(stamp) from practice") ==
          [["20000", "280001", "300000"]], "practice rows kept: %r"
          % run.query("select count(*), min(stamp), max(stamp) from practice"))
    check(run.query("select name, score from scores") == stored, "the scores were lost")
    aside = sorted(n for n in os.listdir(score_dir) if n.startswith("scores.db.broken-"))
    check(len(aside) == 2 and aside[1] == aside[0] + "-wal" and
          os.path.getsize(os.path.join(score_dir, aside[1])) == 300 * 1024 * 1024,
          "kept aside: %r" % aside)
    check(os.path.getsize(run.database + "-wal") == 0, "the log was not emptied")
    check("280000 rows of practice dropped" in report, "report: " + report)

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

    # --- installed again, through its pages (which a silent setup skips): no DLL from a temp
    # folder either; then removed with the scores: the whole folder goes, every copy in it
    # too, and a link planted there is not followed ---
    rc, loads = setup_with_pages(run, d)
    check(rc == 0, "the setup through its pages ended with %d" % rc)
    check(any("share-scores.exe" in line for line in loads), "no loaddll lines: %r" % loads[:5])
    check(loaded_from_temp(loads) == [], "DLLs loaded from a temp folder: %r"
          % loaded_from_temp(loads))
    check(os.path.isfile(os.path.join(install_dir, "quorbel.exe")), "not installed")
    outside = os.path.join(drive_c, "Outside")
    outside_before = plant_folder(outside, ["scores.db", "keep.txt"])
    os.symlink(outside, os.path.join(score_dir, "planted"))
    check(setup(run, prefix, os.path.join(install_dir, "uninstall.exe"), "/S", "/DELETESCORES")
          == 0, "the uninstall with /DELETESCORES failed")
    check(not os.path.exists(install_dir), "the install folder is still there")
    check(tree(outside) == outside_before, "the removal changed what a link points to")
    # Wine: the link itself cannot be removed through a handle (see above); all else went.
    left = [os.path.relpath(os.path.join(root, name), run.appdata)
            for root, dirs, files in os.walk(os.path.join(run.appdata, "Quorbel"))
            for name in dirs + files]
    check(left in ([], [os.path.join("Quorbel", "score"), os.path.join("Quorbel", "score", "planted")]),
          "left in the score folder: %r" % left)


main("setup", body)
