# A missing picture under Wine: with ImgData\baum.bmp (the tree) removed, quorbel.exe shows
# its modal "Fehlermeldung" box (found by its title), waits for it, writes the report to
# the standard error stream and ends with exit code 1 once the box is closed.
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_support import check, main, wait_until  # noqa: E402


def body(run):
    d = run.display(1024, 768)
    cwd = run.working_copy(remove="ImgData/baum.bmp")
    game = d.start_game("no-tree", cwd=cwd)
    box = d.wait_box_titled(game, "Fehlermeldung", timeout=120)
    time.sleep(1)  # the box draws its text
    d.screenshot("message-box")
    time.sleep(2)
    check(game.running(), "the game ended while its box was open")
    # The box takes the key once Wine has given it the focus, which a busy machine can delay:
    # Return, with the focus, until the game has ended.
    def ended_after_return():
        d.press(box, "Return")
        try:
            game.proc.wait(timeout=2)
        except subprocess.TimeoutExpired:
            return False
        return True

    wait_until(ended_after_return, 60, "the game to end after Return on its box", interval=0)
    rc = game.proc.returncode
    stderr = game.stderr()
    run.log("stderr: %r" % stderr)
    check(rc == 1, "exit code %d, expected 1; stderr: %s" % (rc, stderr))
    check("Fehler beim Laden der Bitmap: ImgData/baum.bmp\nFehler: " in stderr.replace("\r\n", "\n"),
          "the report is not on the standard error stream: %r" % stderr)
    wait_until(lambda: not [w for w, t in d.message_boxes() if t in ("Fehlermeldung", "Quorbel")],
               10, "the windows to go")


main("fatal", body)
