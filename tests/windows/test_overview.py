# The overview of quorbel.exe under Wine in Xvfb with evilwm, with real keys: the same 45
# children's records as the Linux end-to-end test in the prefix's score database; F4 on the
# start page shows the first twenty, Mia first with her sums' bar, the first row highlighted;
# the arrow keys move the highlight and Bild ab turns the page; Return opens the chosen
# child's Lernstand (Paul's 9 + 9 red), F3 goes back to the overview, F2 to the start page
# and Escape ends the game.
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_support import check, main, unix_to_windows, wait_until  # noqa: E402
from test_lernstand import GREEN, RED, table_cell, wait_colour  # noqa: E402
from test_overview import (KIND_LEFT, ROW_TOP, highlighted, make_database,  # noqa: E402
                           row_middle)

WINE_TIMEOUT = 60  # real seconds for a page under Wine on a busy machine


def body(run):
    os.makedirs(os.path.dirname(run.database), exist_ok=True)
    for suffix in ("", "-journal", "-wal", "-shm"):
        if os.path.exists(run.database + suffix):
            os.remove(run.database + suffix)
    make_database(run.database, int(time.time()))

    d = run.display(1024, 768)
    elsewhere = tempfile.mkdtemp(prefix="elsewhere-", dir=run.scratch)
    game = d.start_game("overview", cwd=elsewhere, args=[unix_to_windows(run.binary)])
    game.wait_window(timeout=120)
    d.wait_screen("start", 30, game)
    d.key("F4")
    page = wait_colour(d, (KIND_LEFT[0] + 5, row_middle(0)), GREEN, "the overview", WINE_TIMEOUT)
    d.screenshot("overview-page-1")
    check(highlighted(d, page) == [0], "highlighted rows %s" % highlighted(d, page))

    d.key("Down", "Down", "Down")
    d.key("Next")
    rows = d.logical_rect((KIND_LEFT[0], ROW_TOP, 400, 40))
    wait_until(lambda: (lambda shot: shot if not shot.same_region(page, rows) and
                          highlighted(d, shot) == [3] else None)(d.screenshot(None)),
               WINE_TIMEOUT, "the second page, its fourth row chosen")
    d.screenshot("overview-page-2")
    d.key("Prior")
    d.key("Return")
    wait_colour(d, table_cell(9, 9), RED, "Paul's Lernstand", WINE_TIMEOUT)
    d.screenshot("lernstand-of-paul")
    d.key("F3")
    wait_colour(d, (KIND_LEFT[0] + 5, row_middle(0)), GREEN, "the overview again", WINE_TIMEOUT)
    d.key("F2")
    d.wait_screen("start", WINE_TIMEOUT, game)
    d.key("Escape")
    rc = game.wait_exit(30)
    check(rc == 0, "Escape on the start page: exit code %d; stderr: %s" % (rc, game.stderr()))
    check("Fehler" not in game.stderr(), "errors reported: " + game.stderr())


main("overview", body)
