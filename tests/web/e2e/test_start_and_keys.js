// The page on a desktop with a cold cache: the time from the navigation to the start page is
// printed (the page promises 3 s), with the folder's size as it is (at most 3 MB, as no
// server need compress it) and with gzip; a name typed on the keyboard shows; the Vollbild
// button (in the menu) enters and leaves full screen; F1 shows
// and hides the help page; F5 starts a game without reloading the page; the frame cost of
// the play screen is printed; Escape ends the game with a page that offers to play again,
// and playing again brings the start page back. The page loads nothing but its own files and
// sets no cookie.
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const w = require('./web_support');

// The page's promise for a cold start; a figure, not a check: one cold start on a busy
// machine says how fast that machine was, not whether the page keeps it.
const FIRST_FRAME_PROMISE_MS = 3000;
const FRAME_SAMPLE = 30;
const SIZE_LIMIT = 3 * 1000 * 1000;

function folderSize(folder) {
  let raw = 0;
  let gzipped = 0;
  for (const entry of fs.readdirSync(folder, { withFileTypes: true, recursive: true })) {
    if (entry.isFile()) {
      const bytes = fs.readFileSync(path.join(entry.parentPath || entry.path, entry.name));
      raw += bytes.length;
      gzipped += zlib.gzipSync(bytes, { level: 9 }).length;
    }
  }
  return { raw, gzipped };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
}

w.main('start_and_keys', async (run) => {
  // The figures also go to e2e-artifacts/figures.txt, which tools/test.sh prints.
  const figures = [];
  const figure = (text) => {
    run.log(text);
    figures.push(text);
  };
  const size = folderSize(run.options.site);
  figure('size of the folder: ' + size.raw + ' bytes (' + (size.raw / 1048576).toFixed(2) +
    ' MiB; limit 3 MB as it is), with gzip ' + (size.gzipped / 1048576).toFixed(2) + ' MiB');
  w.check(size.raw <= SIZE_LIMIT, 'the folder is larger than 3 MB: ' + size.raw + ' bytes');

  const server = await w.serve(run.options.site);
  run.onCleanup(() => server.close());
  const browser = await run.browser();
  const watch = await run.page(browser);
  const page = watch.page;

  // Cold: a new profile, nothing cached or stored.
  const wallStart = Date.now();
  const firstFrameAt = await run.openGame(watch, server.origin);
  const wall = Date.now() - wallStart;
  figure('start page on screen ' + Math.round(firstFrameAt) + ' ms after the navigation began (' +
    wall + ' ms for the test, promised within ' + FIRST_FRAME_PROMISE_MS + ' ms)');
  const start = await run.waitScreen(page, 'start', 5000);
  w.check(await page.locator('#loading').isHidden(), 'the loading notice stays over the game');
  await run.pageShot(page, 'start-page');

  // The policy allows this folder's files only, and the page carries no code inline.
  const policy = await page.locator('meta[http-equiv="Content-Security-Policy"]')
    .getAttribute('content');
  const sources = policy.split(/[\s;]+/);
  w.check(/default-src 'none'/.test(policy) &&
    !sources.some((s) => ["'unsafe-inline'", "'unsafe-eval'", '*', 'http:', 'https:'].includes(s)),
    'the Content-Security-Policy allows more than the site: ' + policy);
  w.check(await page.locator('script:not([src])').count() === 0, 'a script inline');

  // A name typed on the keyboard.
  await page.keyboard.type('Anna');
  const named = await w.waitUntil(async () => {
    const shot = await run.shot(page, 'name');
    return shot.countBright(w.NAME_AREA) > start.countBright(w.NAME_AREA) + 10 ? shot : null;
  }, 5000, 'the typed name');
  run.log('name: ' + named.countBright(w.NAME_AREA) + ' bright points, before ' +
    start.countBright(w.NAME_AREA));
  await run.pageShot(page, 'name-typed');

  // Vollbild: the whole page (the game with its buttons) full screen, and back.
  await page.getByRole('button', { name: 'Menü' }).click();
  const fullscreen = page.getByRole('button', { name: 'Vollbild' });
  await fullscreen.click();
  await page.waitForFunction(() => document.fullscreenElement === document.documentElement,
    null, { timeout: 5000 });
  w.check(await fullscreen.getAttribute('aria-pressed') === 'true', 'Vollbild is not shown pressed');
  // The page refits the canvas from a ResizeObserver, a rendering step after the new size.
  await w.waitUntil(async () => {
    const box = await page.locator('#canvas').boundingBox();
    return Math.abs(box.width / box.height - 4 / 3) < 0.01;
  }, 5000, 'the game 4:3 in full screen');
  await fullscreen.click();
  await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000 });
  await page.getByRole('button', { name: 'Zurück zum Spiel' }).click();

  // F1: the help page over the start page; F1 again: gone.
  await page.keyboard.press('F1');
  await w.waitUntil(async () => {
    const shot = await run.shot(page, 'help');
    return shot.sampleDifference(run.reference('help'), [130, 110, 400, 80], 8, [100, 30]) < 16;
  }, 5000, 'the help page');
  await run.pageShot(page, 'help');
  await page.keyboard.press('F1');
  await run.waitScreen(page, 'start', 5000);

  // F5 starts a game, and the browser does not reload the page for it.
  await page.evaluate(() => { window.quorbelMarker = 'still here'; });
  const navigations = watch.navigations;
  await page.keyboard.press('F5');
  await run.waitScreen(page, 'play', 5000);
  w.check(watch.navigations === navigations, 'F5 reloaded the page');
  w.check(await page.evaluate(() => window.quorbelMarker) === 'still here', 'F5 reloaded the page');

  // The frame cost: the time the game's code takes for one frame of the play screen, over
  // the next 30 frames however long the machine takes to draw them.
  const sampleStart = Date.now();
  await page.evaluate(() => { Module.frameWork.length = 0; });
  await page.waitForFunction((count) => Module.frameWork.length >= count, FRAME_SAMPLE,
    { timeout: 60000 });
  const seconds = (Date.now() - sampleStart) / 1000;
  const work = await page.evaluate(() => Module.frameWork.slice());
  figure('frame cost of the play screen over ' + work.length + ' frames in ' +
    seconds.toFixed(1) + ' s: median ' + median(work).toFixed(2) + ' ms, 95th percentile ' +
    percentile(work, 0.95).toFixed(2) + ' ms, largest ' + Math.max(...work).toFixed(2) + ' ms');
  await run.pageShot(page, 'play');

  // Escape ends the game; the page says so and offers to play again.
  await page.keyboard.press('Escape');
  await page.locator('#ended').waitFor({ state: 'visible', timeout: 5000 });
  w.check(await page.locator('#ended-title').textContent() === 'Das Spiel ist beendet.',
    'the end page has the wrong title');
  w.check(await page.locator('#canvas').isHidden(), 'the empty canvas is still shown');
  await run.pageShot(page, 'ended');
  await page.getByRole('button', { name: 'Nochmal spielen' }).click();
  await page.waitForFunction(() => window.Module && Module.firstFrameAt !== undefined, null,
    { timeout: 20000 });
  await run.waitScreen(page, 'start', 5000);

  await run.checkPrivacyAndErrors(watch, server.origin);
  fs.writeFileSync(path.join(run.options.artifacts, 'figures.txt'), figures.join('\n') + '\n');
  const files = [...new Set(server.requests)].sort();
  run.log('files asked for: ' + files.join(' '));
});
