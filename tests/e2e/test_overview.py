# The overview with real keys and the mouse: a score database with 45 children's records (and a
# name with only a highscore, which is not listed); F4 on the start page shows them twenty to
# a page, the most recently practised first with its bars, the first row highlighted; the
# arrow keys move the highlight, Bild ab and Bild auf turn the pages (the third has five
# rows); Return opens the chosen child's Lernstand, F3 goes back to the overview, a click on a
# row opens that child's; F6 on the Lernstand page and on the overview writes the reports into
# the documents folder of a temporary home (as its user-dirs.dirs names it) and the page says
# so; F2 goes back to the start page. The test starts from its own score database and puts
# the previous one back.
# ctest: RESOURCE_LOCK quorbel_scores
# ctest: RUN_SERIAL
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import check, main, run_tool, wait_until
from test_lernstand import GREEN, GREY, RED, YELLOW, near, table_cell, wait_colour

GOLD = (0xf2, 0xc2, 0x30)
BOARD = (0x0f, 0x16, 0x30)
STRIPE = (0x16, 0x20, 0x40)
# The rows on the screen (800 x 600), and the first column of each kind's bar.
ROW_TOP, ROW_HEIGHT, ROW_LEFT = 106, 20, 46
KIND_LEFT = (300, 412, 524, 636)
NOTICE_CORNER = (31, 519)

SCHEMA = """
CREATE TABLE scores (id INTEGER PRIMARY KEY, name TEXT, score INTEGER DEFAULT 0);
CREATE TABLE practice (name TEXT NOT NULL, kind INTEGER NOT NULL, lhs INTEGER NOT NULL, rhs INTEGER NOT NULL, owner INTEGER NOT NULL, shown INTEGER NOT NULL, answered INTEGER NOT NULL, fell INTEGER NOT NULL, total_ms INTEGER NOT NULL, slowest_ms INTEGER NOT NULL, box INTEGER NOT NULL, needs INTEGER NOT NULL, due INTEGER NOT NULL, learnt INTEGER NOT NULL, seen INTEGER NOT NULL, stamp INTEGER NOT NULL, PRIMARY KEY (name, kind, lhs, rhs, owner)) WITHOUT ROWID;
insert into scores (name, score) values ('Lena', 900);
"""
NAMES = ["Mia", "Ben", "Emma", "Paul", "Hanna", "Leon", "Lina", "Felix", "Joerg", "Marie",
         "Noah", "Lea", "Elias", "Clara", "Finn", "Ida", "Jonas", "Lotta", "Anton", "Frieda",
         "Karl", "Ella", "Theo", "Greta", "Oskar", "Mila", "Emil", "Luise", "Max", "Nele",
         "Moritz", "Paula", "Henry", "Romy", "Jakob", "Ronja", "Till", "Wilma", "Luca", "Zoe",
         "Malte", "Juna", "Ole", "Pia", "Jan Niklas"]
# A problem's learning state of each colour: box and needs.
STATES = {GREEN: (3, 0), YELLOW: (1, 0), RED: (0, 2)}


def practice_rows(now):
    """(name, kind, left, right, colour, seen) of every child: Mia practised now (sums of
    every colour, a product), each next child half a day earlier, the last at an unknown
    time (0); each child some problems of some kinds; Paul alone has 9 + 9, red."""
    rows = [("Mia", 0, 3, 4, GREEN, now), ("Mia", 0, 5, 5, GREEN, now),
            ("Mia", 0, 2, 2, YELLOW, now), ("Mia", 0, 7, 8, RED, now),
            ("Mia", 2, 7, 8, GREEN, now), ("Paul", 0, 9, 9, RED, now - 3 * 43200)]
    for i, name in enumerate(NAMES[1:], start=1):
        seen = 0 if i == len(NAMES) - 1 else now - i * 43200
        for kind in range(4):
            if (i + kind) % 5 == 4:
                continue
            counts = ((i * 7 + kind * 3) % 13 + 1, (i + kind) % 4, (i * 3 + kind) % 3)
            n = 0
            for colour, count in zip((GREEN, YELLOW, RED), counts):
                for _ in range(count):
                    a, b = n // 8 + 1, n % 8 + 1
                    left = {0: a, 1: a + b, 2: a, 3: a * b}[kind]
                    rows.append((name, kind, left, b, colour, seen))
                    n += 1
    return rows


def make_database(path, now):
    sql = SCHEMA + "begin;\n" + "".join(
        "insert into practice values ('%s', %d, %d, %d, -1, 2, 1, 1, 1000, 1000, %d, %d, 0, 0, "
        "%d, 1);\n" % ((name, kind, left, right) + STATES[colour] + (seen,))
        for name, kind, left, right, colour, seen in practice_rows(now)) + "commit;\n"
    run_tool(["sqlite3", path], input_bytes=sql.encode())


def row_middle(row):
    return ROW_TOP + row * ROW_HEIGHT + ROW_HEIGHT // 2


def highlighted(d, shot):
    """The rows of the page whose left edge is in the highlight's gold."""
    return [row for row in range(20)
            if near(shot.pixel(*d.logical_to_screen(ROW_LEFT + 1, row_middle(row))), GOLD)]


def wait_highlight(d, row, what):
    return wait_until(lambda: (lambda shot: shot if highlighted(d, shot) == [row] else None)(
        d.screenshot(None)), 10, what)


def wait_file(path, what):
    wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 10, what)
    with open(path, encoding="utf-8") as f:
        return f.read()


