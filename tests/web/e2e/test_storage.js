// The browser's storage failing in the four ways a visitor meets: refused (a private window,
// storage switched off: opening IndexedDB throws), failing (the open ends in an error),
// hanging (the open never answers) and full (every write refused for the quota). Each time
// the page shows a German notice, the game plays to its end and its table works for the visit
// (the start page's panel shows the game), and what was stored before is kept.
'use strict';

const path = require('path');
const w = require('./web_support');

// The fault a page gets, named in its session storage before the page loads.
function installFault() {
  const fault = sessionStorage.getItem('quorbel-fault');
  const open = IDBFactory.prototype.open;
  if (fault === 'refused') {
    IDBFactory.prototype.open = function () {
      throw new DOMException('The user denied permission to access the database.', 'SecurityError');
    };
  } else if (fault === 'failing') {
    IDBFactory.prototype.open = function (name, version) {
      const request = open.call(this, 'quorbel-broken-' + Math.random(), version);
      request.addEventListener('upgradeneeded', () => request.transaction.abort());
      return request;
    };
  } else if (fault === 'hanging') {
    IDBFactory.prototype.open = function () {
      return {};
    };
  } else if (fault === 'full') {
    IDBObjectStore.prototype.put = function () {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    };
  }
}

w.main('storage', async (run) => {
  const server = await w.serve(run.options.site);
  run.onCleanup(() => server.close());
  const browser = await run.browser();
  const watch = await run.page(browser);
  const page = watch.page;
  await watch.context.addInitScript(installFault);
  await w.speedUpClock(watch.context, 20, 1000);
  const file = path.join(run.tempDir('db'), 'scores.db');

  async function playOneGame(name) {
    await run.waitScreen(page, 'start', 15000);
    await page.keyboard.type(name);
    await page.keyboard.press('F5');
    await run.waitScreen(page, 'play', 5000);
    await run.waitScreen(page, 'gameover', 60000);
  }
  async function storedRows() {
    return (await w.savedQuery(page, file, 'select name from scores order by id;')) ?? '';
  }

  // A first visit stores one game.
  await run.openGame(watch, server.origin);
  await playOneGame('Anna');
  await w.waitUntil(async () => (await storedRows()) === 'Anna', 5000, 'the first row stored');
  const notices = [];

  for (const fault of ['refused', 'failing', 'hanging', 'full']) {
    await page.evaluate((fault) => sessionStorage.setItem('quorbel-fault', fault), fault);
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => Module.firstFrameAt !== undefined, null, { timeout: 30000 });
    if (fault !== 'full') {
      await w.waitUntil(() => page.locator('#notice').isVisible(), 15000, fault + ': the notice');
    }
    await playOneGame(fault);
    if (fault === 'full') {
      await w.waitUntil(() => page.locator('#notice').isVisible(), 15000, fault + ': the notice');
    }
    const notice = await page.locator('#notice').innerText();
    notices.push(notice);
    run.log(fault + ': ' + JSON.stringify(notice));
    w.check(/nicht gespeichert/.test(notice), fault + ': the notice says ' + JSON.stringify(notice));
    await run.pageShot(page, fault + '-notice');
    // The game's table for this visit: the start page's panel shows the game just played.
    await page.keyboard.press('F2');
    await w.waitUntil(async () => {
      const shot = await run.shot(page, fault + '-panel');
      return run.screenKind(shot) === 'start' && shot.countBright(w.PANEL_ROWS) > 20;
    }, 5000, fault + ': the game on the start page\'s panel');
    await page.getByRole('button', { name: 'Verstanden' }).click();
    w.check(!(await page.locator('#notice').isVisible()), fault + ': the notice stays after "Verstanden"');
  }

  // Without a fault again: the first visit's row, and nothing from the failed ones.
  await page.evaluate(() => sessionStorage.removeItem('quorbel-fault'));
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => Module.firstFrameAt !== undefined, null, { timeout: 20000 });
  const rows = await storedRows();
  w.check(rows === 'Anna', 'the stored rows after the failures are ' + JSON.stringify(rows));
  // The failures' reports are the game's warnings, not console errors.
  await run.checkPrivacyAndErrors(watch, server.origin);
});
