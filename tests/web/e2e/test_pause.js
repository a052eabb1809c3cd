// A page the child does not see is a paused game: hidden (another tab, the screen off) and
// frozen by the browser (Chrome's lifecycle state "frozen" through the DevTools protocol),
// (after being hidden, as a browser freezes only a hidden page), each for what would be 15 s
// of play on this test's sped-up clock. While hidden the game
// draws nothing and its sound is stopped; afterwards it goes on where it was: still the play
// screen, no horse hurt by the pause (an apple may strike in the second of play around the
// shots before and after, but 15 s of play would cost several of the six hearts), the sound
// running again.
'use strict';

const w = require('./web_support');

const CLOCK = 3; // the game's clock runs this many times as fast as the wall clock
const AWAY_MS = 5000; // 15 s of play on that clock: unpaused, apples reach the horses
const LIVES = [200, 545, 400, 50]; // the horses' life marks at the bottom of the play screen
const APPLES = [0, 40, 800, 460];

// The red of the hearts left in the life marks, sampled every other logical pixel.
function heartPoints(shot) {
  let count = 0;
  for (let y = LIVES[1]; y < LIVES[1] + LIVES[3]; y += 2) {
    for (let x = LIVES[0]; x < LIVES[0] + LIVES[2]; x += 2) {
      const [r, g, b] = shot.logicalPixel(x, y);
      if (r > 180 && g < 100 && b < 100) {
        ++count;
      }
    }
  }
  return count;
}

w.main('pause', async (run) => {
  const server = await w.serve(run.options.site);
  run.onCleanup(() => server.close());
  const browser = await run.browser();
  const watch = await run.page(browser);
  const page = watch.page;
  await w.speedUpClock(watch.context, CLOCK, Infinity);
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
  const cdp = await watch.context.newCDPSession(page);

  await run.openGame(watch, server.origin);
  await run.waitScreen(page, 'start', 5000);
  await page.keyboard.press('F5');
  const full = heartPoints(await run.waitScreen(page, 'play', 5000));
  const perHeart = full / 6;
  w.check(perHeart > 5, 'no hearts found in the life marks: ' + full);
  // Some apples on their way down.
  await page.waitForTimeout(400);

  const ways = [
    ['hidden', () => page.evaluate(() => quorbelSetHidden(true)),
      () => page.evaluate(() => quorbelSetHidden(false))],
    // A browser freezes only a page that is hidden (headless Chromium, whose pages are never
    // hidden, ignores the request for a shown one), so the page is hidden first, as it is
    // before a real freeze, and shown after the resume.
    ['frozen', async () => {
      await page.evaluate(() => quorbelSetHidden(true));
      await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
    }, async () => {
      await cdp.send('Page.setWebLifecycleState', { state: 'active' });
      await page.evaluate(() => quorbelSetHidden(false));
    }],
  ];
  for (const [way, away, back] of ways) {
    const before = await run.shot(page, way + '-before');
    await away();
    if (way === 'hidden') {
      await w.waitUntil(() => page.evaluate(() => Module.SDL2.audioContext.state !== 'running'),
        2000, 'the sound stopping while hidden');
      const first = await run.shot(page, way + '-away');
      await new Promise((resolve) => setTimeout(resolve, AWAY_MS));
      const last = await run.shot(page, way + '-still-away');
      w.check(last.countDifferent(first, [0, 0, 800, 600], 0) === 0,
        'the game drew frames while hidden');
    } else {
      await new Promise((resolve) => setTimeout(resolve, AWAY_MS));
    }
    await back();
    const after = await run.shot(page, way + '-after');
    const moved = after.countDifferent(before, APPLES);
    run.log(way + ': ' + moved + ' points of the play area changed');
    w.check(run.screenKind(after) === 'play', way + ': the game did not stay on the play screen');
    const lost = (heartPoints(before) - heartPoints(after)) / perHeart;
    run.log(way + ': ' + lost.toFixed(1) + ' hearts lost');
    w.check(lost < 1.5, way + ': ' + lost.toFixed(1) + ' hearts lost meanwhile');
    if (way === 'hidden') {
      await w.waitUntil(() => page.evaluate(() => Module.SDL2.audioContext.state === 'running'),
        2000, 'the sound running again');
    }
  }
  await run.pageShot(page, 'after-the-pauses');
  await run.checkPrivacyAndErrors(watch, server.origin);
});
