# The application-data folder and the score folder under it: without the application-data
# folder the game stops at start with its message box and exit code 1; without the score
# folder it runs, reports the database error on stderr, shows the error row in the
# highscore panel and finishes a game without storing it. The test renames the folders
# away, so it runs alone, and puts them back at the end.
# ctest: RESOURCE_LOCK quorbel_scores
# ctest: RUN_SERIAL
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import PANEL_START, check, main, read_bmp_size

NO_FOLDER = ["Datenbankpfad nicht gefunden!", "Fehler: Dateifehler"]
NO_DATABASE = ["Datenbankfehler: unable to open database file", "Fehler: SQLite Datenbankfehler"]


def rename_away(run, path):
    moved = path + ".e2e-moved"
    if os.path.exists(moved) and not os.path.exists(path):
        os.rename(moved, path)  # left behind by an interrupted run
    check(os.path.isdir(path), "no folder " + path)
    os.rename(path, moved)
    restored = []

    def restore():
        if not restored and os.path.exists(moved) and not os.path.exists(path):
            os.rename(moved, path)
        restored.append(True)
    run.on_exit(restore)
    return restore


def body(run):
    d = run.display(800, 600)
    score_folder = os.path.dirname(run.database)
    panel_w, panel_h = read_bmp_size(run.asset("ImgData/highscore.bmp"))
    panel = (PANEL_START[0], PANEL_START[1], panel_w, panel_h)

    # No application-data folder.
    restore = rename_away(run, run.appdata)
    game = d.start_game("no-appdata")
    boxes = d.wait_message_box(game)
    d.screenshot("no-appdata-box")
    check([title for _, title in boxes] == ["Fehlermeldung"], "boxes: %r" % boxes)
    d.close_message_box(boxes[0][0])
    rc = game.wait_exit(15)
    check(rc == 1, "without the application-data folder: exit code %d" % rc)
    check(game.stderr().splitlines() == NO_FOLDER, "stderr: %r" % game.stderr())
    restore()

    # The panel of an empty table, to compare with.
    for suffix in ("", "-journal", "-wal", "-shm"):
        run.set_aside(run.database + suffix)
    game = d.start_game("empty-table")
    game.wait_window()
    empty = d.screenshot("empty-table")
    d.key("Escape")
    check(game.wait_exit(15) == 0, "exit code %s" % game.proc.returncode)

    # No score folder: the error row, and a whole game (fast clock) that stores nothing.
    rename_away(run, score_folder)
    game = d.start_game("no-score-folder", clock_scale=25)
    game.wait_window()
    shot = d.screenshot("no-score-folder")
    check(game.stderr().splitlines() == NO_DATABASE, "stderr: %r" % game.stderr())
    check(shot.count_different(empty, panel) > 0, "the panel shows no error row")
    bands = [shot.count_new_text(empty, (panel[0], panel[1] + 7 + 20 * i, panel_w, 16))
             for i in range(3)]
    run.log("bright pixels per panel row: %s" % bands)
    check(bands[0] > 20 and bands[1] == 0 and bands[2] == 0,
          "the panel's rows hold %s bright pixels, expected text in the first only" % bands)
    d.key("F5")
    d.wait_screen(("play", "gameover"), 10, game)  # a fast game may be over at the first look
    d.wait_screen("gameover", 90, game)
    d.screenshot("no-score-folder-game-over")
    d.key("F2")
    d.wait_screen("start", 10, game)
    d.key("Escape")
    rc = game.wait_exit(15)
    check(rc == 0, "without the score folder: exit code %d" % rc)
    check(game.stderr().splitlines() == NO_DATABASE,
          "stderr after a game without the score folder: %r" % game.stderr())
    check(not os.path.exists(score_folder), "the game made the score folder")


main("appdata", body)
