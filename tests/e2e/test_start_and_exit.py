# The game's window and its normal ends: the window covers the screen, the start page
# shows its picture, F5 switches to the play screen, and Escape or closing the window
# ends the game with exit code 0 on the start page and during play.
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import CHOICE_AREA, NAME_AREA, PANEL_START, SCORE_LABEL, check, main, read_bmp_size

ENDINGS = [  # (screen the game is on, how it is ended)
    ("start", "escape"),
    ("play", "escape"),
    ("start", "close"),
    ("play", "close"),
]


def start_page_matches_picture(run, shot):
    """Outside the name, the panel and the lines of the choice the start page is its
    picture, pixel for pixel (the 800x600 screen shows the logical screen unscaled);
    returns the differing pixels."""
    picture = run.reference("start")
    pw, ph = read_bmp_size(run.asset("ImgData/highscore.bmp"))
    skipped = [(PANEL_START[0], PANEL_START[1], pw, ph), NAME_AREA, CHOICE_AREA]
    differing = 0
    for y in range(shot.height):
        rects = [(0, shot.width)]
        for x, ry, w, h in skipped:  # split the row around the skipped areas
            if ry <= y < ry + h:
                rects = [(a, b) for a0, b0 in rects for a, b in ((a0, min(b0, x)), (max(a0, x + w), b0)) if a < b]
        for a, b in rects:
            differing += shot.count_different(picture, (a, y, b - a, 1), tolerance=2)
    return differing


def body(run):
    d = run.display(800, 600)
    for screen, ending in ENDINGS:
        label = "%s-%s" % (screen, ending)
        game = d.start_game(label)
        window = game.wait_window()
        start = d.screenshot(label + "-start")
        check(d.screen_kind(start) == "start", label + ": the start page does not show")
        differing = start_page_matches_picture(run, start)
        check(differing == 0, "%s: %d pixels of the start page differ from startpage.bmp"
              % (label, differing))
        if screen == "play":
            d.key("F5")
            play = d.wait_screen("play", 10, game)
            d.screenshot(label + "-play")
            check(not play.same_region(start, SCORE_LABEL),
                  label + ": the score label region did not change on the play screen")
            check(play.count_bright(SCORE_LABEL) > 20,
                  label + ": no score digits in the score label")
        if ending == "escape":
            d.key("Escape")
        else:
            d.close_window(window)
        rc = game.wait_exit(15)
        check(rc == 0, "%s: exit code %d, stderr: %s" % (label, rc, game.stderr()))
        check(game.stderr() == "", "%s: unexpected stderr: %s" % (label, game.stderr()))


main("start_and_exit", body)