def body(run):
    for suffix in ("", "-journal", "-wal", "-shm"):
        run.set_aside(run.database + suffix)
    os.makedirs(os.path.dirname(run.database), exist_ok=True)
    make_database(run.database, int(time.time()))

    # A home of the test's own, whose user-dirs.dirs names its documents folder.
    home = os.path.join(run.scratch, "home")
    documents = os.path.join(home, "Dokumente")
    os.makedirs(os.path.join(home, ".config"))
    os.makedirs(documents)
    with open(os.path.join(home, ".config", "user-dirs.dirs"), "w") as f:
        f.write('XDG_DESKTOP_DIR="$HOME/Schreibtisch"\nXDG_DOCUMENTS_DIR="$HOME/Dokumente"\n')
    d = run.display(1024, 768)
    d.env = dict(d.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))

    game = d.start_game("overview")
    game.wait_window()
    d.wait_screen("start", 10, game)
    d.key("F4")
    page = wait_colour(d, (KIND_LEFT[0] + 5, row_middle(0)), GREEN, "the overview")
    d.screenshot("overview-page-1")
    # Mia first: her sums green, green, yellow, red; no differences; the first row chosen;
    # twenty rows, every other one striped.
    for x, colour in ((3, GREEN), (12, GREEN), (19, YELLOW), (26, RED)):
        seen = page.pixel(*d.logical_to_screen(KIND_LEFT[0] + x, row_middle(0)))
        check(near(seen, colour), "Mia's sums at %d: %s, not %s" % (x, seen, colour))
    check(near(page.pixel(*d.logical_to_screen(KIND_LEFT[1] + 20, row_middle(0))), BOARD),
          "Mia has differences")
    check(highlighted(d, page) == [0], "highlighted rows %s" % highlighted(d, page))
    for row in (1, 19):
        check(near(page.pixel(*d.logical_to_screen(ROW_LEFT + 4, row_middle(row))), STRIPE),
              "row %d has no stripe" % row)

    d.key("Down", "Down", "Down")
    wait_highlight(d, 3, "the highlight on the fourth row")
    d.key("Next")
    second = wait_until(lambda: (lambda shot: shot if not shot.same_region(
        page, d.logical_rect((KIND_LEFT[0], ROW_TOP, 400, 40))) else None)(d.screenshot(None)),
        10, "the second page")
    check(highlighted(d, second) == [3], "page 2: highlighted %s" % highlighted(d, second))
    d.screenshot("overview-page-2")
    d.key("Next")
    third = wait_until(lambda: (lambda shot: shot if near(shot.pixel(*d.logical_to_screen(
        ROW_LEFT + 4, row_middle(5))), BOARD) else None)(d.screenshot(None)), 10,
        "the third page with five rows")
    check(near(third.pixel(*d.logical_to_screen(ROW_LEFT + 4, row_middle(3))), STRIPE),
          "the third page has no fourth row")
    d.screenshot("overview-page-3")
    d.key("Prior", "Prior")
    wait_colour(d, (KIND_LEFT[0] + 5, row_middle(0)), GREEN, "the first page again")
    wait_highlight(d, 3, "the fourth row chosen on the first page")

    # Return: Paul's Lernstand (9 + 9 red, which nobody else has); F6 writes his report.
    d.key("Return")
    wait_colour(d, table_cell(9, 9), RED, "Paul's Lernstand")
    check(near(d.screenshot("lernstand-of-paul").pixel(*d.logical_to_screen(*table_cell(3, 4))),
               GREY), "3 + 4 on Paul's page")
    day = time.strftime("%Y-%m-%d")
    d.key("F6")
    html = wait_file(os.path.join(documents, "Quorbel-Lernstand-Paul-%s.html" % day),
                     "Paul's report in the documents folder")
    check("<h1>Lernstand von Paul</h1>" in html, "the report is not Paul's")
    check('<td class="m-practise"><span class="mark">!</span>9 + 9</td>' in html,
          "9 + 9 is not red in the report")
    wait_colour(d, NOTICE_CORNER, GOLD, "the notice of the saved report")
    d.screenshot("lernstand-report-saved")

    # F3 back to the overview, the fourth row still chosen; a click on the first opens Mia's.
    d.key("F3")
    wait_highlight(d, 3, "the overview again")
    x, y = d.logical_to_screen(200, row_middle(0))
    d.click(x, y)
    wait_colour(d, table_cell(7, 8), RED, "Mia's Lernstand after the click")
    check(near(d.screenshot("lernstand-of-mia").pixel(*d.logical_to_screen(*table_cell(3, 4))),
               GREEN), "3 + 4 is not green on Mia's page")
    d.key("F4")
    wait_highlight(d, 0, "the overview, Mia chosen")

    # F6 on the overview: every child in the report, the most recent first, Lena not.
    d.key("F6")
    html = wait_file(os.path.join(documents, "Quorbel-Uebersicht-%s.html" % day),
                     "the overview's report")
    check(html.count('<tr><td class="name">') == len(NAMES), "children in the report")
    check(html.find(">Mia<") < html.find(">Ben<") < html.find(">Jan Niklas<"), "the order")
    check("Lena" not in html, "a name without a record in the report")
    wait_colour(d, NOTICE_CORNER, GOLD, "the notice of the overview's report")
    d.screenshot("overview-report-saved")
    check(sorted(os.listdir(documents)) == ["Quorbel-Lernstand-Paul-%s.html" % day,
                                            "Quorbel-Uebersicht-%s.html" % day],
          "the documents folder holds %s" % os.listdir(documents))

    d.key("F2")
    d.wait_screen("start", 10, game)
    d.key("Escape")
    game.wait_exit()
    check(game.stderr() == "", "stderr: " + game.stderr())
    check(run.query("select count(*) from practice") == [[str(len(practice_rows(0)))]],
          "the record changed")


if __name__ == "__main__":
    main("overview", body)
