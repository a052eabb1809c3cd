// The name on a touch screen, judged by the row the game stores: a name typed into the field;
// the field focused again and more typed (the field keeps what it shows, and the game the
// same); F2 after a game (the field empties with the game's name); the erase key is not at
// hand during play; a word the device's autocorrect replaces. Each game runs to its end on a
// sped-up clock.
'use strict';

const path = require('path');
const w = require('./web_support');

const TABLET = { viewport: { width: 768, height: 1024 }, hasTouch: true, isMobile: true };

w.main('names', async (run) => {
  const server = await w.serve(run.options.site);
  run.onCleanup(() => server.close());
  const browser = await run.browser();
  const watch = await run.page(browser, TABLET);
  const page = watch.page;
  await w.speedUpClock(watch.context, 20, 1000);
  await run.openGame(watch, server.origin);
  await run.waitScreen(page, 'start', 5000);
  const field = page.getByLabel('Dein Name');
  const file = path.join(run.tempDir('db'), 'scores.db');
  const tap = (name) => page.getByRole('button', { name, exact: true }).tap();

  // Starts a game with the Start key, lets it run to its end unanswered and goes back to the
  // start page; the last stored row's name.
  let games = 0;
  async function playAndStore(label) {
    await tap('Start');
    await run.waitScreen(page, 'play', 5000);
    w.check(!(await field.isVisible()), label + ': the name field is shown during play');
    w.check(await page.evaluate(() => document.activeElement.id !== 'name-field'),
      label + ': the name field keeps the focus (and the device keyboard) after Start');
    w.check(await page.getByRole('button', { name: 'Löschen' }).count() === 0,
      label + ': an erase key is at hand during play');
    await run.waitScreen(page, 'gameover', 60000);
    games += 1;
    const names = await w.waitUntil(async () => {
      const listed = await w.savedQuery(page, file, 'select name from scores order by id;');
      const rows = listed === null ? [] : listed.split('\n');
      return rows.length === games ? rows : null;
    }, 5000, label + ': the row in IndexedDB');
    await tap('Startseite');
    await run.waitScreen(page, 'start', 5000);
    return names[names.length - 1];
  }

  const cases = [
    ['typed', async () => {
      await field.tap();
      await page.keyboard.type('Mia');
      return 'Mia';
    }],
    ['typed again after the focus came back', async () => {
      await field.tap();
      await page.keyboard.type('Ben');
      await field.blur();
      await field.tap();
      await page.keyboard.type('Tom');
      return 'BenTom';
    }],
    ['typed, erased with the key beside the field, typed on', async () => {
      await field.tap();
      await page.keyboard.type('Lea');
      await tap('Löschen');
      await page.keyboard.type('na');
      return 'Lena';
    }],
    ['replaced by the autocorrect', async () => {
      await field.tap();
      await page.keyboard.type('Mila');
      await field.evaluate((input) => {
        input.value = 'Milan';
        input.dispatchEvent(new InputEvent('input', { inputType: 'insertReplacementText',
          data: 'Milan', bubbles: true }));
      });
      return 'Milan';
    }],
  ];
  for (const [label, enter] of cases) {
    // Every case starts on the start page after F2: the game's name is empty, and so is the
    // field.
    w.check(await field.inputValue() === '', label + ': the field is not empty on a new start page');
    const expected = await enter();
    w.check(await field.inputValue() === expected,
      label + ': the field shows ' + JSON.stringify(await field.inputValue()));
    await run.pageShot(page, 'name-' + games);
    const stored = await playAndStore(label);
    run.log(label + ': stored ' + JSON.stringify(stored));
    w.check(stored === expected, label + ': stored ' + JSON.stringify(stored) + ', not ' +
      JSON.stringify(expected));
  }
  await run.checkPrivacyAndErrors(watch, server.origin);
});
