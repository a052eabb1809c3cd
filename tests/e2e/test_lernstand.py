# The Lernstand page: a child's record in the score database (every colour among its sums,
# differences of two ranges, in the table of the version before the learning state, which
# the game moves), F3 on the start page shows the page for the name typed, each problem's
# cell in its colour with its mark and the rest grey without one, the legend's marks; F12 and F11 turn it to the differences of
# the largest range, the hardest first; F3 and F2 go back to the start page with the name
# kept. The test starts from its own score database and puts the previous one back.
# ctest: RESOURCE_LOCK quorbel_scores
# ctest: RUN_SERIAL
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import NAME_AREA, check, main, run_tool, wait_until

# The cells' colours, as the legend shows them.
GREEN, YELLOW, RED, GREY = (0x5c, 0xc1, 0x5a), (0xf2, 0xc2, 0x30), (0xe8, 0x74, 0x5a), (0x6b, 0x73, 0x90)
BOARD = (50, 106, 700, 400)
SUMMARY = (50, 70, 700, 28)

SCHEMA = """
create table scores (id INTEGER PRIMARY KEY, name TEXT, score INTEGER DEFAULT 0);
CREATE TABLE practice (name TEXT NOT NULL, kind INTEGER NOT NULL, lhs INTEGER NOT NULL, rhs INTEGER NOT NULL, shown INTEGER NOT NULL, answered INTEGER NOT NULL, fell INTEGER NOT NULL, total_ms INTEGER NOT NULL, slowest_ms INTEGER NOT NULL, stamp INTEGER NOT NULL, PRIMARY KEY (name, kind, lhs, rhs)) WITHOUT ROWID;
insert into scores (name, score) values ('Mia', 1200);
"""
# name, kind, left, right, shown, answered, fell, total ms, slowest ms
RECORD = [
    ("Mia", 0, 3, 4, 3, 3, 0, 6000, 2500),    # quick every time: green
    ("Mia", 0, 5, 5, 2, 2, 0, 14000, 8000),   # answered, one slowly: yellow
    ("Mia", 0, 7, 8, 2, 0, 2, 0, 0),          # fell every time: red
    ("Mia", 0, 9, 6, 2, 1, 1, 3000, 3000),    # fell as often as answered: red
    ("Mia", 1, 15, 8, 3, 1, 2, 4000, 4000),   # 15 - 8: red
    ("Mia", 1, 30, 5, 1, 1, 0, 3000, 3000),   # 30 - 5, only in the largest range: green
    ("Ole", 0, 1, 1, 1, 1, 0, 900, 900),      # another child's record is not shown
]
# (row, column) of the 10 x 10 table of sums: row = first number, column = second.
SUM_CELLS = {(3, 4): GREEN, (5, 5): YELLOW, (7, 8): RED, (9, 6): RED,
             (1, 1): GREY, (4, 3): GREY, (10, 10): GREY}


def table_cell(row, column):
    """A point inside the cell's coloured field, clear of its text."""
    return BOARD[0] + (column - 1) * 70 + 7, BOARD[1] + (row - 1) * 40 + 6


