// The page without the network and its updates, with the service worker allowed: after one
// visit the network goes, and the page loads from the browser's cache and a game starts
// (the time to its first frame so is printed). Then the server gets a new build of the
// folder: the open page stays on the old set; an update whose files are not all there does
// not replace it; once they are and the old page is closed, the next visit has the new set
// only (every file it loads, the one cache the browser keeps) and plays offline too.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const w = require('./web_support');

// The folder of another build: the same parts with the page's style changed by a comment.
function newBuild(run, label) {
  const parts = run.tempDir('parts-' + label);
  const site = run.tempDir('site-' + label);
  fs.cpSync(run.options.parts, parts, { recursive: true });
  fs.appendFileSync(path.join(parts, 'quorbel-page.css'), '\n/* build ' + label + ' */\n');
  childProcess.execFileSync(run.options.python, [run.options['make-site'], parts, site],
    { stdio: ['ignore', 'ignore', 'inherit'] });
  return site;
}

function versionOf(site) {
  const page = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
  return /<meta name="quorbel-version" content="([0-9a-f]+)">/.exec(page)[1];
}

// The files of a folder that the worker keeps (all but index.html, the worker, the licences).
function setOf(site) {
  return fs.readdirSync(site).filter((name) =>
    name !== 'index.html' && name !== 'quorbel-sw.js' && name !== 'licenses').sort();
}

