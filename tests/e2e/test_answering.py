# Answering: digits and Space strike the apples carrying the typed result, raise the score
# and show the lightning in its pure yellow and red; a struck apple is gone, so the same
# answers score nothing more. F12 (pressed on the start page) makes new apples
# subtractions, whose results in range 10 are 1 to 10 only; F7 twice makes them divisions,
# whose results are 1 to 10 in every range.
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import HELP_PAGE, SCORE_LABEL, Image, check, main, wait_until

YELLOW, RED = (255, 255, 0), (255, 0, 0)
MAGENTA = (255, 0, 255)
PLAY_AREA = (0, 40, 800, 520)  # below the score label, above the lives
UPPER_AREA = (0, 0, 800, 270)  # where only apples are drawn, but for the score label
HELP_ROW = 200  # a screen row through the help page, clear of the apples' text


def answers(results):
    keys = []
    for value in results:
        keys += list(str(value)) + ["space"]
    return keys


def apples_showing(d, run):
    """True once something differs from the tree picture in the upper play area, wherever
    the apple started (the score label, drawn on the tree, is left out)."""
    tree = run.reference("play")
    shot = d.screenshot(None)
    return (shot.count_different(tree, UPPER_AREA, tolerance=30) -
            shot.count_different(tree, SCORE_LABEL, tolerance=30)) > 200


class HelpPage:
    """The opaque pixels of one row of the help page, to tell exactly whether the page
    shows: an apple crossing the row cannot pass for it."""

    def __init__(self, run):
        page = Image.load(run.asset("ImgData/helpscreen.bmp"))
        y = HELP_ROW - HELP_PAGE[1]
        self.row = [(HELP_PAGE[0] + x, page.pixel(x, y)) for x in range(page.width)
                    if page.pixel(x, y) != MAGENTA]

    def mismatches(self, shot):
        return sum(1 for x, c in self.row
                   if max(abs(a - b) for a, b in zip(shot.pixel(x, HELP_ROW), c)) > 2)

    def wait(self, d, game, shown, what):
        def done():
            check(game.running(), what + ": the game ended")
            shot = d.screenshot(None)
            wrong = self.mismatches(shot)
            return shot if (wrong == 0 if shown else wrong > len(self.row) // 2) else None
        return wait_until(done, 60, what, interval=0.1)


def handled(d, game, help_page, label):
    """Returns once the game has handled every key sent so far (it takes them one a frame,
    in order): F1 after them shows the help page (answers still count under it), a second
    F1 hides it again. Returns the shot with the help page."""
    d.key("F1")
    shown = help_page.wait(d, game, True, label + ": the help page")
    d.screenshot(label + "-handled")
    d.key("F1")
    help_page.wait(d, game, False, label + ": the help page to close")
    return shown


def answer_under_help(d, game, help_page, results, label):
    """Gives answers under the help page, where no apple moves, appears or reaches a horse
    while answers still count, and closes it after them. Returns the shots with the page
    before the answers and without it after them (all of them handled by then)."""
    d.key("F1")
    before = help_page.wait(d, game, True, label + ": the help page")
    d.screenshot(label + "-before")
    d.key(*answers(results), delay=15)
    d.key("F1")
    after = help_page.wait(d, game, False, label + ": the help page to close")
    d.screenshot(label + "-after")
    return before, after


def score_text(shot):
    """The white pixels of the score text, which starts at x 700 inside the score label
    (apples passing behind the label do not count; the help page ends left of it)."""
    x, y, w, h = SCORE_LABEL
    return frozenset((px, py) for px, py, r, g, b in shot.pixels((700, y + 3, x + w - 4 - 700, h - 6))
                     if min(r, g, b) >= 200)


def body(run):
    d = run.display(800, 600)
    help_page = HelpPage(run)

    # A slow clock (a tenth of real time): one apple falls, the next comes 35 s later, and
    # the strike's 0.7 game seconds of lightning last 7 s, long enough to be seen however
    # slowly the keys before the right answer are handled.
    game = d.start_game("additions", clock_scale=0.1)
    game.wait_window()
    d.key("F5")
    d.wait_screen("play", 30, game)
    wait_until(lambda: apples_showing(d, run), 60, "the first apple")
    before = d.screenshot("strike-before")
    check(score_text(before), "no score text in the score label")
    counts = {c: before.count_colour(c, PLAY_AREA) for c in (YELLOW, RED)}
    d.key(*answers(range(2, 21)), delay=15)

    def lightning():
        check(game.running(), "the game ended")
        shot = d.screenshot(None)
        return shot if all(shot.count_colour(c, PLAY_AREA) > counts[c] + 20
                           for c in (YELLOW, RED)) else None
    after = wait_until(lightning, 60, "the lightning's yellow and red pixels")
    d.screenshot("strike-after")
    run.log("yellow %d, red %d pixels after Space" % (after.count_colour(YELLOW, PLAY_AREA),
                                                      after.count_colour(RED, PLAY_AREA)))
    scored = handled(d, game, help_page, "strike")
    check(score_text(scored) != score_text(before), "the score did not change after the strike")
    # The struck apple is gone: the same answers now find nothing (given under the help
    # page, no new apple can come in their way).
    before, after = answer_under_help(d, game, help_page, range(2, 21), "again")
    check(score_text(after) == score_text(before), "answering again raised the score")
    d.key("Escape")
    check(game.wait_exit(15) == 0, "exit code %s" % game.proc.returncode)
    check(game.stderr() == "", "unexpected stderr: " + game.stderr())

    # Subtractions: a few apples (fast clock), none of which 11 to 20 strikes, while 1 to
    # 10 does. An apple lives longer than the spawn interval, so from the first apple on
    # there is always one to strike, however long the steps take.
    game = d.start_game("subtractions", clock_scale=4)
    game.wait_window()
    d.key("F12", "F5")
    d.wait_screen("play", 30, game)
    wait_until(lambda: apples_showing(d, run), 60, "the first apple")
    time.sleep(2.5)  # about three more apples; none reaches the horses yet
    before, after = answer_under_help(d, game, help_page, range(11, 21), "subtraction-wrong")
    check(score_text(after) == score_text(before), "a subtraction apple carried 11 or more")
    before, after = answer_under_help(d, game, help_page, range(1, 11), "subtraction-right")
    check(score_text(after) != score_text(before), "no subtraction apple was struck by 1 to 10")
    d.key("Escape")
    check(game.wait_exit(15) == 0, "exit code %s" % game.proc.returncode)

    # Divisions in the widest range ("100 : 10" the widest text): 11 to 40, which many sums
    # of the range would carry, strike nothing; 1 to 10 does.
    game = d.start_game("divisions", clock_scale=4)
    game.wait_window()
    d.key("F11", "F7", "F7", "F5")
    d.wait_screen("play", 30, game)
    wait_until(lambda: apples_showing(d, run), 60, "the first apple")
    time.sleep(2.5)
    d.screenshot("divisions")
    before, after = answer_under_help(d, game, help_page, range(11, 41), "division-wrong")
    check(score_text(after) == score_text(before), "a division apple carried 11 or more")
    before, after = answer_under_help(d, game, help_page, range(1, 11), "division-right")
    check(score_text(after) != score_text(before), "no division apple was struck by 1 to 10")
    # F7 once more: multiplications from the next apple on.
    d.key("F7")
    time.sleep(2.5)
    d.screenshot("multiplications")
    d.key("Escape")
    check(game.wait_exit(15) == 0, "exit code %s" % game.proc.returncode)
    check(game.stderr() == "", "unexpected stderr: " + game.stderr())


main("answering", body)
