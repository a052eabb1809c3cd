# Üben with real keys: F8 without a name asks for one on the start page; with "Mia" typed it
# is on, and the start page says so in its box. An Üben game of the Einmaleins: an apple that
# leaves play unanswered shows its problem with the answer, large, on the play screen while
# the game goes on (the screenshot is kept); Escape keeps the game's practice, the missed
# problem marked to practise, and stores no highscore. The test starts from its own score
# database and puts the previous one back.
# ctest: RESOURCE_LOCK quorbel_scores
# ctest: RUN_SERIAL
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_support import NAME_AREA, check, main, wait_until

CHOICE_BOX = (511, 470, 260, 42)  # the start page's box of the current choice
LESSON = (150, 150, 500, 80)      # where the answer after a miss stands
YELLOW = (0xff, 0xd2, 0x3f)


def yellow_points(d, shot, rect):
    """Points of the Üben yellow inside a logical rectangle, on a grid of 2 pixels."""
    count = 0
    for y in range(rect[1], rect[1] + rect[3], 2):
        for x in range(rect[0], rect[0] + rect[2], 2):
            r, g, b = shot.pixel(*d.logical_to_screen(x + 0.5, y + 0.5))
            count += abs(r - YELLOW[0]) < 30 and abs(g - YELLOW[1]) < 40 and b < 110
    return count


def body(run):
    for suffix in ("", "-journal", "-wal", "-shm"):
        run.set_aside(run.database + suffix)
    os.makedirs(os.path.dirname(run.database), exist_ok=True)
    d = run.display(800, 600)

    # Twice as fast as real time: an apple reaches a horse in 11 s, its answer stays 1 s.
    game = d.start_game("ueben", clock_scale=2)
    game.wait_window()
    start = d.wait_screen("start", 20, game)
    d.key("F8")
    asked = d.wait_change(start, d.logical_rect(CHOICE_BOX), 10, "the notice that Üben needs "
                          "a name", game)
    check(yellow_points(d, asked, CHOICE_BOX) > 20, "the notice is not there")
    d.type_text("Mia")
    d.wait_change(asked, d.logical_rect(NAME_AREA), 10, "the typed name", game)
    d.key("F7", "F11", "F8")
    wait_until(lambda: yellow_points(d, d.screenshot(None), CHOICE_BOX) > 20, 10,
               "the start page's box saying Üben is on")
    d.screenshot("start-ueben-on")

    d.key("F5")
    d.wait_screen("play", 10, game)
    # The first apples fall unanswered: the first to leave play shows its answer.
    deadline = time.monotonic() + 60
    lesson = None
    while lesson is None and time.monotonic() < deadline:
        check(game.running(), "the game ended")
        shot = d.screenshot(None)
        if yellow_points(d, shot, LESSON) > 60:
            lesson = shot
        time.sleep(0.05)
    check(lesson is not None, "no answer was shown after a miss")
    d.screenshot("play-answer-after-a-miss")
    check(d.screen_kind(lesson) == "play", "the game stopped for the answer")
    wait_until(lambda: yellow_points(d, d.screenshot(None), LESSON) < 10, 10,
               "the answer going after about two seconds")

    d.key("Escape")
    game.wait_exit()
    check(game.stderr() == "", "stderr: " + game.stderr())
    check(run.query("select count(*) from scores") == [["0"]], "an Üben game stored a score")
    missed = run.query("select lhs || ' x ' || rhs from practice where name = 'Mia' and "
                       "kind = 2 and needs = 2")
    check(len(missed) >= 1, "no missed problem marked to practise: %r" %
          run.query("select * from practice"))


if __name__ == "__main__":
    main("ueben", body)
