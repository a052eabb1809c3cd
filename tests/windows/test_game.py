# quorbel.exe under Wine in Xvfb with evilwm, played with real keys. It is started by its
# full Windows path from another, empty working folder (as from a command prompt, Win+R or
# another program), so it must find its pictures, sounds and font beside the executable.
# The start page covers the screen; a typed name; F1 shows the help page; F5 plays; a whole
# unanswered game (about a minute of real time: Wine gives no way to speed up the clock of a
# statically linked program) ends on the game-over screen and its row lands exactly once in
# the prefix's C:\ProgramData\Quorbel\score\scores.db, made beforehand as the setup makes it
# (by its helper share-scores.exe); F2 shows the start page whose panel lists it; Escape ends
# the game with exit code 0.
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_support import check, main, unix_to_windows, wait_until  # noqa: E402
from e2e_support import HELP_PAGE, NAME_AREA, PANEL_START, read_bmp_size  # noqa: E402

GAME_TIMEOUT = 240  # real seconds for a whole game under Wine on a busy machine
TYPED_NAME = "Tom 7"


def rows(run):
    if not os.path.exists(run.database):
        return []
    return [tuple(r) for r in run.query("select name, score from scores order by id")]


def body(run):
    for suffix in ("", "-journal", "-wal", "-shm"):
        if os.path.exists(run.database + suffix):
            os.remove(run.database + suffix)
    # The score folder as the setup leaves it: the game itself makes no file there.
    check(run.share_scores and run.empty_database, "no --share-scores or --empty-database")
    install = os.path.join(run.prefix, "drive_c", "Program Files", "Quorbel")
    os.makedirs(install, exist_ok=True)
    run.wine([run.share_scores, r"C:\Program Files\Quorbel", r"C:\ProgramData",
              unix_to_windows(run.empty_database)])
    check(run.query("select count(*) from sqlite_schema") == [["0"]],
          "the score database the helper made is not empty")

    d = run.display(1024, 768)
    name_rect = d.logical_rect(NAME_AREA)
    panel_w, panel_h = read_bmp_size(run.asset("ImgData/highscore.bmp"))
    panel = d.logical_rect((PANEL_START[0], PANEL_START[1], panel_w, panel_h))

    elsewhere = tempfile.mkdtemp(prefix="elsewhere-", dir=run.scratch)
    game = d.start_game("game", cwd=elsewhere, args=[unix_to_windows(run.binary)])
    window = game.wait_window(timeout=120)  # full screen and focused, a frame drawn
    start = d.wait_screen("start", 30, game)
    d.screenshot("start-page")
    check(rows(run) == [], "the new score table is not empty")
    run.log("window 0x%x" % window)

    d.type_text(TYPED_NAME)
    # F1 after the name: the game takes its events one a frame and in order, so once the
    # help page shows, every letter has been handled, however slowly Wine ran.
    help_rect = d.logical_rect((HELP_PAGE[0], HELP_PAGE[1], 600, 525))
    help_pixels = help_rect[2] * help_rect[3]
    d.key("F1")

    def help_shows():
        check(game.running(), "the game ended (exit %s)" % game.proc.returncode)
        return d.screenshot(None).count_different(start, help_rect, tolerance=8) > help_pixels // 2
    wait_until(help_shows, 60, "the help page")
    d.screenshot("help")
    d.key("F1")

    # Closed: the start page again, with nothing but the typed name added to it.
    def closed():
        check(game.running(), "the game ended (exit %s)" % game.proc.returncode)
        shot = d.screenshot(None)
        return shot if shot.count_different(start, help_rect, tolerance=8) <= name_rect[2] * name_rect[3] else None
    named = wait_until(closed, 60, "the help page to close")
    check(named.count_new_text(start, name_rect) > 30, "the typed name does not show")
    d.screenshot("name-typed")

    d.key("F5")
    d.wait_screen("play", 30, game)
    began = time.monotonic()
    time.sleep(15)  # the first apples are on their way down
    d.screenshot("play")
    d.wait_screen("gameover", GAME_TIMEOUT, game)
    run.log("a whole game took %.0f s" % (time.monotonic() - began))
    d.screenshot("game-over")

    stored = wait_until(lambda: rows(run), 10, "the stored row")
    time.sleep(2)  # the game-over screen stays: no second row may follow
    stored = rows(run)
    check(len(stored) == 1 and stored[0][0] == TYPED_NAME,
          "after the game the table holds %r, expected one row for %r" % (stored, TYPED_NAME))
    run.log("stored %r" % (stored,))

    # F2: the start page, its panel rebuilt with the row.
    d.key("F2")
    d.wait_screen("start", 20, game)
    shown = wait_until(lambda: (lambda s: s if s.count_new_text(start, panel) > 40 else None)(
        d.screenshot(None)), 20, "the row in the panel")
    d.screenshot("panel-with-row")
    run.log("panel: %d new bright pixels" % shown.count_new_text(start, panel))

    d.key("Escape")
    rc = game.wait_exit(30)
    check(rc == 0, "Escape on the start page: exit code %d; stderr: %s" % (rc, game.stderr()))
    check(rows(run) == stored, "the table changed after the game: %r" % rows(run))
    check("Fehler" not in game.stderr(), "errors reported: " + game.stderr())


main("game", body)
