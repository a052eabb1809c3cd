# Answering: digits and Space strike the apples carrying the typed result, raise the score
# and show the lightning in its pure yellow and red; a struck apple is gone, so the same
# answers score nothing more. F12 (pressed on the start page) makes new apples
# subtractions, whose results in range 10 are 1 to 10 only.
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import SCORE_LABEL, check, main, wait_until

YELLOW, RED = (255, 255, 0), (255, 0, 0)
PLAY_AREA = (0, 40, 800, 520)  # below the score label, above the lives


def answers(results):
    keys = []
    for value in results:
        keys += list(str(value)) + ["space"]
    return keys


def apples_showing(d, run):
    """True once something differs from the tree picture in the upper play area (left of
    the score label), where only apples are drawn."""
    tree = run.reference("play")
    shot = d.screenshot(None)
    return shot.count_different(tree, (0, 0, 680, 270), tolerance=30) > 200


def submit(d, game, results, label):
    """Types each result with Space; returns the shot taken before."""
    before = d.screenshot(label + "-before")
    d.key(*answers(results), delay=15)
    check(game.running(), label + ": the game ended")
    return before


def handled(d, game):
    """Returns once the game has handled every key sent so far: F1 after them shows the
    help page (answers still count under it), a second F1 hides it again. Returns the
    shot with the help page."""
    strip = (100, 200, 600, 1)  # a row of the help page, clear of apples' text
    plain = d.screenshot(None)
    d.key("F1")
    d.wait_change(plain, strip, 10, "the help page", game)
    shown = d.screenshot("answers-handled")
    d.key("F1")
    d.wait_change(shown, strip, 10, "the help page to close", game)
    return shown


def score_text(shot):
    """The white pixels of the score text, which starts at x 700 inside the score label
    (apples passing behind the label do not count; the help page ends left of it)."""
    x, y, w, h = SCORE_LABEL
    return frozenset((px, py) for px, py, r, g, b in shot.pixels((700, y + 3, x + w - 4 - 700, h - 6))
                     if min(r, g, b) >= 200)


def score_changes(d, game, before, timeout):
    """Whether the score text changes from the shot before within timeout seconds."""
    was = score_text(before)
    check(was, "no score text in the score label")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if score_text(d.screenshot(None)) != was:
            return True
        time.sleep(0.05)
    return False


def body(run):
    d = run.display(800, 600)

    # A slow clock (a quarter of real time): one apple falls, and the strike's 0.7 game
    # seconds of lightning last long enough for a screenshot.
    game = d.start_game("additions", clock_scale=0.25)
    game.wait_window()
    d.key("F5")
    d.wait_screen("play", 10, game)
    wait_until(lambda: apples_showing(d, run), 15, "the first apple")
    before = submit(d, game, range(2, 21), "strike")

    def lightning():
        shot = d.screenshot(None)
        return shot if all(shot.count_colour(c, PLAY_AREA) > before.count_colour(c, PLAY_AREA) + 20
                           for c in (YELLOW, RED)) else None
    after = wait_until(lightning, 5, "the lightning's yellow and red pixels")
    d.screenshot("strike-after")
    run.log("yellow %d, red %d pixels after Space" % (after.count_colour(YELLOW, PLAY_AREA),
                                                      after.count_colour(RED, PLAY_AREA)))
    check(score_changes(d, game, before, 5), "the score did not change after the strike")
    # The struck apple is gone: the same answers now find nothing.
    before = submit(d, game, range(2, 21), "again")
    check(score_text(handled(d, game)) == score_text(before), "answering again raised the score")
    d.key("Escape")
    check(game.wait_exit(15) == 0, "exit code %s" % game.proc.returncode)
    check(game.stderr() == "", "unexpected stderr: " + game.stderr())

    # Subtractions: a few apples (fast clock), none of which 11 to 20 strikes, while 1 to
    # 10 does.
    game = d.start_game("subtractions", clock_scale=4)
    game.wait_window()
    d.key("F12", "F5")
    d.wait_screen("play", 10, game)
    wait_until(lambda: apples_showing(d, run), 15, "the first apple")
    time.sleep(2.5)  # about three more apples; none reaches the horses yet
    before = submit(d, game, range(11, 21), "subtraction-wrong")
    check(score_text(handled(d, game)) == score_text(before),
          "a subtraction apple carried 11 or more")
    before = submit(d, game, range(1, 11), "subtraction-right")
    check(score_changes(d, game, before, 5), "no subtraction apple was struck by 1 to 10")
    d.key("Escape")
    check(game.wait_exit(15) == 0, "exit code %s" % game.proc.returncode)


main("answering", body)
