// Üben in the browser: the page's button "Üben" (F8) with a name typed switches it on and
// shows it pressed; an Üben game with the page's clock twenty times as fast, whose first
// apples fall unanswered; then the page is hidden (as when the child switches to another tab
// or closes this one) in the middle of the game: before it pauses, the game's practice so
// far is in the browser's saved database, the missed problems marked to practise, and no
// highscore (an Üben game enters none).
'use strict';

const path = require('path');
const w = require('./web_support');

w.main('ueben', async (run) => {
  const server = await w.serve(run.options.site);
  run.onCleanup(() => server.close());
  const browser = await run.browser();
  const watch = await run.page(browser);
  const page = watch.page;
  await w.speedUpClock(watch.context, 20, Infinity);
  // The page's visibility as a test can set it (a headless page is always shown).
  await watch.context.addInitScript(() => {
    let hidden = false;
    Object.defineProperty(document, 'hidden', { get: () => hidden });
    Object.defineProperty(document, 'visibilityState', { get: () => (hidden ? 'hidden' : 'visible') });
    window.quorbelSetHidden = (value) => {
      hidden = value;
      document.dispatchEvent(new Event('visibilitychange'));
    };
  });

  await run.openGame(watch, server.origin);
  await run.waitScreen(page, 'start', 5000);
  const button = page.locator('#keys .key.practice');
  w.check(await button.isVisible(), 'no Üben button on the start page');
  w.check(await button.getAttribute('aria-label') === 'Üben', 'the button is not named Üben');
  // Without a name the game asks for one first and Üben stays off.
  await button.click();
  await page.waitForTimeout(500);
  w.check(await button.getAttribute('aria-pressed') === 'false', 'Üben on without a name');
  const start = await run.shot(page, 'before-the-name');
  await page.locator('#name-field').fill('Mia');
  await page.locator('#name-field').blur();
  await w.waitUntil(async () => (await run.shot(page, 'name')).countBright(w.NAME_AREA) >
    start.countBright(w.NAME_AREA) + 10, 5000, 'the game taking the name');
  await button.click();
  await w.waitUntil(async () => (await button.getAttribute('aria-pressed')) === 'true', 5000,
    'the Üben button pressed');
  await run.pageShot(page, 'start-ueben-on');

  await page.locator('#keys [data-key="F5"]').click();
  await run.waitScreen(page, 'play', 5000);
  // Twenty times as fast: an apple reaches a horse or the bottom within two seconds.
  await page.waitForTimeout(4000);
  await run.pageShot(page, 'playing');
  await page.evaluate(() => quorbelSetHidden(true));
  const file = path.join(run.tempDir('saved'), 'scores.db');
  const saved = await w.waitUntil(async () => {
    const count = await w.savedQuery(page, file,
      "select count(*) from practice where name = 'Mia' and needs = 2;");
    return count && Number(count) > 0 ? count : null;
  }, 10000, 'the practice saved when the page was hidden', 250);
  run.log(saved + ' missed problems saved');
  w.check(await w.savedQuery(page, file, 'select count(*) from scores;') === '0',
    'an Üben game stored a highscore');
  await page.evaluate(() => quorbelSetHidden(false));
  await run.checkPrivacyAndErrors(watch, server.origin);
});
