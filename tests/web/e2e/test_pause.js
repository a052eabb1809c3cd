// A page the child does not see is a paused game: hidden (another tab, the screen off) and
// frozen by the browser (Chrome's lifecycle state "frozen" through the DevTools protocol),
// each for what would be a whole minute of play on this test's sped-up clock. Afterwards the
// game goes on where it was: still the play screen, no horse hurt, the apples where they
// were; and while hidden the sound is stopped.
'use strict';

const w = require('./web_support');

const CLOCK = 20; // the game's clock runs this many times as fast as the wall clock
const AWAY_MS = 3000; // a minute of play on that clock: unpaused, it ends the game
const LIVES = [200, 545, 400, 50]; // the horses' life marks at the bottom of the play screen
const APPLES = [0, 40, 800, 460];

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
  await run.waitScreen(page, 'play', 5000);
  // Some apples on their way down.
  await page.waitForTimeout(400);

  const ways = [
    ['hidden', () => page.evaluate(() => quorbelSetHidden(true)),
      () => page.evaluate(() => quorbelSetHidden(false))],
    ['frozen', () => cdp.send('Page.setWebLifecycleState', { state: 'frozen' }),
      () => cdp.send('Page.setWebLifecycleState', { state: 'active' })],
  ];
  for (const [way, away, back] of ways) {
    const before = await run.shot(page, way + '-before');
    await away();
    if (way === 'hidden') {
      const sound = await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext &&
        Module.SDL2.audioContext.state);
      await w.waitUntil(() => page.evaluate(() => Module.SDL2.audioContext.state !== 'running'),
        2000, 'the sound stopping while hidden (it was ' + sound + ')');
    }
    await new Promise((resolve) => setTimeout(resolve, AWAY_MS));
    await back();
    const after = await run.shot(page, way + '-after');
    const moved = after.countDifferent(before, APPLES);
    run.log(way + ': ' + moved + ' points of the play area changed');
    w.check(run.screenKind(after) === 'play', way + ': the game did not stay on the play screen');
    w.check(after.countDifferent(before, LIVES) === 0, way + ': a horse was hurt meanwhile');
    // The witch moves and an apple or two on in the frame or two after the return; a minute
    // of play would have brought a dozen new apples and taken the old ones down.
    w.check(moved < 1500, way + ': the play area changed in ' + moved + ' points');
    if (way === 'hidden') {
      await w.waitUntil(() => page.evaluate(() => Module.SDL2.audioContext.state === 'running'),
        2000, 'the sound running again');
    }
  }
  await run.pageShot(page, 'after-the-pauses');
  await run.checkPrivacyAndErrors(watch, server.origin);
});
