# The player's name and the stored scores: a name typed with an umlaut, punctuation and
# Backspace shows on the start page; a whole game (fast clock, no answers) stores it
# sanitised exactly once, also after F5 and a click on the start button on the game-over
# screen; Return plays again under the same name; F2 and Escape store nothing; the start
# page's panel then lists the rows. The test starts from an empty score table and puts
# the previous database back afterwards.
# ctest: RESOURCE_LOCK quorbel_scores
# ctest: RUN_SERIAL
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (HELP_PAGE, NAME_AREA, PANEL_START, check, main, read_bmp_size,
                         wait_until)

CLOCK = 25          # game seconds per real second
GAME_TIMEOUT = 90   # real seconds for a whole game
TYPED_NAME = "Jürgen O'Ne"
STORED_NAME = "Juergen ONe"


def text_extent(shot, rect):
    """Left and right edge of the white text inside rect, or None."""
    xs = [x for x, _, r, g, b in shot.pixels(rect) if min(r, g, b) >= 200]
    return (min(xs), max(xs)) if xs else None



def rows(run):
    return [tuple(r) for r in run.query("select name, score from scores order by id")]


def body(run):
    for suffix in ("", "-journal", "-wal", "-shm"):
        run.set_aside(run.database + suffix)
    d = run.display(800, 600)
    name_rect = d.logical_rect(NAME_AREA)
    panel_w, panel_h = read_bmp_size(run.asset("ImgData/highscore.bmp"))
    panel = (PANEL_START[0], PANEL_START[1], panel_w, panel_h)

    game = d.start_game("first", clock_scale=CLOCK)
    game.wait_window()
    empty = d.screenshot("empty-start-page")
    check(rows(run) == [], "the new score table is not empty")
    check(empty.count_bright(name_rect) == 0, "text in the empty name field")

    def press(key, label):
        before = d.screenshot(None)
        d.key(key)
        return d.wait_change(before, name_rect, 10, "the name after " + label, game)

    # Backspace removes the whole umlaut; the umlaut is one glyph as wide as a u.
    just_j = press("J", "J")
    with_u = press("u", "u")
    back = press("BackSpace", "BackSpace")
    check(back.same_region(just_j, name_rect), "Backspace after u did not give back J")
    with_umlaut = press("udiaeresis", "ü")
    d.screenshot("name-J-umlaut")
    width_u, width_umlaut = [e[1] - e[0] for e in (text_extent(with_u, name_rect),
                                                   text_extent(with_umlaut, name_rect))]
    check(abs(width_u - width_umlaut) <= 2,
          "'Jü' is %d pixels wide, 'Ju' %d: the umlaut is not drawn as one letter"
          % (width_umlaut, width_u))
    back = press("BackSpace", "BackSpace after ü")
    check(back.same_region(just_j, name_rect), "Backspace after ü did not give back J")
    press("udiaeresis", "ü")
    before = d.screenshot(None)
    d.type_text(TYPED_NAME[2:])
    typed = wait_until(lambda: (lambda s: s if text_extent(s, name_rect) and
                                text_extent(s, name_rect)[1] > text_extent(before, name_rect)[1] + 60
                                else None)(d.screenshot(None)), 10, "the whole name")
    d.screenshot("name-typed")
    check(typed.count_bright(name_rect) > 0, "the typed name does not show")

    # A whole game without answers: the apples fell the horses.
    d.key("F5")
    d.wait_screen(("play", "gameover"), 10, game)  # a fast game may be over at the first look
    d.screenshot("first-game")
    over = d.wait_screen("gameover", GAME_TIMEOUT, game)
    d.screenshot("first-game-over")
    stored = rows(run)
    check(len(stored) == 1 and stored[0][0] == STORED_NAME,
          "after the first game the table holds %r, expected one row for %r" % (stored, STORED_NAME))

    # F5 and a click on the start button on the game-over screen store nothing more.
    d.key("F5")
    d.click(640, 546)
    # F1, handled after the two, shows the help page; F1 again hides it.
    help_rect = (HELP_PAGE[0], HELP_PAGE[1], 600, 525)
    d.key("F1")
    d.wait_change(over, help_rect, 10, "the help page on the game-over screen", game)
    d.key("F1")
    after = wait_until(lambda: (lambda s: s if s.count_different(over, help_rect) < 50 else None)(
        d.screenshot(None)), 10, "the help page to close")
    check(d.screen_kind(after) == "gameover", "F5 and the click left the game-over screen")
    check(rows(run) == stored, "F5 or the click stored the game again: %r" % rows(run))

    # Return: a new game under the same name.
    d.key("Return")
    # Played: seen on the play screen, or (a fast game) already stored.
    wait_until(lambda: len(rows(run)) == 2 or d.screen_kind(d.screenshot(None)) == "play",
               10, "the second game")
    d.wait_screen("gameover", GAME_TIMEOUT, game)
    d.screenshot("second-game-over")
    stored = rows(run)
    check(len(stored) == 2 and all(r[0] == STORED_NAME for r in stored),
          "after the second game the table holds %r" % stored)
    d.key("Escape")
    rc = game.wait_exit(15)
    check(rc == 0, "Escape on the game-over screen: exit code %d" % rc)
    check(game.stderr() == "", "unexpected stderr: " + game.stderr())
    check(rows(run) == stored, "Escape stored a row")

    # The panel lists the two games in its first two rows; F2 during play stores nothing.
    game = d.start_game("second", clock_scale=CLOCK)
    game.wait_window()
    start = d.screenshot("start-page-with-rows")
    check(start.count_different(empty, panel) > 0, "the panel did not change")
    bands = [start.count_new_text(empty, (panel[0], panel[1] + 7 + 20 * i, panel_w, 16))
             for i in range(3)]
    run.log("bright pixels per panel row: %s" % bands)
    check(bands[0] > 20 and bands[1] > 20 and bands[2] == 0,
          "the panel's rows hold %s bright pixels, expected text in the first two only" % bands)
    d.key("F5")
    d.wait_screen("play", 10, game)
    d.key("F2")
    back = d.wait_screen("start", 10, game)
    d.screenshot("after-F2")
    check(back.count_bright(name_rect) == 0, "the name was not emptied by F2")
    check(rows(run) == stored, "F2 stored the abandoned game")
    d.key("Escape")
    check(game.wait_exit(15) == 0, "Escape on the start page: exit code %s" % game.proc.returncode)
    check(rows(run) == stored, "Escape stored a row")


main("name_and_scores", body)