w.main('offline', async (run) => {
  w.check(run.options.parts && run.options['make-site'], 'no --parts or --make-site given');
  const first = run.tempDir('site-first');
  fs.cpSync(run.options.site, first, { recursive: true });
  const server = await w.serve(first);
  run.onCleanup(() => server.close());
  const browser = await run.browser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 },
    serviceWorkers: 'allow' });
  run.onCleanup(() => context.close());

  // A new page of the context, opened and waited for until the start page shows: the page,
  // the files it asked for, its first frame's time and the version of its set.
  const open = async (label) => {
    const page = await context.newPage();
    const requests = [];
    const problems = [];
    page.on('request', (request) => requests.push(new URL(request.url()).pathname.slice(1)));
    page.on('pageerror', (error) => problems.push(error.message));
    await page.goto(server.origin + '/', { waitUntil: 'load' });
    const firstFrameAt = await page.waitForFunction(
      () => window.Module && Module.firstFrameAt, null, { timeout: 20000 })
      .then((handle) => handle.jsonValue());
    await run.waitScreen(page, 'start', 5000);
    await run.pageShot(page, label);
    w.check(problems.length === 0, label + ': page errors ' + problems.join('; '));
    const version = await page.locator('meta[name="quorbel-version"]').getAttribute('content');
    return { page, requests, firstFrameAt, version };
  };
  const workerState = (page) => page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    const state = (worker) => (worker ? worker.state : null);
    return registration ? { active: state(registration.active),
      waiting: state(registration.waiting), installing: state(registration.installing) } : {};
  });
  const cached = (page) => page.evaluate(async () => {
    const result = {};
    for (const key of await caches.keys()) {
      const cache = await caches.open(key);
      result[key] = (await cache.keys()).map((request) => new URL(request.url).pathname.slice(1))
        .sort();
    }
    return result;
  });

  // --- one visit, then offline ---
  const v1 = versionOf(first);
  let visit = await open('first-visit');
  await w.waitUntil(async () => (await workerState(visit.page)).active === 'activated', 15000,
    'the service worker');
  const firstCaches = await cached(visit.page);
  w.check(JSON.stringify(Object.keys(firstCaches)) === JSON.stringify(['quorbel-' + v1]),
    'caches after the first visit: ' + JSON.stringify(Object.keys(firstCaches)));
  w.check(JSON.stringify(firstCaches['quorbel-' + v1]) ===
    JSON.stringify(['', ...setOf(first)].sort()), 'the cache holds ' +
    JSON.stringify(firstCaches['quorbel-' + v1]));

  // The home screen: Chromium reads the manifest without errors and finds the page
  // installable (icons of the sizes it asks for, the worker); the icons are PNGs of their
  // stated sizes.
  const cdp = await context.newCDPSession(visit.page);
  const manifest = await cdp.send('Page.getAppManifest');
  w.check(manifest.errors.length === 0, 'manifest errors: ' + JSON.stringify(manifest.errors));
  // (The test's browser contexts are private windows, which Chromium never offers to
  // install: that one reason is left aside.)
  const installability = (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors
    .filter((error) => error.errorId !== 'in-incognito');
  w.check(installability.length === 0, 'not installable: ' + JSON.stringify(installability));
  const icons = JSON.parse(manifest.data).icons.filter((icon) => icon.type === 'image/png');
  const touchIcons = await visit.page.$$eval('link[rel="apple-touch-icon"]', (links) =>
    links.map((link) => ({ src: link.getAttribute('href'), sizes: link.getAttribute('sizes') })));
  w.check(touchIcons.length > 0 && icons.length > 0, 'no PNG icons');
  for (const icon of [...icons, ...touchIcons]) {
    const picture = w.decodePng(fs.readFileSync(path.join(first, icon.src)));
    w.check(icon.sizes === picture.width + 'x' + picture.height,
      icon.src + ' is ' + picture.width + 'x' + picture.height + ', not ' + icon.sizes);
  }
  run.log('manifest: ' + icons.length + ' PNG icons, ' + touchIcons.length + ' touch icons');
  await visit.page.close();

  server.setOffline(true);
  visit = await open('offline');
  run.log('first frame offline ' + Math.round(visit.firstFrameAt) + ' ms after the navigation');
  w.check(visit.version === v1, 'offline: version ' + visit.version);
  await visit.page.keyboard.type('Ida');
  await visit.page.keyboard.press('F5');
  await run.waitScreen(visit.page, 'play', 5000);
  await run.pageShot(visit.page, 'offline-game');

  // --- an update, its files not all there: the old set stays whole ---
  const broken = newBuild(run, 'broken');
  const lost = setOf(broken).find((name) => /^quorbel-page-.*\.css$/.test(name));
  server.setFolder(broken);
  server.failing.set('/' + lost, 'missing');
  server.setOffline(false);
  await visit.page.evaluate(() => navigator.serviceWorker.getRegistration()
    .then((registration) => registration.update()).catch(() => {}));
  await w.waitUntil(async () => {
    const state = await workerState(visit.page);
    return state.installing === null && state.waiting === null;
  }, 15000, 'the broken update to be given up');
  w.check(JSON.stringify(Object.keys(await cached(visit.page))) ===
    JSON.stringify(['quorbel-' + v1]), 'a half update left a cache');
  await visit.page.close();
  visit = await open('after-broken-update');
  w.check(visit.version === v1, 'after a broken update: version ' + visit.version);
  const ours = (name) => name === '' || name === 'quorbel-sw.js' || name.startsWith('licenses/');
  w.check(visit.requests.every((name) => ours(name) || setOf(first).includes(name)),
    'the page loaded files of the broken update: ' + visit.requests.join(' '));

  // --- a whole update: the open page keeps the old set, the next visit has the new one ---
  const second = newBuild(run, 'second');
  const v2 = versionOf(second);
  server.failing.clear();
  server.setFolder(second);
  await visit.page.evaluate(() => navigator.serviceWorker.getRegistration()
    .then((registration) => registration.update()));
  await w.waitUntil(async () => (await workerState(visit.page)).waiting === 'installed', 15000,
    'the new service worker waiting');
  w.check(await visit.page.locator('meta[name="quorbel-version"]').getAttribute('content') === v1,
    'the open page changed its set');
  await visit.page.close();
  visit = await w.waitUntil(async () => {
    const next = await open('second-visit');
    if (next.version === v2) {
      return next;
    }
    await next.page.close();
    return null;
  }, 15000, 'the new set');
  const secondSet = setOf(second);
  w.check(visit.requests.every((name) => ours(name) || secondSet.includes(name)),
    'the new page loaded files not of its set: ' + visit.requests.join(' '));
  const newStyle = secondSet.find((name) => /^quorbel-page-.*\.css$/.test(name));
  w.check(visit.requests.includes(newStyle), 'the new page has not the new style');
  const secondCaches = await cached(visit.page);
  w.check(JSON.stringify(secondCaches) ===
    JSON.stringify({ ['quorbel-' + v2]: ['', ...secondSet].sort() }),
    'the caches after the update: ' + JSON.stringify(secondCaches));
  await visit.page.close();

  server.setOffline(true);
  visit = await open('second-offline');
  w.check(visit.version === v2, 'offline after the update: version ' + visit.version);
  await visit.page.close();
});
