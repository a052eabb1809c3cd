// A tablet (a touch screen without keys): the page offers real buttons with German names for
// every key the game reads and a digit pad; the name is typed with the device's own keyboard
// into the name field (function keys from a keyboard case still reach the game from there);
// the Start button starts a game; the digit pad gives answers, and a right one earns points.
// Run in landscape and checked in portrait too.
'use strict';

const w = require('./web_support');

const TABLET = { viewport: { width: 1024, height: 768 }, hasTouch: true, isMobile: true };
const KEY_NAMES = ['Hilfe', 'Startseite', 'Start', 'Neues Spiel', 'Zahlenraum 10',
  'Zahlenraum 20', 'Zahlenraum 99', 'Plus/Minus', 'Vollbild', 'Ende',
  '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'Los', 'Löschen'];
const FINGER = 44; // the smallest button a child's finger hits, in CSS pixels

w.main('touch', async (run) => {
  const server = await w.serve(run.options.site);
  run.onCleanup(() => server.close());
  const browser = await run.browser();
  const watch = await run.page(browser, TABLET);
  const page = watch.page;
  await run.openGame(watch, server.origin);
  const start = await run.waitScreen(page, 'start', 5000);

  for (const name of KEY_NAMES) {
    const button = page.getByRole('button', { name, exact: true });
    w.check(await button.count() === 1, 'no single button named ' + JSON.stringify(name));
    const box = await button.boundingBox();
    w.check(box && box.width >= FINGER && box.height >= FINGER,
      JSON.stringify(name) + ' is too small for a finger: ' + JSON.stringify(box));
  }
  const canvasBox = await page.locator('#canvas').boundingBox();
  run.log('canvas shown at ' + JSON.stringify(canvasBox));
  w.check(Math.abs(canvasBox.width / canvasBox.height - 4 / 3) < 0.01, 'the game is not 4:3');

  // The name with the device's keyboard: the field takes it and hands it to the game.
  await page.getByLabel('Dein Name').tap();
  await page.keyboard.type('Mia');
  await w.waitUntil(async () => {
    const shot = await run.shot(page, 'name');
    return shot.countBright(w.NAME_AREA) > start.countBright(w.NAME_AREA) + 10;
  }, 5000, 'the name typed on the device keyboard');
  await run.pageShot(page, 'tablet-name');
  // A function key from a keyboard still reaches the game while the field has the focus.
  await page.keyboard.press('F1');
  await w.waitUntil(async () => {
    const shot = await run.shot(page, 'help-from-field');
    return shot.sampleDifference(run.reference('help'), [130, 110, 400, 80], 8, [100, 30]) < 16;
  }, 5000, 'the help page after F1 in the name field');
  await page.keyboard.press('F1');
  await run.waitScreen(page, 'start', 5000);
  await page.getByLabel('Dein Name').blur();

  // Start, wait for apples, then give every answer from 0 to 20 with the pad.
  await page.getByRole('button', { name: 'Start', exact: true }).tap();
  await run.waitScreen(page, 'play', 5000);
  await page.waitForTimeout(4500); // the first apple comes after 3.5 s
  const before = await run.shot(page, 'apples');
  const tapKey = (name) => page.getByRole('button', { name, exact: true }).tap();
  let after = null;
  for (let answer = 0; answer <= 20 && !after; ++answer) {
    for (const digit of String(answer)) {
      await tapKey(digit);
    }
    await tapKey('Los');
    await page.waitForTimeout(120);
    const shot = await run.shot(page, 'answer-' + answer);
    if (shot.countDifferent(before, w.SCORE_TEXT) > 4) {
      after = shot;
      run.log('the answer ' + answer + ' earned points');
      await run.pageShot(page, 'tablet-after-answer');
    }
  }
  w.check(after, 'no answer from 0 to 20 earned a point');

  // Portrait: the pad under the game, still big enough, the game still 4:3.
  await page.setViewportSize({ width: 768, height: 1024 });
  await page.waitForTimeout(300);
  const portrait = await page.locator('#canvas').boundingBox();
  w.check(Math.abs(portrait.width / portrait.height - 4 / 3) < 0.01, 'not 4:3 in portrait');
  const los = await page.getByRole('button', { name: 'Los' }).boundingBox();
  w.check(los.y >= portrait.y + portrait.height - 1, 'the pad is not under the game in portrait');
  await run.pageShot(page, 'tablet-portrait');

  await run.checkPrivacyAndErrors(watch, server.origin);
});
