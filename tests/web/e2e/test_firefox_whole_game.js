// The whole-game test in Firefox: Debian's firefox-esr, headless, driven over WebDriver BiDi
// by puppeteer-core (which downloads no browser). An unanswered game with the page's clock
// twenty times as fast ends on the game-over screen, its row is in the browser's IndexedDB
// once under the typed name, and the start page's panel shows it. The page loads nothing
// but its own files and shows no error.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const w = require('./web_support');

const CLOCK = 20;
const MOST_PER_FRAME_MS = 1000;

w.main('firefox_whole_game', async (run) => {
  w.check(run.options.firefox, 'no --firefox given');
  const server = await w.serve(run.options.site);
  run.onCleanup(() => server.close());
  // A profile of its own, in a temporary folder (Firefox writes into HOME as well).
  const home = run.tempDir('firefox');
  const browser = await puppeteer.launch({
    browser: 'firefox',
    protocol: 'webDriverBiDi',
    executablePath: run.options.firefox,
    headless: true,
    userDataDir: fs.mkdtempSync(path.join(home, 'profile-')),
    env: { ...process.env, HOME: home, TMPDIR: os.tmpdir() },
    extraPrefsFirefox: {
      // Sound without a tap first, as the Chromium tests have it.
      'media.autoplay.default': 0,
      'media.autoplay.blocking_policy': 0,
      // No service worker: every visit loads from the server, as in the Chromium tests.
      'dom.serviceWorkers.enabled': false,
    },
  });
  run.onCleanup(() => browser.close());
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  const problems = [];
  const requests = [];
  page.on('console', (message) => {
    fs.appendFileSync(path.join(run.artifacts, 'console.txt'),
      message.type() + ': ' + message.text() + '\n');
    if (message.type() === 'error') {
      problems.push('console error: ' + message.text());
    }
  });
  page.on('pageerror', (error) => problems.push('page error: ' + error.message));
  page.on('request', (request) => requests.push(request.url()));
  page.on('dialog', (dialog) => {
    problems.push('box: ' + dialog.message());
    dialog.accept().catch(() => {});
  });
  await page.evaluateOnNewDocument(w.fastClock, { scale: CLOCK, most: MOST_PER_FRAME_MS });

  const shot = async (label) => {
    const canvas = await page.$('#canvas');
    const png = Buffer.from(await canvas.screenshot({ type: 'png' }));
    run.shots += 1;
    fs.writeFileSync(path.join(run.artifacts,
      String(run.shots).padStart(2, '0') + '-' + label + '.png'), png);
    return w.decodePng(png);
  };
  const waitScreen = (kind, timeoutMs) => w.waitUntil(async () => {
    const picture = await shot('wait-' + kind);
    return run.screenKind(picture) === kind ? picture : null;
  }, timeoutMs, 'the ' + kind + ' screen', 100);

  await page.goto(server.origin + '/', { waitUntil: 'load' });
  await page.waitForFunction(() => window.Module && Module.firstFrameAt !== undefined,
    { timeout: 30000 });
  const firstFrameAt = await page.evaluate(() => Module.firstFrameAt);
  run.log('Firefox ' + (await browser.version()) + ': start page ' + Math.round(firstFrameAt) +
    ' ms after the navigation');
  const empty = await waitScreen('start', 10000);
  w.check(empty.countBright(w.PANEL_ROWS) < 5, 'the new browser\'s panel shows rows');

  await page.keyboard.type('Tom 7');
  await page.keyboard.press('F5');
  await waitScreen('play', 10000);
  const over = await waitScreen('gameover', 90000);
  w.check(over.countBright(w.GAME_OVER_SCORE) > 10, 'the game-over screen shows no score');

  const file = path.join(run.tempDir('db'), 'scores.db');
  const rows = await w.waitUntil(() => w.savedQuery(page, file, 'select name, score from scores;'),
    5000, 'the row in IndexedDB');
  run.log('stored rows: ' + JSON.stringify(rows));
  w.check(rows === 'Tom 7|0', 'the stored rows are ' + JSON.stringify(rows));

  await page.keyboard.press('F2');
  await w.waitUntil(async () => {
    const picture = await shot('panel');
    return run.screenKind(picture) === 'start' && picture.countBright(w.PANEL_ROWS) > 20;
  }, 10000, 'the row on the highscore panel');

  w.check(problems.length === 0, 'problems on the page:\n  ' + problems.join('\n  '));
  const foreign = requests.filter((url) => !url.startsWith(server.origin + '/') &&
    !url.startsWith('data:'));
  w.check(foreign.length === 0, 'requests to other hosts: ' + foreign.join(', '));
});
