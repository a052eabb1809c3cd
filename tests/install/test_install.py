#!/usr/bin/env python3
"""Installation test: stages `cmake --install` under a temporary DESTDIR, checks the
installed tree (launcher, executable, data folders, font link, icons, desktop entry,
metainfo, manual pages, staged score folder), then starts the installed launcher through a
link on the PATH from an unrelated working directory under its own Xvfb: the start page
must show and Escape must end the game with exit code 0. A second run without the font
must end with exit code 1 after the error box, handed on by the launcher."""

import argparse
import contextlib
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Each manual page (by language folder) and words its rendered text must hold.
PAGE_WORDS = (("", ("EXIT STATUS", "Esc")), ("de", ("RÜCKGABEWERT", "Leertaste")))


def run(cmd, **kwargs):
    return subprocess.run(cmd, capture_output=True, text=True, **kwargs)


@contextlib.contextmanager
def killed_at_exit(game):
    """The started game, killed when the block leaves while it still runs."""
    try:
        yield game
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


class XServer:
    """Xvfb on a display it picks itself (-displayfd), with evilwm as window manager."""

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "800x600x24", "-nolisten", "tcp",
             "-r"],  # no auto-repeat of a key whose release is late
            pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display)
        self.wm = subprocess.Popen(["evilwm"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self

    def __exit__(self, *exc):
        for proc in (self.wm, self.xvfb):
            proc.terminate()
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()

    def find_window(self, name, timeout=30.0):
        """Id of the first window titled name. xwininfo, because xdotool does not match
        the UTF-8 titles of SDL's message boxes."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            tree = run(["xwininfo", "-root", "-tree"], env=self.env).stdout
            for line in tree.splitlines():
                words = line.split()
                if len(words) > 1 and words[1].startswith(f'"{name}"'):
                    return words[0]
            time.sleep(0.3)
        return None

    def key(self, window, key):
        run(["xdotool", "windowactivate", "--sync", window], env=self.env)
        run(["xdotool", "windowfocus", "--sync", window], env=self.env)
        return run(["xdotool", "key", key], env=self.env)

    def end_with_key(self, window, key, game, timeout=20.0):
        """Sends key to window until the game has ended, for up to timeout seconds (on a
        loaded machine a window can be mapped before it takes keys); returns its stderr."""
        deadline = time.monotonic() + timeout
        while game.poll() is None and time.monotonic() < deadline:
            self.key(window, key)
            try:
                game.wait(timeout=1.5)
            except subprocess.TimeoutExpired:
                pass
        return game.communicate(timeout=20)[1]

    def lit_fraction(self):
        """Share of the screen's pixels that are not black."""
        shot = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                              env=self.env, capture_output=True, check=True).stdout
        pixels = len(shot) // 3
        dark = sum(1 for i in range(0, pixels * 3, 3) if shot[i] + shot[i + 1] + shot[i + 2] < 24)
        return 1.0 - dark / pixels


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="quorbel-install-")
        cls.destdir = os.path.join(cls.tmp, "stage")
        env = dict(os.environ, DESTDIR=cls.destdir)
        cls.install = run([ARGS.cmake, "--install", ARGS.build_dir], env=env)
        if cls.install.returncode != 0:
            raise AssertionError("cmake --install failed:\n" + cls.install.stdout + cls.install.stderr)
        cls.root = cls.destdir + ARGS.prefix
        cls.launcher = os.path.join(cls.root, ARGS.gamesdir, "quorbel")
        cls.program = os.path.join(cls.root, ARGS.programdir, "quorbel")
        cls.data = os.path.join(cls.root, ARGS.datadir)
        cls.share = os.path.join(cls.root, "share")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_program_launcher_and_data(self):
        self.assertTrue(os.access(self.program, os.X_OK), self.program)
        with open(self.program, "rb") as f:
            self.assertEqual(f.read(4), b"\x7fELF")
        self.assertTrue(os.access(self.launcher, os.X_OK), self.launcher)
        self.assertEqual(run(["sh", "-n", self.launcher]).returncode, 0)
        # Every baked picture and sound of the build is installed.
        for folder in ("ImgData", "Sound"):
            built = sorted(os.listdir(os.path.join(ARGS.build_dir, folder)))
            self.assertTrue(built, folder)
            self.assertEqual(sorted(os.listdir(os.path.join(self.data, folder))), built, folder)
        # The font resolves (link or copy) to a TrueType file.
        font = os.path.join(self.data, "fonts", "FreeSans.ttf")
        with open(font, "rb") as f:
            self.assertEqual(f.read(4), b"\x00\x01\x00\x00", os.path.realpath(font))

    def test_icons_have_their_sizes(self):
        for size in (16, 32, 48, 64, 128, 256):
            path = os.path.join(self.share, "icons/hicolor", f"{size}x{size}", "apps/quorbel.png")
            self.assertEqual(png_size(path), (size, size), path)
        self.assertTrue(os.path.isfile(os.path.join(self.share, "icons/hicolor/scalable/apps/quorbel.svg")))

    def test_desktop_entry_and_metainfo(self):
        desktop = os.path.join(self.share, "applications", "quorbel.desktop")
        with open(desktop, encoding="utf-8") as f:
            entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        # Exec names the launcher that is installed on the PATH, Icon the installed icons.
        self.assertEqual(entry["Exec"].split()[0], os.path.basename(self.launcher))
        self.assertEqual(entry["Icon"], "quorbel")
        self.assertTrue({"Game", "Education", "KidsGame"} <= set(entry["Categories"].split(";")))
        self.assertTrue({"Name", "Comment", "Comment[de]", "GenericName[de]"} <= entry.keys())
        metainfo = os.path.join(self.share, "metainfo", "io.github.quorbel.Quorbel.metainfo.xml")
        with open(metainfo, encoding="utf-8") as f:
            text = f.read()
        self.assertIn('<launchable type="desktop-id">quorbel.desktop</launchable>', text)
        if shutil.which("desktop-file-validate"):
            result = run(["desktop-file-validate", desktop])
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertNotIn("error", result.stdout.lower())
        if shutil.which("appstreamcli"):
            result = run(["appstreamcli", "validate", "--no-net", metainfo])
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def check_manual_page(self, page, source, words, score_dir):
        """Renders a page as plain text without bold or underline, warnings switched on:
        no warning, and the words and the score database's path in the text. A path may
        break after a slash; it is read joined again."""
        rendered = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-P-cbu"], input=source,
                                  capture_output=True)
        self.assertEqual(rendered.stderr.decode(), "", page)
        text = re.sub(r"/\n\s+", "/", rendered.stdout.decode("utf-8"))
        for word in words + (os.path.join(score_dir, "scores.db"),):
            self.assertIn(word, text, page)

    def test_manual_pages_render_cleanly(self):
        for lang, words in PAGE_WORDS:
            page = os.path.join(self.root, ARGS.mandir, lang, "man6", "quorbel.6.gz")
            with gzip.open(page) as f:
                self.check_manual_page(page, f.read(), words, ARGS.score_dir)

    def test_manual_pages_render_cleanly_for_a_deep_score_folder(self):
        # A packager's build tree often sits deep: the pages of a build configured there
        # print paths longer than a line.
        deep = os.path.join(self.tmp, *(f"a-packagers-rather-deep-build-folder-{i}" for i in range(6)))
        build = os.path.join(deep, "build")
        appdata = os.path.join(deep, "appdata")
        configured = run([ARGS.cmake, "-S", SOURCE_DIR, "-B", build, "-G", "Ninja",
                          "-DQUORBEL_COMMON_APPDATA=" + appdata, "-DCMAKE_INSTALL_PREFIX=" + deep,
                          "-DQUORBEL_BUILD_TESTS=OFF", "-DQUORBEL_BUILD_BENCH=OFF"])
        self.assertEqual(configured.returncode, 0, configured.stdout + configured.stderr)
        for lang, words in PAGE_WORDS:
            page = os.path.join(build, "packaging", "man", lang or "en", "quorbel.6")
            with open(page, "rb") as f:
                self.check_manual_page(page, f.read(), words,
                                       os.path.join(appdata, "Quorbel", "score"))

    def test_score_folder_staged_and_debian_changelog_left_out(self):
        self.assertTrue(os.path.isdir(self.destdir + ARGS.score_dir))
        # The Debian changelog belongs to the package only.
        self.assertFalse(os.path.exists(os.path.join(self.share, "doc/quorbel/changelog.Debian.gz")))
        self.assertTrue(os.path.isfile(os.path.join(self.share, "doc/quorbel/copyright")))

    def start_from_elsewhere(self, x):
        """Starts `quorbel` by name through a link in a PATH folder, in an empty folder."""
        bindir = tempfile.mkdtemp(dir=self.tmp)
        os.symlink(self.launcher, os.path.join(bindir, "quorbel"))
        cwd = tempfile.mkdtemp(dir=self.tmp)
        env = dict(x.env, PATH=bindir + os.pathsep + os.environ["PATH"], SDL_AUDIODRIVER="dummy")
        return subprocess.Popen(["quorbel"], cwd=cwd, env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def test_installed_game_starts_and_escape_ends_it(self):
        with XServer() as x:
            with killed_at_exit(self.start_from_elsewhere(x)) as game:
                window = x.find_window("Quorbel")
                self.assertIsNotNone(window, "no window Quorbel")
                # The window is mapped before the game draws into it: look until it has (on a
                # machine busy with the other tests that can take long).
                deadline = time.monotonic() + 90.0
                lit = x.lit_fraction()
                while lit <= 0.5 and game.poll() is None and time.monotonic() < deadline:
                    time.sleep(0.3)
                    lit = x.lit_fraction()
                self.assertIsNone(game.poll(), "the game ended by itself")
                self.assertGreater(lit, 0.5, "the start page is not drawn")
                stderr = x.end_with_key(window, "Escape", game)
        self.assertEqual(game.returncode, 0, stderr)
        self.assertNotIn("Fehler", stderr)

    def test_missing_font_gives_exit_code_one(self):
        font = os.path.join(self.data, "fonts", "FreeSans.ttf")
        moved = font + ".away"
        os.rename(font, moved)
        try:
            with XServer() as x:
                with killed_at_exit(self.start_from_elsewhere(x)) as game:
                    box = x.find_window("Fehlermeldung")
                    self.assertIsNotNone(box, "no error box")
                    stderr = x.end_with_key(box, "Return", game)
        finally:
            os.rename(moved, font)
        self.assertEqual(game.returncode, 1, stderr)
        self.assertIn("Konnte Schriftart nicht laden!", stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for name in ("cmake", "build-dir", "prefix", "gamesdir", "programdir", "datadir",
                 "mandir", "score-dir"):
        parser.add_argument("--" + name, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
