# The setup program in a fresh Wine prefix of its own: "/S" installs silently into
# C:\Program Files\Quorbel with the Start-menu entry and the desktop shortcut (working folder:
# the install folder), the uninstall key with icon, version and publisher, and the score
# folder, whose access rules give the local Users group (S-1-5-32-545) modify rights
# inherited by files and nothing broader (as far as Wine shows them). The installed game,
# started in the install folder as the shortcuts start it, stores a score there. The silent uninstall removes the program and keeps the scores.
import os
import re
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_support import check, main, make_prefix, wait_until  # noqa: E402

UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorbel"
GAME_TIMEOUT = 240
# Modify: read, write, execute and delete (FILE_GENERIC_READ | FILE_GENERIC_WRITE |
# FILE_GENERIC_EXECUTE | DELETE), as icacls grants with "M".
MODIFY = 0x1301BF
WRITE_BITS = 0x2 | 0x4 | 0x10 | 0x100 | 0x10000 | 0x40000 | 0x80000 | 0x10000000 | 0x40000000
SDDL_RIGHTS = {"GA": 0x10000000, "GW": 0x40000000, "FA": 0x1F01FF, "FW": 0x120116, "SD": 0x10000,
               "WD": 0x40000, "WO": 0x80000, "DC": 0x40, "CC": 0x1, "LC": 0x2, "SW": 0x4,
               "WP": 0x20, "RC": 0x20000}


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


def aces(sddl):
    """[(type, flags, rights, sid)] of the DACL part of an SDDL text."""
    found = []
    for ace in re.findall(r"\(([^)]*)\)", sddl):
        parts = ace.split(";")
        if len(parts) < 6:
            continue
        rights = parts[2]
        if rights.lower().startswith("0x"):
            value = int(rights, 16)
        else:
            value = sum(SDDL_RIGHTS.get(rights[i:i + 2], 0) for i in range(0, len(rights), 2))
        found.append((parts[0], parts[1], value, parts[5]))
    return found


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

    # --- silent install ---
    check(run.setup and os.path.exists(run.setup), "no setup program at %s" % run.setup)
    began = time.monotonic()
    run.wine([run.setup, "/S"], timeout=300, prefix=prefix)
    run.wait_wineserver(prefix)
    run.log("silent install took %.1f s" % (time.monotonic() - began))

    for relative in ("quorbel.exe", "uninstall.exe", "ImgData/baum.bmp", "ImgData/startpage.bmp",
                     "Sound/sound.wav", "fonts/FreeSans.ttf", "licenses/FreeSans.txt",
                     "licenses/SDL2.txt", "licenses/Quorbel.txt"):
        check(os.path.isfile(os.path.join(install_dir, relative)), "not installed: " + relative)
    for staged in ("ImgData", "Sound"):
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

    # --- the score folder and its rights ---
    check(os.path.isdir(score_dir), "the setup program made no score folder")
    probe = run.wine([run.acl_probe, r"C:\ProgramData\Quorbel\score"], prefix=prefix, check_rc=False)
    sddl = probe.stdout.decode(errors="replace").strip()
    run.log("score folder DACL: %r (exit %d, %s)" % (sddl, probe.returncode,
                                                     probe.stderr.decode(errors="replace").strip()))
    print("score folder DACL as Wine shows it: %s" % (sddl or "(none)"))
    entries = aces(sddl)
    check(entries, "no access rules on the score folder: %r" % sddl)
    broad = [a for a in entries if a[0] == "A" and a[3] in ("WD", "S-1-1-0", "AU", "S-1-5-11")
             and a[2] & WRITE_BITS]
    check(not broad, "write rights for everyone or all authenticated users: %s" % sddl)
    users = [a for a in entries if a[0] == "A" and a[3] in ("BU", "S-1-5-32-545")]
    if users:
        check(any(a[2] & MODIFY == MODIFY and "OI" in a[1] and "CI" in a[1] for a in users),
              "no inherited modify rule for the Users group in %s" % sddl)
        check(not any(a[2] & 0x10000000 or a[2] & 0x1F01FF == 0x1F01FF for a in users),
              "the Users group got full control: %s" % sddl)
    else:
        # Wine 8 keeps no access lists of files: it turns a new one into Unix mode bits and
        # makes up the list it shows from them (SYSTEM and the owner full, Everyone read).
        # The Users rule shows only as the group's write bit; nothing may write for others.
        mode = os.stat(score_dir).st_mode & 0o777
        run.log("score folder mode %o" % mode)
        print("Wine shows no Users rule; the folder's Unix mode is %o" % mode)
        check(mode & 0o020, "the score folder did not become group-writable (mode %o)" % mode)
        check(not mode & 0o002, "the score folder is writable for others (mode %o)" % mode)

    # --- the installed game, started as its shortcuts start it: quorbel.exe in the install
    # folder. (Through the shortcut itself, "wine start" returns at once and the test could
    # not follow the game's process.) ---
    d = run.display(1024, 768)
    game = d.start_game("installed", cwd=install_dir, exe=os.path.join(install_dir, "quorbel.exe"))
    game.wait_window(timeout=120)
    d.wait_screen("start", 30, game)
    d.key("F5")
    d.wait_screen("play", 30, game)
    d.wait_screen("gameover", GAME_TIMEOUT, game)
    d.screenshot("installed-game-over")
    wait_until(lambda: os.path.exists(run.database) and run.query("select count(*) from scores")
               == [["1"]], 10, "the row of the installed game")
    d.key("Escape")
    check(game.wait_exit(30) == 0, "the installed game did not end with exit code 0")
    run.wait_wineserver(prefix)
    stored = run.query("select name, score from scores")
    check(stored and stored[0][0] == "noname", "stored rows: %r" % stored)

    # --- silent uninstall: the program goes, the scores stay ---
    began = time.monotonic()
    run.wine([os.path.join(install_dir, "uninstall.exe"), "/S"], timeout=300, prefix=prefix)
    run.wait_wineserver(prefix)  # the uninstaller runs on from a copy in the temp folder
    run.log("silent uninstall took %.1f s" % (time.monotonic() - began))
    check(not os.path.exists(install_dir), "the install folder is still there: %s"
          % (os.listdir(install_dir) if os.path.isdir(install_dir) else install_dir))
    for link in (start_menu_link, desktop_link):
        check(not os.path.exists(link), "the shortcut stayed: " + link)
    check(registry_values(run, UNINSTALL_KEY, prefix) is None, "the uninstall key stayed")
    check(os.path.isfile(run.database), "the uninstaller removed the scores")
    check(run.query("select name, score from scores") == stored, "the scores changed")


main("setup", body)
