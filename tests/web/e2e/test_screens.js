// The page on every screen from a phone to a desktop, upright and across, with a finger and
// with a mouse: the game's picture takes at least 40 % of the screen (and is 4:3), every
// control the current screen needs is on the screen without scrolling and big enough for a
// finger, and a tap on "Start", then digits and "Los" reach the game (an answer earns
// points). The address sets the number range and the mode, and the keys show them.
'use strict';

const w = require('./web_support');

const SIZES = [[360, 640], [640, 360], [768, 1024], [1024, 768], [1366, 768], [1920, 1080]];
const LEAST_SHARE = 0.4; // of the screen's area, for the game's picture
const FINGER = 44; // the smallest button a child's finger hits, in CSS pixels
const AT_HAND = {
  start: ['Start', 'Hilfe', 'Menü', 'Löschen', 'Zahlenraum 10', 'Plus/Minus'],
  playing: ['0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'Los', 'Hilfe', 'Menü'],
};
const NOT_AT_HAND = { start: ['Los', '5'], playing: ['Löschen', 'Start'] };

async function checkControls(run, page, screen, label, width, height) {
  for (const name of AT_HAND[screen]) {
    const box = await page.getByRole('button', { name, exact: true }).boundingBox();
    w.check(box && box.width >= FINGER && box.height >= FINGER,
      label + ': ' + JSON.stringify(name) + ' missing or too small: ' + JSON.stringify(box));
    w.check(box.x >= 0 && box.y >= 0 && box.x + box.width <= width + 0.5 &&
      box.y + box.height <= height + 0.5,
      label + ': ' + JSON.stringify(name) + ' is not on the screen: ' + JSON.stringify(box));
  }
  for (const name of NOT_AT_HAND[screen]) {
    w.check(await page.getByRole('button', { name, exact: true }).count() === 0,
      label + ': ' + JSON.stringify(name) + ' is shown on the ' + screen + ' screen');
  }
  const field = await page.getByLabel('Dein Name').isVisible();
  w.check(field === (screen === 'start'), label + ': the name field shown on ' + screen + ': ' + field);
  const scrolls = await page.evaluate(() => {
    const root = document.scrollingElement;
    const controls = document.getElementById('controls');
    return root.scrollHeight > innerHeight || root.scrollWidth > innerWidth ||
      controls.scrollHeight > controls.clientHeight + 1;
  });
  w.check(!scrolls, label + ': the page or its controls scroll on the ' + screen + ' screen');
}

w.main('screens', async (run) => {
  const server = await w.serve(run.options.site);
  run.onCleanup(() => server.close());
  const browser = await run.browser();

  for (const [width, height] of SIZES) {
    for (const touch of [true, false]) {
      const label = width + 'x' + height + (touch ? '-touch' : '-mouse');
      const watch = await run.page(browser, {
        viewport: { width, height }, hasTouch: touch, isMobile: touch,
      });
      const page = watch.page;
      await page.goto(server.origin + '/?bis=10&minus', { waitUntil: 'load' });
      await page.waitForFunction(() => Module.firstFrameAt !== undefined, null, { timeout: 20000 });
      await run.waitScreen(page, 'start', 5000);
      // The address's settings, on the keys that show them.
      await w.waitUntil(() => page.evaluate(() =>
        document.querySelector('#keys .mode-text').textContent.startsWith('Minus')),
      5000, label + ': the mode from the address on its key');
      const pressed = await page.getByRole('button', { name: 'Zahlenraum 10' }).getAttribute('aria-pressed');
      w.check(pressed === 'true', label + ': the number range 10 is not shown as set');

      const game = await page.locator('#canvas').boundingBox();
      const share = (game.width * game.height) / (width * height);
      run.log(label + ': the game ' + Math.round(game.width) + 'x' + Math.round(game.height) +
        ', ' + Math.round(share * 100) + ' % of the screen');
      w.check(Math.abs(game.width / game.height - 4 / 3) < 0.01, label + ': the game is not 4:3');
      w.check(share >= LEAST_SHARE, label + ': the game takes only ' + share.toFixed(2));
      await checkControls(run, page, 'start', label, width, height);
      await run.pageShot(page, label + '-start');

      const press = (name) => {
        const button = page.getByRole('button', { name, exact: true });
        return touch ? button.tap() : button.click();
      };
      await press('Start');
      const before = await run.waitScreen(page, 'play', 5000);
      await w.waitUntil(() => page.evaluate(() =>
        document.getElementById('game-area').dataset.screen === 'playing'), 5000,
      label + ': the page following the game to its play screen');
      await checkControls(run, page, 'playing', label, width, height);
      await run.pageShot(page, label + '-playing');

      // Minus within 10: every answer is one of 0 to 10, and an apple is always on the screen.
      const deadline = Date.now() + 60000;
      let earned = false;
      for (let answer = 0; !earned && Date.now() < deadline; answer = (answer + 1) % 11) {
        for (const digit of String(answer)) {
          await press(digit);
        }
        await press('Los');
        const shot = await run.shot(page, label + '-answer');
        earned = shot.countDifferent(before, w.SCORE_TEXT) > 4;
      }
      w.check(earned, label + ': no answer from 0 to 10 earned a point in 60 s');
      await run.checkPrivacyAndErrors(watch, server.origin);
      await watch.context.close();
    }
  }

  // The other settings an address can make, each shown on its keys.
  for (const [query, range, mode] of [['?bis=20', '20', 'Plus'], ['?bis=99&minus', '99', 'Minus'],
    ['?minus', '10', 'Minus']]) {
    const watch = await run.page(browser, { viewport: { width: 1024, height: 768 } });
    await watch.page.goto(server.origin + '/' + query, { waitUntil: 'load' });
    await w.waitUntil(() => watch.page.evaluate(([range, mode]) =>
      document.querySelector('#keys .key.range[aria-pressed="true"]')?.dataset.range === range &&
      document.querySelector('#keys .mode-text').textContent.startsWith(mode), [range, mode]),
    20000, query + ' on the keys');
    await run.checkPrivacyAndErrors(watch, server.origin);
    await watch.context.close();
  }
});
