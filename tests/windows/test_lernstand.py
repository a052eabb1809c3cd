# The Lernstand page of quorbel.exe under Wine in Xvfb with evilwm, with real keys: the same
# child's record as the Linux end-to-end test in the prefix's score database, F3 on the start
# page shows the sums' table with each problem's cell in its colour and mark, F12 and F11 the
# differences of the largest range, the hardest first; F3 goes back, Escape ends the game.
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_support import check, main, unix_to_windows  # noqa: E402
from test_lernstand import (GREY, RED, check_differences, check_marks, check_sums,  # noqa: E402
                            list_cell, make_database, table_cell, wait_colour)

WINE_TIMEOUT = 60  # real seconds for a page under Wine on a busy machine


def body(run):
    os.makedirs(os.path.dirname(run.database), exist_ok=True)
    for suffix in ("", "-journal", "-wal", "-shm"):
        if os.path.exists(run.database + suffix):
            os.remove(run.database + suffix)
    make_database(run.database)

    d = run.display(1024, 768)
    elsewhere = tempfile.mkdtemp(prefix="elsewhere-", dir=run.scratch)
    game = d.start_game("lernstand", cwd=elsewhere, args=[unix_to_windows(run.binary)])
    game.wait_window(timeout=120)
    d.wait_screen("start", 30, game)
    d.type_text("Mia")
    d.key("F3")
    wait_colour(d, table_cell(10, 10), GREY, "the Lernstand page", WINE_TIMEOUT)
    sums = d.screenshot("lernstand-sums")
    check_sums(d, sums)
    check_marks(d, sums)

    d.key("F12")
    d.key("F11")
    wait_colour(d, list_cell(0), RED, "the differences, hardest first", WINE_TIMEOUT)
    check_differences(d, d.screenshot("lernstand-differences-99"))

    d.key("F3")
    d.wait_screen("start", WINE_TIMEOUT, game)
    d.key("Escape")
    rc = game.wait_exit(30)
    check(rc == 0, "Escape on the start page: exit code %d; stderr: %s" % (rc, game.stderr()))
    check("Fehler" not in game.stderr(), "errors reported: " + game.stderr())


main("lernstand", body)
