// A whole unanswered game in the browser, its clock sped up: it ends on the game-over screen,
// its row is in the browser's IndexedDB exactly once under the typed name, the start page's
// highscore panel shows it, and after a reload (the same browser profile) the panel and the
// stored table still hold it.
'use strict';

const path = require('path');
const w = require('./web_support');

// The game's clock (SDL's ticks, from performance.now) runs this many times as fast; the
// frames still come with the display.
const CLOCK = 20;
// But it moves on by no more than this from one display frame to the next, however slowly a
// busy machine draws them: between two frames an apple falls well under its own height and
// cannot pass over the line where a horse catches it.
const MOST_PER_FRAME_MS = 1000;

w.main('whole_game', async (run) => {
  const server = await w.serve(run.options.site);
  run.onCleanup(() => server.close());
  const browser = await run.browser();
  const watch = await run.page(browser);
  const page = watch.page;
  await w.speedUpClock(watch.context, CLOCK, MOST_PER_FRAME_MS);

  await run.openGame(watch, server.origin);
  const empty = await run.waitScreen(page, 'start', 5000);
  w.check(empty.countBright(w.PANEL_ROWS) < 5, 'the new browser\'s panel shows rows');

  await page.keyboard.type('Tom 7');
  await page.keyboard.press('F5');
  await run.waitScreen(page, 'play', 5000);
  // About a minute of play without an answer, a few seconds here.
  const over = await run.waitScreen(page, 'gameover', 60000);
  await run.pageShot(page, 'game-over');
  w.check(over.countBright(w.GAME_OVER_SCORE) > 10,
    'the game-over screen shows no score');

  // Saved in the browser, once, as soon as the game ended.
  const file = path.join(run.tempDir('db'), 'scores.db');
  const rows = await w.waitUntil(() => w.savedQuery(page, file, 'select name, score from scores;'),
    5000, 'the row in IndexedDB');
  run.log('stored rows: ' + JSON.stringify(rows));
  w.check(rows === 'Tom 7|0', 'the stored rows are ' + JSON.stringify(rows));

  // F2: the start page with the row on its panel.
  await page.keyboard.press('F2');
  const panel = await w.waitUntil(async () => {
    const shot = await run.shot(page, 'panel');
    return run.screenKind(shot) === 'start' && shot.countBright(w.PANEL_ROWS) > 20 ? shot : null;
  }, 5000, 'the row on the highscore panel');
  await run.pageShot(page, 'panel-with-row');

  // A reload keeps it: the panel and the stored table.
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.firstFrameAt !== undefined, null,
    { timeout: 20000 });
  const again = await run.waitScreen(page, 'start', 5000);
  w.check(again.logicalDifference(panel, w.PANEL_ROWS) < 6,
    'the panel after the reload differs from the one before');
  w.check(await w.savedQuery(page, file, 'select name, score from scores;') === 'Tom 7|0',
    'the row is gone after the reload');
  await run.pageShot(page, 'after-reload');

  await run.checkPrivacyAndErrors(watch, server.origin);
});
