// A tablet (a touch screen without keys): the page offers real buttons with German names for
// every key the game reads, those the start page needs at hand and all of them in the menu,
// and a digit pad while playing; the name is typed with the device's own keyboard into the
// name field (function keys from a keyboard case still reach the game from there);
// the Start button starts a game; the digit pad gives answers, and a right one earns points.
// Run in landscape and checked in portrait too.
'use strict';

const w = require('./web_support');

const TABLET = { viewport: { width: 1024, height: 768 }, hasTouch: true, isMobile: true };
const START_KEYS = ['Hilfe', 'Start', 'Zahlenraum 10', 'Zahlenraum 20', 'Zahlenraum 99',
  'Plus/Minus', 'Mal/Geteilt', 'Üben', 'Lernstand', 'Übersicht', 'Menü', 'Löschen'];
const MENU_KEYS = ['Hilfe', 'Startseite', 'Start', 'Neues Spiel', 'Lernstand', 'Übersicht',
  'Bericht', 'Mal/Geteilt', 'Üben', 'Zahlenraum 10', 'Zahlenraum 20', 'Zahlenraum 99', 'Plus/Minus',
  'Ton', 'Vollbild', 'Ende'];
const PLAY_KEYS = ['0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'Los'];
const FINGER = 44; // the smallest button a child's finger hits, in CSS pixels

w.main('touch', async (run) => {
  const server = await w.serve(run.options.site);
  run.onCleanup(() => server.close());
  const browser = await run.browser();
  const watch = await run.page(browser, TABLET);
  const page = watch.page;
  await run.openGame(watch, server.origin);
  const start = await run.waitScreen(page, 'start', 5000);

  const checkKeys = async (names, within) => {
    for (const name of names) {
      const button = within.getByRole('button', { name, exact: true });
      w.check(await button.count() === 1, 'no single button named ' + JSON.stringify(name));
      const box = await button.boundingBox();
      w.check(box && box.width >= FINGER && box.height >= FINGER,
        JSON.stringify(name) + ' is too small for a finger: ' + JSON.stringify(box));
    }
  };
  await checkKeys(START_KEYS, page);
  await page.getByRole('button', { name: 'Menü' }).tap();
  await checkKeys(MENU_KEYS, page.locator('#menu'));
  await run.pageShot(page, 'tablet-menu');
  await page.getByRole('button', { name: 'Zurück zum Spiel' }).tap();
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

  // Start: the first apple comes with the first frame of play and another every 3.5 s. Every
  // answer from 0 to 20 with the pad, round after round, until one earns points: however slowly
  // the taps come, an apple on the screen has one of them, and the score changes (the shot
  // after any later answer still shows it).
  await page.getByRole('button', { name: 'Start', exact: true }).tap();
  await run.waitScreen(page, 'play', 5000);
  await w.waitUntil(() => page.getByRole('button', { name: 'Los' }).isVisible(), 5000,
    'the digit pad in play');
  await checkKeys(PLAY_KEYS, page);
  const before = await run.shot(page, 'apples');
  const tapKey = (name) => page.getByRole('button', { name, exact: true }).tap();
  const deadline = Date.now() + 120000;
  let after = null;
  for (let answer = 0; !after && Date.now() < deadline; answer = (answer + 1) % 21) {
    for (const digit of String(answer)) {
      await tapKey(digit);
    }
    await tapKey('Los');
    const shot = await run.shot(page, 'answer-' + answer);
    if (shot.countDifferent(before, w.SCORE_TEXT) > 4) {
      after = shot;
      run.log('points on the score after the answer ' + answer);
      await run.pageShot(page, 'tablet-after-answer');
    }
  }
  w.check(after, 'no answer from 0 to 20 earned a point in 120 s');

  // Portrait: the pad under the game, still big enough, the game still 4:3.
  // The page lays itself out anew and then refits the canvas from a ResizeObserver.
  await page.setViewportSize({ width: 768, height: 1024 });
  await w.waitUntil(async () => {
    const game = await page.locator('#canvas').boundingBox();
    const los = await page.getByRole('button', { name: 'Los' }).boundingBox();
    return Math.abs(game.width / game.height - 4 / 3) < 0.01 && los.y >= game.y + game.height - 1;
  }, 5000, 'the game 4:3 with the pad under it in portrait');
  await run.pageShot(page, 'tablet-portrait');

  await run.checkPrivacyAndErrors(watch, server.origin);
});
