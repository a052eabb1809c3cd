# Missing files the game cannot run without: each shows its message box, which the test
# finds by its title and closes, writes its report to stderr and ends with exit code 1.
# Every case runs in a temporary working directory holding copies of ImgData, Sound and
# fonts with the files of the case removed.
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import check, main, wait_until

DETAIL = object()  # a line "Fehler: <SDL's error text>"

CASES = [  # (files removed, [(box title, stderr lines of that box)])
    (["ImgData/startpage.bmp"],
     [("Fehlermeldung", ["Fehler beim Laden der Bitmap: ImgData/startpage.bmp", DETAIL])]),
    (["ImgData/highscore.bmp"],  # loaded only when the start page draws its panel
     [("Fehlermeldung", ["Fehler beim Laden der Bitmap: ImgData/highscore.bmp", DETAIL])]),
    (["Sound/boing.wav"],
     [("Datei fehlt", ["Konnte Sound-Datei nicht laden!", "Fehler: Sound/boing.wav"])]),
    (["fonts/FreeSans.ttf"],
     [("Fehlermeldung", ["Konnte Schriftart nicht laden!", DETAIL])]),
    (["ImgData/cur_hand.bmp"],
     [("Fehlermeldung", ['Mouse Zeiger Bitmap "Hand" konnte nicht geladen werden!', DETAIL])]),
    (["ImgData/cur_hand.bmp", "ImgData/cur_std.bmp"],  # two boxes, the hand's first
     [("Fehlermeldung", ['Mouse Zeiger Bitmap "Hand" konnte nicht geladen werden!', DETAIL]),
      ("Fehlermeldung", ['Mouse Zeiger Bitmap "Pfeil" konnte nicht geladen werden!', DETAIL])]),
]


def lines_match(actual, expected):
    if len(actual) != len(expected):
        return False
    for a, e in zip(actual, expected):
        if e is DETAIL:
            if not a.startswith("Fehler: "):
                return False
        elif a != e:
            return False
    return True


def body(run):
    d = run.display(800, 600)
    for removed, boxes in CASES:
        label = os.path.basename(removed[0]).split(".")[0] + ("-and-more" if len(removed) > 1 else "")
        cwd = run.working_copy()
        for path in removed:
            os.remove(os.path.join(cwd, path))
        game = d.start_game(label, cwd=cwd)
        expected_lines = []
        for number, (title, lines) in enumerate(boxes):
            found = d.wait_message_box(game)
            d.screenshot("%s-box%d" % (label, number + 1))
            check(len(found) == 1, "%s: one message box expected, found %s" % (label, found))
            window, actual_title = found[0]
            check(actual_title == title, "%s: box titled %r, expected %r" % (label, actual_title, title))
            # The box is modal: the game waits for it.
            check(game.running(), "%s: the game ended while its box was open" % label)
            expected_lines += lines
            d.close_message_box(window)
            run.log("%s: closed box %r" % (label, title))
            if number + 1 < len(boxes):
                # The next box replaces this one.
                wait_until(lambda: window not in [w for w, _ in d.message_boxes()], 30,
                           "the first box to close")
        rc = game.wait_exit(15)
        stderr = game.stderr().splitlines()
        check(rc == 1, "%s: exit code %d, expected 1; stderr: %s" % (label, rc, stderr))
        check(lines_match(stderr, expected_lines),
              "%s: stderr %r does not match %r" % (label, stderr, expected_lines))
        check(not d.message_boxes(), "%s: a window stayed open after the exit" % label)


main("fatal_assets", body)
