// Loading that fails, a case to a row: each of the game's four files missing (404), the
// network gone in the middle of the data package, a WebAssembly file that is no WebAssembly,
// a script that fails, and a browser without WebAssembly. Each ends, within seconds, in the
// page's German message with "Neu laden", never in an endless "wird geladen", and nothing of
// the failure's English shows in the page. Once the file is there again, "Neu laden" starts
// the game.
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const w = require('./web_support');

const TITLE = 'Quorbel konnte nicht geladen werden.';
const NETWORK = 'Eine Datei des Spiels kam nicht an.';
const BROKEN = 'Das Spiel ließ sich nicht starten.';
const NO_WASM = 'Dieser Browser kann Quorbel nicht ausführen: Ihm fehlt WebAssembly';
// What the page must not show: the run-time's and the browser's own words for failures.
const ENGLISH = /error|abort|fail|fetch|http|wasm|webassembly\.|network|undefined|exception/i;

w.main('loading', async (run) => {
  const site = run.tempDir('site');
  fs.cpSync(run.options.site, site, { recursive: true });
  const files = w.gameFiles(site);
  const server = await w.serve(site);
  run.onCleanup(() => server.close());
  const browser = await run.browser();

  // A copy of a file of the site replaced by `bytes` for one case, put back afterwards.
  const replaced = (name, bytes) => {
    const file = path.join(site, name);
    const original = fs.readFileSync(file);
    fs.writeFileSync(file, bytes);
    return () => fs.writeFileSync(file, original);
  };

  const cases = [
    { name: 'game script missing', fail: [files.game, 'missing'], says: NETWORK },
    { name: 'data script missing', fail: [files.data, 'missing'], says: NETWORK },
    { name: 'WebAssembly missing', fail: [files.wasm, 'missing'], says: NETWORK },
    { name: 'data package missing', fail: [files.package, 'missing'], says: NETWORK },
    { name: 'network gone in the data package', fail: [files.package, 'cut'], says: NETWORK },
    { name: 'WebAssembly broken', replace: [files.wasm, zlib.gzipSync('no WebAssembly here')],
      says: BROKEN },
    { name: 'script fails', replace: [files.data, 'throw new TypeError("x is undefined");'],
      says: BROKEN },
    { name: 'no WebAssembly', init: () => { delete window.WebAssembly; }, says: NO_WASM },
  ];
  for (const c of cases) {
    let restore = () => {};
    if (c.fail) {
      server.failing.set('/' + c.fail[0], c.fail[1]);
      restore = () => server.failing.clear();
    }
    if (c.replace) {
      restore = replaced(c.replace[0], c.replace[1]);
    }
    const watch = await run.page(browser);
    const page = watch.page;
    if (c.init) {
      await watch.context.addInitScript(c.init);
    }
    await page.goto(server.origin + '/');
    await page.locator('#ended').waitFor({ state: 'visible', timeout: 15000 }).catch(async () => {
      w.check(false, c.name + ': no message after 15 s; the page shows ' +
        JSON.stringify(await page.locator('body').innerText()));
    });
    await run.pageShot(page, c.name.replace(/ /g, '-'));
    const title = await page.locator('#ended-title').textContent();
    const text = await page.locator('#ended-text').textContent();
    const shown = await page.locator('body').innerText();
    run.log(c.name + ': ' + JSON.stringify(title + ' ' + text));
    w.check(title === TITLE, c.name + ': the title is ' + JSON.stringify(title));
    w.check(text.startsWith(c.says), c.name + ': the message is ' + JSON.stringify(text));
    w.check(await page.getByRole('button', { name: 'Neu laden' }).isVisible(),
      c.name + ': no "Neu laden" button');
    w.check(await page.locator('#loading').isHidden(), c.name + ': "wird geladen" stays');
    w.check(!ENGLISH.test(shown), c.name + ': the page shows ' + JSON.stringify(shown));
    w.check(watch.dialogs.length === 0, c.name + ': boxes shown: ' +
      JSON.stringify(watch.dialogs));

    // The last case's file comes back: "Neu laden" starts the game.
    restore();
    if (c === cases[cases.length - 2]) {
      await page.getByRole('button', { name: 'Neu laden' }).click();
      await page.waitForFunction(() => window.Module && Module.firstFrameAt !== undefined,
        null, { timeout: 20000 });
      await run.waitScreen(page, 'start', 5000);
    }
    await watch.context.close();
  }
});