def list_cell(index):
    width, height = BOARD[2] // 8, (BOARD[3] - 26) // 5
    return BOARD[0] + (index % 8) * width + 7, BOARD[1] + 26 + (index // 8) * height + 6


def near(colour, expected, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def wait_colour(d, point, colour, what, timeout=10):
    """Waits until the screen shows the colour at a logical point; returns the shot."""
    def shows():
        shot = d.screenshot(None)
        return shot if near(shot.pixel(*d.logical_to_screen(*point)), colour) else None
    return wait_until(shows, timeout, what)


def check_sums(d, shot):
    """Every cell of the sums' table named in SUM_CELLS in its colour, the rest grey."""
    for (row, column), colour in SUM_CELLS.items():
        seen = shot.pixel(*d.logical_to_screen(*table_cell(row, column)))
        check(near(seen, colour), "sum %d + %d: %s, not %s" % (row, column, seen, colour))
    grey = sum(1 for r in range(1, 11) for c in range(1, 11)
               if near(shot.pixel(*d.logical_to_screen(*table_cell(r, c))), GREY))
    check(grey == 96, "%d grey cells of the sums, not 96" % grey)


DARK_TEXT = (0x1d, 0x27, 0x44)
MARK_BOX = (4, 5, 14, 28)  # inside a table cell's mark column, from the cell's corner
LEGEND = {GREEN: (50, 528), YELLOW: (232, 528), RED: (450, 528), GREY: (590, 528)}


def dark_points(d, shot, rect):
    """Points of the cells' dark text colour inside a logical rectangle."""
    return sum(1 for y in range(rect[1], rect[1] + rect[3])
               for x in range(rect[0], rect[0] + rect[2])
               if near(shot.pixel(*d.logical_to_screen(x + 0.5, y + 0.5)), DARK_TEXT, 40))


def check_marks(d, shot):
    """A mark in each met problem's cell and on the legend's swatch of its colour, none in a
    cell not met nor on the grey swatch: the page does not rely on colour alone."""
    for (row, column), colour in SUM_CELLS.items():
        x, y = BOARD[0] + (column - 1) * 70, BOARD[1] + (row - 1) * 40
        marked = dark_points(d, shot, (x + MARK_BOX[0], y + MARK_BOX[1], MARK_BOX[2], MARK_BOX[3]))
        if colour == GREY:
            check(marked == 0, "a mark on the grey %d + %d" % (row, column))
        else:
            check(marked > 6, "no mark on %d + %d (%d points)" % (row, column, marked))
    for colour, (x, y) in LEGEND.items():
        marked = dark_points(d, shot, (x + 4, y + 4, 14, 14))  # inside the rounded corners
        check((marked > 6) == (colour != GREY), "legend swatch %s: %d mark points" % (colour, marked))


def check_differences(d, shot):
    """The differences of the largest range: 15 - 8 (red) first, then 30 - 5 (green)."""
    seen = shot.pixel(*d.logical_to_screen(*list_cell(1)))
    check(near(seen, GREEN), "30 - 5 second: %s" % (seen,))
    check(not near(shot.pixel(*d.logical_to_screen(*list_cell(2))), RED), "a third difference")


def make_database(path):
    sql = SCHEMA + "".join(
        "insert into practice values ('%s', %d, %d, %d, %d, %d, %d, %d, %d, 1);\n" % row
        for row in RECORD)
    run_tool(["sqlite3", path], input_bytes=sql.encode())


def body(run):
    for suffix in ("", "-journal", "-wal", "-shm"):
        run.set_aside(run.database + suffix)
    os.makedirs(os.path.dirname(run.database), exist_ok=True)
    make_database(run.database)
    d = run.display(800, 600)

    game = d.start_game("lernstand")
    game.wait_window()
    start = d.screenshot("start-page")
    d.type_text("Mia")
    d.wait_change(start, d.logical_rect(NAME_AREA), 10, "the typed name", game)

    d.key("F3")
    wait_colour(d, table_cell(10, 10), GREY, "the Lernstand page")
    sums = d.screenshot("lernstand-sums")
    check_sums(d, sums)
    check_marks(d, sums)
    check(sums.count_bright(d.logical_rect(SUMMARY)) > 200, "no summary line")

    # Differences of the largest range: the one that fell twice first, then 30 - 5.
    d.key("F12")
    d.key("F11")
    wait_colour(d, list_cell(0), RED, "the differences, hardest first")
    check_differences(d, d.screenshot("lernstand-differences-99"))

    # F3 goes back to the start page, the name kept; F3 again and F2 as well.
    d.key("F3")
    back = d.wait_screen("start", 10, game)
    check(back.count_bright(d.logical_rect(NAME_AREA)) > 0, "the name is gone")
    d.key("F3")
    wait_until(lambda: d.screen_kind(d.screenshot(None)) != "start", 10, "the page again")
    d.key("F2")
    back = d.wait_screen("start", 10, game)
    check(back.count_bright(d.logical_rect(NAME_AREA)) > 0, "the name is gone after F2")
    d.key("Escape")
    game.wait_exit()
    check(game.stderr() == "", "stderr: " + game.stderr())
    # Looking changes nothing.
    check(run.query("select count(*) from practice") == [[str(len(RECORD))]], "the record changed")


if __name__ == "__main__":
    main("lernstand", body)
