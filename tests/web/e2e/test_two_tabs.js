// Two tabs of the same browser: the game is one tab's at a time. The second tab says, in
// German, that Quorbel is open in another tab, and waits; meanwhile the first one finishes a
// game. "Hier spielen" takes the game over: the first tab says so and stands still, the
// second loads what the first stored and finishes a game of its own; then the first takes it
// back the same way and finishes a third. Every finished game's row is kept.
'use strict';

const path = require('path');
const w = require('./web_support');

w.main('two_tabs', async (run) => {
  const server = await w.serve(run.options.site);
  run.onCleanup(() => server.close());
  const browser = await run.browser();
  const first = await run.page(browser);
  await w.speedUpClock(first.context, 20, 1000);
  const second = await first.context.newPage();
  second.on('pageerror', (error) => first.problems.push('second tab: ' + error.message));
  const file = path.join(run.tempDir('db'), 'scores.db');

  async function storedNames(page, count) {
    return w.waitUntil(async () => {
      const rows = (await w.savedQuery(page, file, 'select name from scores order by id;')) ?? '';
      return rows.split('\n').filter(Boolean).length === count ? rows.split('\n') : null;
    }, 5000, count + ' stored rows');
  }

  async function playOneGame(page, name) {
    await page.bringToFront();
    await run.waitScreen(page, 'start', 10000);
    await page.keyboard.type(name);
    await page.keyboard.press('F5');
    await run.waitScreen(page, 'play', 5000);
    await run.waitScreen(page, 'gameover', 60000);
  }

  async function waitForPanel(page, id, what) {
    await w.waitUntil(() => page.locator('#' + id).isVisible(), 15000, what);
  }

  await run.openGame(first, server.origin);
  // The second tab opens while the first one has the game.
  await second.goto(server.origin + '/', { waitUntil: 'load' });
  await waitForPanel(second, 'busy', 'the second tab saying that another tab has the game');
  const busyText = await second.locator('#busy').innerText();
  w.check(/in einem anderen Tab offen/.test(busyText), 'the busy panel says ' + JSON.stringify(busyText));
  await run.pageShot(second, 'second-tab-busy');

  await playOneGame(first.page, 'Anna');
  run.log('after the first game: ' + (await storedNames(first.page, 1)).join(', '));

  // The second tab takes over: the first one stops and says so.
  await second.bringToFront();
  await second.getByRole('button', { name: 'Hier spielen' }).click();
  await waitForPanel(first.page, 'taken', 'the first tab saying it was taken over');
  await second.waitForFunction(() => Module.firstFrameAt !== undefined, null, { timeout: 20000 });
  await run.pageShot(first.page, 'first-tab-taken');
  await playOneGame(second, 'Ben');
  run.log('after the second game: ' + (await storedNames(second, 2)).join(', '));

  // And back: the first tab's "Hier spielen" opens the game anew, which waits for the second.
  await first.page.bringToFront();
  await first.page.getByRole('button', { name: 'Hier spielen' }).click();
  await waitForPanel(first.page, 'busy', 'the first tab waiting for the second');
  await first.page.getByRole('button', { name: 'Hier spielen' }).click();
  await waitForPanel(second, 'taken', 'the second tab saying it was taken over');
  await first.page.waitForFunction(() => Module.firstFrameAt !== undefined, null, { timeout: 20000 });
  await playOneGame(first.page, 'Cem');
  const names = await storedNames(first.page, 3);
  run.log('after the third game: ' + names.join(', '));
  w.check(names.join(',') === 'Anna,Ben,Cem', 'the stored rows are ' + JSON.stringify(names));
  await run.checkPrivacyAndErrors(first, server.origin);
});
