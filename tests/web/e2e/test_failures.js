// Failures in the browser. A picture missing from the data package: the browser's box shows
// the game's German report ("Fehlermeldung", "Fehler beim Laden der Bitmap:
// ImgData/baum.bmp"), then the page says that the game stopped, repeats the report and offers
// to start again; no blank canvas, no uncaught error. A browser that keeps no data for the
// page (no IndexedDB): the game runs with a table for the visit (an empty panel, no error
// row), and the page says in German that scores are not saved.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const w = require('./web_support');

// A copy of the site whose data package lacks `missing` (a path inside the data folder),
// made with emscripten's file packager as the build makes the real one, and compressed and
// put in place under the names the page asks for.
function siteWithout(run, missing) {
  const site = run.tempDir('site');
  const stage = run.tempDir('stage');
  const packed = run.tempDir('packed');
  fs.cpSync(run.options.site, site, { recursive: true });
  fs.cpSync(run.options.stage, stage, { recursive: true, dereference: true });
  fs.rmSync(path.join(stage, missing));
  childProcess.execFileSync(run.options.python, [
    run.options.packager, path.join(packed, 'quorbel.data'),
    '--preload', stage + '/ImgData@/ImgData', stage + '/Sound@/Sound', stage + '/fonts@/fonts',
    '--js-output=' + path.join(packed, 'quorbel-data.js'),
  ], { cwd: packed, stdio: ['ignore', 'ignore', 'inherit'] });
  const files = w.gameFiles(site);
  fs.writeFileSync(path.join(site, files.package),
    zlib.gzipSync(fs.readFileSync(path.join(packed, 'quorbel.data')), { level: 9 }));
  fs.copyFileSync(path.join(packed, 'quorbel-data.js'), path.join(site, files.data));
  return site;
}

w.main('failures', async (run) => {
  w.check(run.options.packager, 'no --packager (emscripten\'s tools/file_packager.py) given');
  const browser = await run.browser();

  // --- a missing picture ---
  const broken = await w.serve(siteWithout(run, 'ImgData/baum.bmp'));
  run.onCleanup(() => broken.close());
  const watch = await run.page(browser);
  const page = watch.page;
  await page.goto(broken.origin + '/');
  await page.locator('#ended').waitFor({ state: 'visible', timeout: 20000 });
  await run.pageShot(page, 'error-page');
  w.check(watch.dialogs.length === 1, 'boxes shown: ' + JSON.stringify(watch.dialogs));
  w.check(watch.dialogs[0].startsWith('Fehlermeldung\n\nFehler beim Laden der Bitmap: ' +
    'ImgData/baum.bmp\nFehler: '), 'the box says ' + JSON.stringify(watch.dialogs[0]));
  w.check(await page.locator('#ended-title').textContent() ===
    'Das Spiel wurde wegen eines Fehlers beendet.', 'the page does not say the game failed');
  const detail = await page.locator('#ended-detail').textContent();
  w.check(detail.startsWith('Fehler beim Laden der Bitmap: ImgData/baum.bmp\nFehler: '),
    'the page repeats ' + JSON.stringify(detail));
  w.check(await page.locator('#canvas').isHidden(), 'the empty canvas is still shown');
  w.check(await page.getByRole('button', { name: 'Neu starten' }).isVisible(),
    'no button to start again');
  await run.checkPrivacyAndErrors(watch, broken.origin);

  // --- no IndexedDB in this browser ---
  const server = await w.serve(run.options.site);
  run.onCleanup(() => server.close());
  const bare = await run.page(browser);
  await bare.context.addInitScript(() => {
    Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });
  });
  const warnings = [];
  bare.page.on('console', (message) => warnings.push(message.text()));
  await run.openGame(bare, server.origin);
  const shot = await run.waitScreen(bare.page, 'start', 5000);
  await run.pageShot(bare.page, 'no-storage');
  w.check(shot.countBright(w.PANEL_ROWS) < 5, 'the panel of a new visit shows rows');
  const notice = await bare.page.locator('#notice').innerText();
  w.check(/nicht gespeichert/.test(notice), 'the notice says ' + JSON.stringify(notice));
  w.check(warnings.some((text) => text === 'Datenbankfehler: IndexedDB fehlt'),
    'no report of the missing storage: ' + JSON.stringify(warnings));
  w.check(await bare.page.locator('#ended').isHidden(), 'the game stopped without storage');
  await run.checkPrivacyAndErrors(bare, server.origin);
});
