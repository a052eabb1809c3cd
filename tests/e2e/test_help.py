# The help overlay: F1 shows the help page over the start page with the highscore panel
# drawn on top of it, and F1 hides it again; during play F1 freezes the apples (nothing
# moves or appears under the overlay) and a second F1 lets them go on from where they
# stood.
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import (HELP_PAGE, PANEL_HELP, PANEL_START, Image, check, main,
                         read_bmp_size, wait_until)

MAGENTA = (255, 0, 255)
# Where only apples move on the play screen: above the horses, outside the score label and
# the witch (314..518 from y 276).
APPLE_AREAS = [(0, 0, 680, 276), (0, 276, 314, 104), (518, 276, 282, 104)]


def help_page_differences(run, shot, panel_size):
    """Opaque pixels of the help page that the screen does not show at their place; the
    panel on top of the page is left out."""
    page = Image.load(run.asset("ImgData/helpscreen.bmp"))
    px, py = PANEL_HELP[0] - HELP_PAGE[0], PANEL_HELP[1] - HELP_PAGE[1]
    differing = 0
    for x, y, r, g, b in page.pixels():
        if (r, g, b) == MAGENTA or (px <= x < px + panel_size[0] and py <= y < py + panel_size[1]):
            continue
        s = shot.pixel(HELP_PAGE[0] + x, HELP_PAGE[1] + y)
        if max(abs(s[0] - r), abs(s[1] - g), abs(s[2] - b)) > 2:
            differing += 1
    return differing


def lowest_apple_row(run, shot):
    """The lowest screen row in the apple areas that differs from the tree picture."""
    tree = run.reference("play")
    lowest = -1
    for rect in APPLE_AREAS:
        for x, y, r, g, b in shot.pixels(rect):
            t = tree.pixel(x, y)
            if y > lowest and max(abs(r - t[0]), abs(g - t[1]), abs(b - t[2])) > 30:
                lowest = y
    return lowest


def apple_outline_spread(run):
    """How far the lowest opaque row of the apple's animation frames varies: an apple that
    stands still can seem to move by this much between two shots."""
    sheet = Image.load(run.asset("ImgData/apple5.bmp"))
    lowest = {}
    for x, y, r, g, b in sheet.pixels():
        if (r, g, b) != MAGENTA:
            frame = (y // 64, x // 64)
            lowest[frame] = max(lowest.get(frame, -1), y % 64)
    return max(lowest.values()) - min(lowest.values())


def body(run):
    d = run.display(800, 600)
    panel_size = read_bmp_size(run.asset("ImgData/highscore.bmp"))
    game = d.start_game("help")
    game.wait_window()

    # On the start page.
    start = d.screenshot("start")
    d.key("F1")
    helped = d.wait_change(start, (HELP_PAGE[0], HELP_PAGE[1], 600, 525), 10, "the help page", game)
    helped = d.screenshot("start-help")
    differing = help_page_differences(run, helped, panel_size)
    check(differing == 0, "%d pixels of the help page do not show" % differing)
    panel_under = (PANEL_START[0], PANEL_START[1]) + panel_size
    panel_over = (PANEL_HELP[0], PANEL_HELP[1]) + panel_size
    check(helped.count_different(start, panel_over, other_origin=PANEL_START) == 0,
          "the panel on the help page is not the start page's panel")
    del panel_under
    d.key("F1")
    back = wait_until(lambda: (lambda s: s if s.count_different(start, (0, 0, 800, 600)) == 0
                               else None)(d.screenshot(None)), 10, "the start page without help")
    del back

    # During play (real-time clock: apples sink 20 pixels a second).
    d.key("F5")
    d.wait_screen("play", 10, game)
    wait_until(lambda: lowest_apple_row(run, d.screenshot(None)) > 40, 15,
               "an apple well inside the screen")
    # F1 right after a shot; the shot is measured afterwards. The apples may fall on from
    # the start of that shot until the help page shows, and again from the second F1 until
    # the shot after it: those spans are timed, however long a busy machine makes them.
    started_moving = time.monotonic()
    moving = d.screenshot(None)
    d.key("F1")
    strip = (HELP_PAGE[0], 200, 600, 1)  # a row of the help page above the witch
    frozen1 = d.wait_change(moving, strip, 10, "the help page during play", game)
    unfrozen = time.monotonic() - started_moving
    d.screenshot("play-help-1")
    time.sleep(2.0)  # 40 pixels of falling, and more than a spawn interval at times
    frozen2 = d.screenshot("play-help-2")
    for rect in APPLE_AREAS:
        check(frozen2.count_different(frozen1, rect) == 0,
              "the apple area %s changed under the help overlay" % (rect,))
    released = time.monotonic()
    d.key("F1")
    thawed = d.wait_change(frozen2, strip, 10, "the help page to close", game)
    unfrozen += time.monotonic() - released
    before, after = lowest_apple_row(run, moving), lowest_apple_row(run, thawed)
    d.screenshot("play-after-help")
    # Apples sink 20 pixels a second; the frame an apple shows changes as it animates, and
    # with it its lowest row. Two seconds under the help page would add 40 rows.
    spread = apple_outline_spread(run)
    allowed = int(20 * unfrozen) + 1 + spread
    run.log("lowest apple row: %d before F1, %d after; %.2f s unfrozen allow %d rows"
            % (before, after, unfrozen, allowed))
    check(-spread <= after - before <= allowed,
          "the apples moved from row %d to %d while the help page showed" % (before, after))
    time.sleep(2.0)
    later = lowest_apple_row(run, d.screenshot("play-later"))
    check(later - after >= 25, "the apples did not go on falling (%d, then %d)" % (after, later))
    d.key("Escape")
    check(game.wait_exit(15) == 0, "exit code %s" % game.proc.returncode)
    check(game.stderr() == "", "unexpected stderr: " + game.stderr())


main("help", body)
