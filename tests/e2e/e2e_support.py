# Shared helpers of the end-to-end tests: an Xvfb server with evilwm per test, the built
# game started in it (optionally with the fast clock preloaded), keyboard and mouse input
# through xdotool, message boxes found through xwininfo, screenshots read into pixels,
# the score database read through the sqlite3 CLI, and a folder of artifacts
# (screenshots, the game's stderr) that stays under the build folder when a test fails.
import argparse
import ctypes
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback

LOGICAL_W, LOGICAL_H = 800, 600
# Logical places the tests look at.
SCORE_LABEL = (691, 10, 99, 33)
NAME_AREA = (520, 270, 260, 30)
PANEL_START = (511, 393)
# The start page's two lines that show the choice (range, kind, Üben) and its notices.
CHOICE_AREA = (512, 470, 258, 42)
PANEL_HELP = (403, 417)
HELP_PAGE = (100, 30)
START_BUTTON_LOGICAL = (560, 522, 160, 48)


class CheckFailed(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


def wait_until(predicate, timeout, what, interval=0.05):
    """Polls predicate until it returns something true; returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise CheckFailed("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def run_tool(args, env=None, input_bytes=None, timeout=30, check_rc=True):
    result = subprocess.run(args, env=env, input=input_bytes, capture_output=True, timeout=timeout)
    if check_rc and result.returncode != 0:
        raise CheckFailed("%s failed (%d): %s" % (" ".join(args), result.returncode,
                                                   result.stderr.decode(errors="replace")))
    return result


# ---------------------------------------------------------------------------------------
# Pictures


class Image:
    """An RGB picture held as bytes, 3 per pixel, rows top to bottom."""

    def __init__(self, width, height, data, path=None):
        self.width, self.height, self.data, self.path = width, height, data, path
        check(len(data) == width * height * 3, "picture data has the wrong size")

    @staticmethod
    def load(path, size=None):
        """Reads any picture ImageMagick knows; size (w, h) resizes it exactly."""
        args = ["convert", path]
        if size is not None:
            args += ["-resize", "%dx%d!" % size]
        ident = run_tool(["identify", "-format", "%w %h\n", path]).stdout.decode().split()
        w, h = (int(ident[0]), int(ident[1])) if size is None else size
        data = run_tool(args + ["-depth", "8", "rgb:-"]).stdout
        return Image(w, h, data, path)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def row(self, x, y, w):
        i = (y * self.width + x) * 3
        return self.data[i:i + w * 3]

    def crop(self, rect):
        x, y, w, h = rect
        return Image(w, h, b"".join(self.row(x, y + j, w) for j in range(h)))

    def pixels(self, rect=None):
        x0, y0, w, h = rect if rect else (0, 0, self.width, self.height)
        for y in range(y0, y0 + h):
            r = self.row(x0, y, w)
            for i in range(w):
                yield x0 + i, y, r[3 * i], r[3 * i + 1], r[3 * i + 2]

    def count_colour(self, colour, rect=None):
        return sum(1 for _, _, r, g, b in self.pixels(rect) if (r, g, b) == colour)

    def count_bright(self, rect, level=200):
        """Pixels near white: rendered text is opaque white."""
        return sum(1 for _, _, r, g, b in self.pixels(rect) if min(r, g, b) >= level)

    def count_new_text(self, other, rect, level=200):
        """Pixels near white here that other does not show the same: text drawn on top
        of a picture that may have white parts of its own."""
        return sum(1 for x, y, r, g, b in self.pixels(rect)
                   if min(r, g, b) >= level and other.pixel(x, y) != (r, g, b))

    def same_region(self, other, rect):
        x, y, w, h = rect
        return all(self.row(x, y + j, w) == other.row(x, y + j, w) for j in range(h))

    def count_different(self, other, rect=None, tolerance=0, other_origin=None):
        """Pixels in rect differing by more than tolerance in some channel from other;
        other is read at the same place, or with rect moved to other_origin."""
        x0, y0, w, h = rect if rect else (0, 0, self.width, self.height)
        ox, oy = other_origin if other_origin else (x0, y0)
        count = 0
        for j in range(h):
            a = self.row(x0, y0 + j, w)
            b = other.row(ox, oy + j, w)
            if a == b:
                continue
            if tolerance == 0:
                count += sum(1 for i in range(w) if a[3 * i:3 * i + 3] != b[3 * i:3 * i + 3])
            else:
                for i in range(w):
                    if max(abs(a[3 * i + k] - b[3 * i + k]) for k in range(3)) > tolerance:
                        count += 1
        return count

    def mean_difference(self, other):
        check(len(self.data) == len(other.data), "pictures of different size")
        return sum(abs(a - b) for a, b in zip(self.data, other.data)) / len(self.data)


def read_bmp_size(path):
    with open(path, "rb") as f:
        header = f.read(26)
    width, height = struct.unpack("<ii", header[18:26])
    return width, abs(height)


def letterbox(width, height):
    """Where SDL's renderer puts the 800x600 picture on a width x height window."""
    want, real = LOGICAL_W / LOGICAL_H, width / height
    if abs(want - real) < 0.0001:
        return 0, 0, width, height
    if want > real:
        scale = width / LOGICAL_W
        h = int(LOGICAL_H * scale // 1)
        return 0, (height - h) // 2, width, h
    scale = height / LOGICAL_H
    w = int(LOGICAL_W * scale // 1)
    return (width - w) // 2, 0, w, height


# ---------------------------------------------------------------------------------------
# The X server, the game, the test run


class Game:
    def __init__(self, display, proc, stderr_path, label):
        self.display, self.proc, self.stderr_path, self.label = display, proc, stderr_path, label
        self.window = None

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", errors="replace")

    def running(self):
        return self.proc.poll() is None

    def wait_window(self, timeout=20):
        """Waits until the window titled Quorbel exists, covers the screen, has the focus
        and shows a drawn frame; returns its id."""
        d = self.display

        def ready():
            check(self.running(), "the game ended before its window showed (exit %s): %s"
                  % (self.proc.returncode, self.stderr()))
            found = d.xdotool(["search", "--name", "^Quorbel$"], check_rc=False).stdout.split()
            if not found:
                return None
            focus = d.xdotool(["getwindowfocus"], check_rc=False).stdout.strip()
            if focus not in found:
                return None
            geometry = d.window_geometry(int(focus))
            if geometry != (0, 0, d.width, d.height):
                return None
            return int(focus)

        wait_until(ready, timeout, "the game's window with focus")
        # The first frame is drawn once the renderer runs: wait for a non-black picture.
        box = letterbox(d.width, d.height)
        wait_until(lambda: d.screenshot(None).count_colour((0, 0, 0), (box[0] + box[2] // 4,
                   box[1] + box[3] // 4, box[2] // 2, box[3] // 2)) < box[2] * box[3] // 8,
                   timeout, "the first drawn frame")
        # SDL replaces the first window by a new one when the renderer it picks needs
        # OpenGL, so the window found before the first frame may be gone: the one that
        # shows the frame is the game's.
        self.window = wait_until(ready, timeout, "the game's window with focus after its first frame")
        return self.window

    def wait_exit(self, timeout=20):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise CheckFailed("the game did not end within %.0f s" % timeout)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class Display:
    """One Xvfb server with evilwm, of a chosen screen size."""

    def __init__(self, run, width, height):
        self.run, self.width, self.height = run, width, height
        self.procs = []
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp", "-noreset",
             # No auto-repeat: a key release that a busy machine delays would otherwise
             # turn one xdotool key press into several.
             "-r"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_fd)
        self.procs.append(xvfb)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            number = pipe.readline().strip()
        check(number, "Xvfb did not start")
        self.name = ":" + number.decode()
        self.env = dict(os.environ, DISPLAY=self.name, SDL_AUDIODRIVER="dummy")
        self.env.pop("LD_PRELOAD", None)
        self.env.pop("QUORBEL_TEST_CLOCK_SCALE", None)
        self.procs.append(subprocess.Popen(["evilwm"], env=self.env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL, start_new_session=True))
        wait_until(lambda: b"_NET_SUPPORTING_WM_CHECK(WINDOW)" in run_tool(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, check_rc=False).stdout,
            10, "evilwm on " + self.name)
        bind_keysyms(self.name, ["udiaeresis", "odiaeresis", "adiaeresis", "ssharp"])
        self.shots = 0

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.procs = []

    # --- the game ---

    def start_game(self, label, cwd=None, clock_scale=None):
        run = self.run
        env = dict(self.env)
        if clock_scale is not None:
            env["LD_PRELOAD"] = run.preload
            env["QUORBEL_TEST_CLOCK_SCALE"] = str(clock_scale)
            # A sanitizer build wants its runtime first; the preload only replaces two
            # functions of SDL, so the order does not matter here.
            env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0").lstrip(":")
        stderr_path = os.path.join(run.artifacts, label + ".stderr.txt")
        stdout_path = os.path.join(run.artifacts, label + ".stdout.txt")
        with open(stderr_path, "wb") as err, open(stdout_path, "wb") as out:
            # The game runs without a frame limiter and takes a whole core; niced, it
            # leaves the test's own tools room to run.
            proc = subprocess.Popen(["nice", "-n", "10", run.binary], cwd=cwd or run.build_dir,
                                    env=env, stdout=out, stderr=err, start_new_session=True)
        game = Game(self, proc, stderr_path, label)
        run.games.append(game)
        return game

    # --- X tools ---

    def xdotool(self, args, check_rc=True):
        return run_tool(["xdotool"] + args, env=self.env, check_rc=check_rc)

    def key(self, *keys, delay=40):
        self.xdotool(["key", "--delay", str(delay)] + list(keys))

    def type_text(self, text, delay=40):
        self.xdotool(["type", "--delay", str(delay), text])

    def pointer(self):
        out = self.xdotool(["getmouselocation", "--shell"]).stdout.decode()
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"])

    def move(self, x, y):
        """Moves the pointer and waits until the server has it there."""
        self.xdotool(["mousemove", str(x), str(y)])
        wait_until(lambda: self.pointer() == (x, y), 5, "the pointer at %d,%d" % (x, y), 0.01)

    def click(self, x, y, button=1):
        """Moves the pointer there, then presses and releases the button."""
        self.move(x, y)
        self.xdotool(["click", str(button)])

    def window_geometry(self, window):
        out = run_tool(["xwininfo", "-id", str(window)], env=self.env, check_rc=False).stdout.decode()
        values = {}
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            m = re.search(r"^\s*%s:\s*(-?\d+)" % re.escape(key), out, re.M)
            if not m:
                return None
            values[key] = int(m.group(1))
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
                values["Width"], values["Height"])

    def close_window(self, window):
        """Asks the window to close the way a window manager does: a WM_PROTOCOLS client
        message carrying WM_DELETE_WINDOW."""
        send_wm_delete(self.name, window)

    def message_boxes(self):
        """(id, title) of every named top-level window that is not the game's."""
        # The walk fails when a window goes away during it; then it is simply repeated.
        for _ in range(50):
            result = run_tool(["xwininfo", "-root", "-tree"], env=self.env, check_rc=False)
            if result.returncode == 0:
                break
            time.sleep(0.02)
        check(result.returncode == 0, "xwininfo -root -tree keeps failing")
        out = result.stdout.decode(errors="replace")
        boxes = []
        for m in re.finditer(r'^\s*(0x[0-9a-f]+) "([^"]*)":', out, re.M):
            if m.group(2) != "Quorbel":
                boxes.append((int(m.group(1), 16), m.group(2)))
        return boxes

    def wait_message_box(self, game, timeout=40):
        def found():
            boxes = self.message_boxes()
            if boxes:
                return boxes
            check(game.running(), "the game ended without a message box (exit %s): %s"
                  % (game.proc.returncode, game.stderr()))
            return None
        return wait_until(found, timeout, "a message box")

    def close_message_box(self, window):
        self.xdotool(["key", "--window", str(window), "Return"])

    # --- pictures ---

    def screenshot(self, label):
        """The whole screen; kept among the artifacts as a PNG when labelled."""
        self.shots += 1
        data = run_tool(["import", "-silent", "-window", "root", "-depth", "8", "rgb:-"],
                        env=self.env).stdout
        shot = Image(self.width, self.height, data)
        if label:
            shot.path = os.path.join(self.run.artifacts, "%02d-%s.png" % (self.run.next_shot(), label))
            run_tool(["convert", "-size", "%dx%d" % (self.width, self.height), "-depth", "8",
                      "rgb:-", shot.path], input_bytes=data)
        return shot

    def logical_to_screen(self, x, y):
        bx, by, bw, bh = letterbox(self.width, self.height)
        return bx + int(x * bw / LOGICAL_W), by + int(y * bh / LOGICAL_H)

    def logical_rect(self, rect):
        """A logical rectangle as screen pixels (rounded outwards)."""
        x0, y0 = self.logical_to_screen(rect[0], rect[1])
        bx, by, bw, bh = letterbox(self.width, self.height)
        x1 = bx + -(-(rect[0] + rect[2]) * bw // LOGICAL_W)
        y1 = by + -(-(rect[1] + rect[3]) * bh // LOGICAL_H)
        return x0, y0, min(x1, self.width) - x0, min(y1, self.height) - y0

    def wait_change(self, before, rect, timeout, what, game=None):
        """Waits until the screen differs from the shot before inside rect; returns the
        new shot."""
        def changed():
            if game is not None:
                check(game.running(), "the game ended (exit %s)" % game.proc.returncode)
            shot = self.screenshot(None)
            return shot if not shot.same_region(before, rect) else None
        return wait_until(changed, timeout, what, interval=0.05)

    def sample_difference(self, shot, picture, rect=(0, 0, LOGICAL_W, LOGICAL_H), step=8,
                          mapping=None):
        """Mean difference per channel between a logical picture and the screen, over a
        grid of logical sample points inside rect, each looked up where mapping (default:
        the renderer's letterbox) puts it on the screen."""
        mapping = mapping or self.logical_to_screen
        total = count = 0
        for ly in range(rect[1] + step // 2, rect[1] + rect[3], step):
            for lx in range(rect[0] + step // 2, rect[0] + rect[2], step):
                sx, sy = mapping(lx + 0.5, ly + 0.5)
                a, b = shot.pixel(int(sx), int(sy)), picture.pixel(lx, ly)
                total += abs(a[0] - b[0]) + abs(a[1] - b[1]) + abs(a[2] - b[2])
                count += 3
        return total / count

    def screen_kind(self, shot):
        """Which background the screen shows: 'start', 'play' or 'gameover', the one of the
        three background pictures it is nearest to."""
        scores = {kind: self.sample_difference(shot, self.run.reference(kind), step=16)
                  for kind in ("start", "play", "gameover")}
        best = min(scores, key=scores.get)
        self.run.log("screen kind %s %s" % (best, {k: round(v, 1) for k, v in scores.items()}))
        return best

    def wait_screen(self, kind, timeout, game=None):
        """Waits for the screen of that kind, or of one of a tuple of kinds (a fast game can
        pass from play to game over between two looks)."""
        kinds = kind if isinstance(kind, tuple) else (kind,)

        def shows():
            if game is not None:
                check(game.running(), "the game ended (exit %s)" % game.proc.returncode)
            shot = self.screenshot(None)
            return shot if self.screen_kind(shot) in kinds else None
        return wait_until(shows, timeout, "the %s screen" % " or ".join(kinds), interval=0.1)


_X_ERRORS = []
_X_ERROR_HANDLER_TYPE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_X_ERROR_HANDLER = _X_ERROR_HANDLER_TYPE(lambda _dpy, _event: _X_ERRORS.append(1) or 0)


def send_wm_delete(display_name, window):
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    # Xlib's own error handler ends the process; a window that is gone is a failed check.
    x11.XSetErrorHandler.restype = ctypes.c_void_p
    x11.XSetErrorHandler.argtypes = [_X_ERROR_HANDLER_TYPE]
    x11.XSetErrorHandler(_X_ERROR_HANDLER)
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    del _X_ERRORS[:]
    dpy = x11.XOpenDisplay(display_name.encode())
    check(dpy, "cannot open display " + display_name)
    try:
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.l[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.l[1] = 0  # CurrentTime
        check(x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event)) != 0, "XSendEvent failed")
        x11.XSync(dpy, 0)
        check(not _X_ERRORS, "the window 0x%x to close does not exist" % window)
    finally:
        x11.XCloseDisplay(dpy)


def bind_keysyms(display_name, names):
    """Puts each keysym on a keycode of its own that had none. xdotool then finds them in
    the keymap and types them straight away, instead of binding a spare keycode for the
    moment of the press, which races with the game reading the keymap."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ctypes.c_int)]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display_name.encode())
    check(dpy, "cannot open display " + display_name)
    try:
        low, high = ctypes.c_int(), ctypes.c_int()
        x11.XDisplayKeycodes(dpy, ctypes.byref(low), ctypes.byref(high))
        per = ctypes.c_int()
        count = high.value - low.value + 1
        table = x11.XGetKeyboardMapping(dpy, low.value, count, ctypes.byref(per))
        free = [low.value + i for i in range(count)
                if all(table[i * per.value + j] == 0 for j in range(per.value))]
        x11.XFree(table)
        check(len(free) >= len(names), "no free keycodes")
        for name, keycode in zip(names, reversed(free)):
            sym = x11.XStringToKeysym(name.encode())
            check(sym != 0, "unknown keysym " + name)
            syms = (ctypes.c_ulong * 2)(sym, sym)
            x11.XChangeKeyboardMapping(dpy, keycode, 2, syms, 1)
        x11.XSync(dpy, 0)
    finally:
        x11.XCloseDisplay(dpy)


class Run:
    """One test script: arguments, artifacts, every display and game it started."""

    def __init__(self, name):
        parser = argparse.ArgumentParser()
        parser.add_argument("--build-dir", required=True)
        parser.add_argument("--appdata-dir", help="the application-data folder the game was built with")
        parser.add_argument("--preload", help="the fast-clock preload library")
        args = parser.parse_args()
        self.name = name
        self.build_dir = os.path.abspath(args.build_dir)
        self.binary = os.path.join(self.build_dir, "quorbel")
        self.appdata = os.path.abspath(args.appdata_dir or os.path.join(self.build_dir, "appdata"))
        self.preload = os.path.abspath(args.preload) if args.preload else os.path.join(
            self.build_dir, "tests", "libquorbel_fastclock.so")
        self.begin(os.path.join(self.build_dir, "e2e-artifacts", name), "quorbel-e2e-")

    def begin(self, artifacts, scratch_prefix):
        """A fresh artifacts folder with its log, a scratch folder, nothing started yet."""
        self.artifacts = artifacts
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts)
        self.scratch = tempfile.mkdtemp(prefix=scratch_prefix)
        self.displays, self.games, self.cleanups = [], [], []
        self.shot_count = 0
        self.references = {}
        self.log_file = open(os.path.join(self.artifacts, "log.txt"), "w")

    @property
    def database(self):
        return os.path.join(self.appdata, "Quorbel", "score", "scores.db")

    def log(self, text):
        line = "%8.2f %s" % (time.monotonic() - START, text)
        self.log_file.write(line + "\n")
        self.log_file.flush()

    def next_shot(self):
        self.shot_count += 1
        return self.shot_count

    def display(self, width, height):
        d = Display(self, width, height)
        self.displays.append(d)
        self.log("display %s %dx%d" % (d.name, width, height))
        return d

    def asset(self, relative):
        return os.path.join(self.build_dir, relative)

    def reference(self, kind):
        """One of the three background pictures, 800x600."""
        files = {"start": "ImgData/startpage.bmp", "play": "ImgData/baum.bmp",
                 "gameover": "ImgData/gameover2.bmp"}
        if kind not in self.references:
            self.references[kind] = Image.load(self.asset(files[kind]))
        return self.references[kind]

    def on_exit(self, fn):
        """Runs fn when the test ends, last registered first (restoring renamed files)."""
        self.cleanups.append(fn)

    def set_aside(self, path):
        """Moves an existing file away for the test and brings it back at the end."""
        saved = path + ".e2e-saved"
        if os.path.exists(saved) and not os.path.exists(path):
            os.rename(saved, path)  # left behind by an interrupted run
        if os.path.exists(path):
            os.rename(path, saved)

        def restore():
            if os.path.exists(path):
                os.remove(path)
            if os.path.exists(saved):
                os.rename(saved, path)
        self.on_exit(restore)

    def working_copy(self, remove=None):
        """A temporary working directory with copies of ImgData, Sound and fonts, without
        the file named by remove (relative path)."""
        cwd = tempfile.mkdtemp(prefix="cwd-", dir=self.scratch)
        for folder in ("ImgData", "Sound", "fonts"):
            shutil.copytree(os.path.join(self.build_dir, folder), os.path.join(cwd, folder))
        if remove:
            os.remove(os.path.join(cwd, remove))
        return cwd

    def query(self, sql, database=None):
        # A game writing at the same moment holds a lock for a few milliseconds: wait for
        # it (up to 10 s) instead of failing on "database is locked".
        out = run_tool(["sqlite3", "-readonly", "-cmd", ".timeout 10000", "-separator", "|",
                        database or self.database, sql])
        return [line.split("|") for line in out.stdout.decode().splitlines() if line]

    def finish(self, ok):
        for game in self.games:
            game.kill()
        for d in self.displays:
            d.close()
        errors = []
        for fn in reversed(self.cleanups):
            try:
                fn()
            except Exception as e:  # keep restoring the rest
                errors.append(e)
        shutil.rmtree(self.scratch, ignore_errors=True)
        self.log_file.close()
        # QUORBEL_E2E_KEEP_ARTIFACTS=1 keeps them after a pass too, for looking at.
        if ok and not errors and not os.environ.get("QUORBEL_E2E_KEEP_ARTIFACTS"):
            shutil.rmtree(self.artifacts, ignore_errors=True)
        if errors:
            raise errors[0]


START = time.monotonic()


def main(name, body, run_class=None):
    """Runs body(run) and exits 0 when it passes; on a failure keeps the artifacts. The run
    is a Run, or of run_class where a suite has its own kind of run."""
    run = (run_class or Run)(name)
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: sys.exit(3))
    ok = False
    try:
        check(os.path.exists(run.binary), "no game at " + run.binary)
        body(run)
        ok = True
    except BaseException:
        traceback.print_exc()
        run.log(traceback.format_exc())
    finally:
        for game in run.games:
            if game.running():
                run.log("game %s still running at the end" % game.label)
        run.finish(ok)
    if not ok:
        print("artifacts kept in " + run.artifacts)
        sys.exit(1)
    print("%s passed in %.1f s" % (name, time.monotonic() - START))
