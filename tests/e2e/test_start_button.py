# The start button on desktops of several sizes: a click (pointer moved there, button
# pressed and released) on a border pixel of its area leaves the start page, a click one
# pixel inside starts the game, and F5 always does. On 1280x1024, narrower than 4:3, the
# picture is letterboxed with bars at the top and bottom and the area follows the button
# as drawn there.
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import NAME_AREA, START_BUTTON_LOGICAL, check, letterbox, main

SIZES = [  # screen size, the button's area in screen pixels (x, y, w, h)
    ((800, 600), (560, 522, 160, 48)),
    ((640, 480), (448, 417, 128, 39)),
    ((960, 540), (623, 469, 144, 44)),
    ((1280, 1024), (896, 867, 256, 77)),
]

# Where the area would lie on 1280x1024 if the picture filled the height with bars at the
# sides: (913, 890, 273, 82); its lower part lies below the drawn button.


def border_points(x, y, w, h):
    return {"left": (x, y + h // 2), "right": (x + w, y + h // 2),
            "top": (x + w // 2, y), "bottom": (x + w // 2, y + h)}


def click_stays_on_start_page(d, game, point, label, letter):
    """Clicks there, then types a letter as a marker: the name growing on the start page
    shows that the click has been handled and did not start the game."""
    name_rect = d.logical_rect(NAME_AREA)
    before = d.screenshot(None)
    d.click(*point)
    d.key(letter)
    after = d.wait_change(before, name_rect, 10, "the typed marker after the %s click" % label, game)
    check(d.screen_kind(after) == "start", "a click on %s %s left the start page" % (label, point))


def unboxed_1280x1024(x, y):
    """Where a logical point would lie on 1280x1024 if the picture filled the height with
    bars at the sides."""
    width = 1024 * 4 / 3
    return (1280 - width) / 2 + x * width / 800, y * 1024 / 600


def body(run):
    for (width, height), rect in SIZES:
        size = "%dx%d" % (width, height)
        d = run.display(width, height)
        game = d.start_game(size)
        game.wait_window()
        start = d.screenshot(size + "-start")
        check(d.screen_kind(start) == "start", size + ": the start page does not show")

        if (width, height) == (1280, 1024):
            box = letterbox(width, height)
            check(box == (0, 32, 1280, 960), "unexpected letterbox %s" % (box,))
            bars = start.count_colour((0, 0, 0), (0, 0, width, 32)) + \
                start.count_colour((0, 0, 0), (0, 992, width, 32))
            check(bars == width * 64, size + ": the bars above and below are not black")
            # The start page's picture seen through the letterbox matches the screen, in the
            # button and everywhere, and not when placed as if bars were at the sides.
            picture = run.reference("start")
            here = d.sample_difference(start, picture, START_BUTTON_LOGICAL, step=2)
            there = d.sample_difference(start, picture, START_BUTTON_LOGICAL, step=2,
                                        mapping=unboxed_1280x1024)
            run.log("button difference: area %.1f, unboxed area %.1f" % (here, there))
            check(here < 12 and here < there,
                  size + ": the area does not match the drawn button (%.1f vs %.1f)" % (here, there))

        letters = iter("abcdefghijklmn")
        for label, point in border_points(*rect).items():
            click_stays_on_start_page(d, game, point, size + " border " + label, next(letters))
        if (width, height) == (1280, 1024):
            click_stays_on_start_page(d, game, (1000, 960), "1280x1024 below the drawn button",
                                      next(letters))

        x, y, w, h = rect
        for label, point in (("top-left", (x + 1, y + 1)), ("bottom-right", (x + w - 1, y + h - 1))):
            d.click(*point)
            d.wait_screen("play", 10, game)
            d.screenshot("%s-play-after-%s" % (size, label))
            d.key("F2")
            d.wait_screen("start", 10, game)
        d.key("F5")
        d.wait_screen("play", 10, game)
        d.key("Escape")
        rc = game.wait_exit(15)
        check(rc == 0, "%s: exit code %d; stderr: %s" % (size, rc, game.stderr()))
        d.close()


main("start_button", body)
