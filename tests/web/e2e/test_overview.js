// The overview on a tablet without keys: 24 children's records (and a name with only a
// highscore) in the browser's saved score database; the page's button "Übersicht" opens the
// overview, twenty names on its first page, the most recently practised first; the overview's
// own buttons (arrows, pages, "Öffnen", "Bericht", "Startseite", each big enough for a finger)
// move the highlight, turn the pages and open a child's Lernstand, whose "Übersicht" goes
// back; a tap on a row of the game opens that child's; "Bericht" offers the child's report and
// the overview's as downloads of the right name and content, which the page's policy allows,
// and the game says so on its page. Each report, opened on a page of its own that may fetch
// nothing, prints to A4 as a PDF (kept with the artifacts), a page for each kind at least.
'use strict';

const fs = require('fs');
const path = require('path');
const w = require('./web_support');

const TABLET = { viewport: { width: 1024, height: 768 }, hasTouch: true, isMobile: true };
const FINGER = 44;
const GREEN = [0x5c, 0xc1, 0x5a];
const YELLOW = [0xf2, 0xc2, 0x30];
const RED = [0xe8, 0x74, 0x5a];
const GOLD = [0xf2, 0xc2, 0x30];
const BOARD = [0x0f, 0x16, 0x30];
const STRIPE = [0x16, 0x20, 0x40];
const ROW_TOP = 106;
const ROW_HEIGHT = 20;
const ROW_LEFT = 46;
const PLUS_LEFT = 300;
const NOTICE_CORNER = [31, 519];
const NAMES = ['Mia', 'Ben', 'Emma', 'Paul', 'Hanna', 'Leon', 'Lina', 'Felix', 'Joerg', 'Marie',
  'Noah', 'Lea', 'Elias', 'Clara', 'Finn', 'Ida', 'Jonas', 'Lotta', 'Anton', 'Frieda', 'Karl',
  'Ella', 'Theo', 'Greta'];
const STATES = { green: '3, 0', yellow: '1, 0', red: '0, 2' };
const OVERVIEW_KEYS = ['Startseite', 'Bericht', 'Nach oben', 'Nach unten', 'Öffnen',
  'Seite zurück', 'Seite weiter', 'Menü'];

// The database: Mia practised now (sums of every colour), each next child half a day earlier
// (some sums green, some red); Paul alone has 9 + 9, red; Lena only has a highscore.
function record(now) {
  const rows = [['Mia', 3, 4, 'green', now], ['Mia', 5, 5, 'green', now], ['Mia', 2, 2, 'yellow', now],
    ['Mia', 7, 8, 'red', now], ['Paul', 9, 9, 'red', now - 3 * 43200]];
  NAMES.slice(1).forEach((name, index) => {
    const i = index + 1;
    for (let n = 0; n < 1 + (i % 7); ++n) {
      rows.push([name, 1, n + 1, n % 3 === 2 ? 'red' : 'green', now - i * 43200]);
    }
  });
  return 'CREATE TABLE scores (id INTEGER PRIMARY KEY, name TEXT, score INTEGER DEFAULT 0);\n' +
    'CREATE TABLE practice (name TEXT NOT NULL, kind INTEGER NOT NULL, lhs INTEGER NOT NULL, ' +
    'rhs INTEGER NOT NULL, owner INTEGER NOT NULL, shown INTEGER NOT NULL, answered INTEGER NOT ' +
    'NULL, fell INTEGER NOT NULL, total_ms INTEGER NOT NULL, slowest_ms INTEGER NOT NULL, box ' +
    'INTEGER NOT NULL, needs INTEGER NOT NULL, due INTEGER NOT NULL, learnt INTEGER NOT NULL, ' +
    'seen INTEGER NOT NULL, stamp INTEGER NOT NULL, PRIMARY KEY (name, kind, lhs, rhs, owner)) ' +
    'WITHOUT ROWID;\n' +
    "insert into scores (name, score) values ('Lena', 900);\n" +
    rows.map(([name, left, right, colour, seen]) => `insert into practice values ('${name}', 0, ` +
      `${left}, ${right}, -1, 2, 1, 1, 1000, 1000, ${STATES[colour]}, 0, 0, ${seen}, 1);\n`).join('');
}

function near(colour, expected, tolerance = 8) {
  return colour.every((c, i) => Math.abs(c - expected[i]) <= tolerance);
}

function rowMiddle(row) {
  return ROW_TOP + row * ROW_HEIGHT + ROW_HEIGHT / 2;
}

// The rows whose left edge shows the highlight's gold (two logical pixels wide, which the
// scaled canvas blends with the board beside them).
function highlighted(shot) {
  const rows = [];
  for (let row = 0; row < 20; ++row) {
    if ([ROW_LEFT, ROW_LEFT + 1].some((x) => near(shot.logicalPixel(x, rowMiddle(row)), GOLD, 40))) {
      rows.push(row);
    }
  }
  return rows;
}

async function waitShot(run, page, what, test) {
  return w.waitUntil(async () => {
    const shot = await run.shot(page, 'wait');
    return test(shot) ? shot : null;
  }, 10000, what, 100);
}

// The table cell of a sum on the Lernstand page (row: first number, column: second).
function sumCell(row, column) {
  return [50 + (column - 1) * 70 + 7, 106 + (row - 1) * 40 + 6];
}

// Opens a report's HTML on a page of its own, where any request is refused and counted, and
// prints it to a PDF on A4, kept with the artifacts; checks that it fetched nothing and
// printed on A4 pages, at least `fewest` of them.
async function printReport(run, browser, html, label, fewest) {
  w.check(!/<script|<link|<img|<iframe|src=|url\(/i.test(html), label + ': scripts or fetches in ' + html);
  const context = await browser.newContext({ javaScriptEnabled: false });
  const page = await context.newPage();
  const requests = [];
  await page.route('**/*', (route) => {
    requests.push(route.request().url());
    route.abort();
  });
  await page.setContent(html, { waitUntil: 'load' });
  const pdf = await page.pdf({ preferCSSPageSize: true, printBackground: true });
  await context.close();
  fs.writeFileSync(path.join(run.artifacts, label + '.pdf'), pdf);
  const text = pdf.toString('latin1');
  const pages = (text.match(/\/Type\s*\/Page[^s]/g) || []).length;
  const sizes = [...text.matchAll(/\/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\]/g)];
  run.log(`${label}: ${pages} pages, ${pdf.length} bytes`);
  w.check(requests.length === 0, label + ' fetched ' + requests.join(', '));
  w.check(pages >= fewest, `${label} printed on ${pages} pages, fewer than ${fewest}`);
  w.check(sizes.length > 0 && sizes.every(([, width, height]) =>
    Math.abs(width - 595.3) < 2 && Math.abs(height - 841.9) < 2),
  label + ' is not on A4: ' + sizes.map((size) => size.slice(1).join(' x ')).join(', '));
}

function today() {
  const now = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
}

w.main('overview', async (run) => {
  const server = await w.serve(run.options.site);
  run.onCleanup(() => server.close());
  const browser = await run.browser();
  const watch = await run.page(browser, TABLET);
  const page = watch.page;

  await run.openGame(watch, server.origin);
  await run.waitScreen(page, 'start', 5000);
  const file = path.join(run.tempDir('db'), 'record.db');
  w.sqlite(file, record(Math.floor(Date.now() / 1000)));
  await w.saveDatabase(page, fs.readFileSync(file));
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.firstFrameAt !== undefined, null,
    { timeout: 20000 });
  await run.waitScreen(page, 'start', 5000);

  const button = (name) => page.getByRole('button', { name, exact: true });
  const screen = () => page.evaluate(() => document.getElementById('game-area').dataset.screen);
  const waitScreenName = (name) => w.waitUntil(async () => (await screen()) === name, 5000,
    'the page told of the screen ' + name);

  // The overview: Mia first, her sums green, green, yellow, red; the first row chosen.
  await button('Übersicht').tap();
  await waitScreenName('uebersicht');
  const first = await waitShot(run, page, 'the overview', (shot) =>
    near(shot.logicalPixel(PLUS_LEFT + 3, rowMiddle(0)), GREEN));
  for (const [x, colour] of [[12, GREEN], [19, YELLOW], [26, RED]]) {
    const seen = first.logicalPixel(PLUS_LEFT + x, rowMiddle(0));
    w.check(near(seen, colour), `Mia's sums at ${x}: ${seen}, not ${colour}`);
  }
  w.check(highlighted(first).join() === '0', 'highlighted rows: ' + highlighted(first));
  await run.pageShot(page, 'tablet-overview');
  for (const name of OVERVIEW_KEYS) {
    w.check(await button(name).count() === 1, 'no single button named ' + JSON.stringify(name));
    const box = await button(name).boundingBox();
    w.check(box.width >= FINGER && box.height >= FINGER,
      JSON.stringify(name) + ' is too small for a finger: ' + JSON.stringify(box));
  }

  // The arrows and pages: the second page has four rows, the fourth chosen.
  for (let i = 0; i < 3; ++i) {
    await button('Nach unten').tap();
  }
  await waitShot(run, page, 'the fourth row chosen', (shot) => highlighted(shot).join() === '3');
  await button('Seite weiter').tap();
  await waitShot(run, page, 'the second page', (shot) =>
    near(shot.logicalPixel(ROW_LEFT + 4, rowMiddle(5)), BOARD) && highlighted(shot).join() === '3');
  await run.pageShot(page, 'tablet-overview-page-2');
  await button('Seite zurück').tap();
  await button('Nach oben').tap();
  await button('Nach unten').tap();
  await waitShot(run, page, 'the first page again', (shot) =>
    near(shot.logicalPixel(ROW_LEFT + 4, rowMiddle(5)), STRIPE) && highlighted(shot).join() === '3');

  // "Öffnen": Paul's Lernstand (9 + 9 red); "Bericht" downloads his report.
  await button('Öffnen').tap();
  await waitScreenName('uebersicht-name');
  await waitShot(run, page, "Paul's Lernstand", (shot) => near(shot.logicalPixel(...sumCell(9, 9)), RED));
  await run.pageShot(page, 'tablet-lernstand-from-overview');
  const [child] = await Promise.all([page.waitForEvent('download'), button('Bericht').tap()]);
  w.check(child.suggestedFilename() === `Quorbel-Lernstand-Paul-${today()}.html`,
    'the download is named ' + child.suggestedFilename());
  const childHtml = fs.readFileSync(await child.path(), 'utf8');
  w.check(childHtml.includes('<h1>Lernstand von Paul</h1>') &&
    childHtml.includes('<td class="m-practise"><span class="mark">!</span>9 + 9</td>'),
  "the download is not Paul's report");
  await waitShot(run, page, 'the notice of the download', (shot) =>
    near(shot.logicalPixel(...NOTICE_CORNER), GOLD));
  await run.pageShot(page, 'tablet-lernstand-report');
  await printReport(run, browser, childHtml, 'report-paul',
    (childHtml.match(/<section class="kind">/g) || []).length);

  // "Übersicht" goes back; a tap on Mia's row of the game opens her Lernstand.
  await button('Übersicht').tap();
  await waitScreenName('uebersicht');
  await waitShot(run, page, 'the overview again', (shot) => highlighted(shot).join() === '3');
  const canvas = await page.locator('#canvas').boundingBox();
  await page.locator('#canvas').tap({ position: {
    x: (200 * canvas.width) / w.LOGICAL_W, y: (rowMiddle(0) * canvas.height) / w.LOGICAL_H } });
  await waitScreenName('uebersicht-name');
  await waitShot(run, page, "Mia's Lernstand", (shot) => near(shot.logicalPixel(...sumCell(7, 8)), RED) &&
    near(shot.logicalPixel(...sumCell(3, 4)), GREEN));
  await button('Übersicht').tap();
  await waitScreenName('uebersicht');

  // The overview's report: every child, the most recent first, Lena not.
  const [overview] = await Promise.all([page.waitForEvent('download'), button('Bericht').tap()]);
  w.check(overview.suggestedFilename() === `Quorbel-Uebersicht-${today()}.html`,
    'the download is named ' + overview.suggestedFilename());
  const html = fs.readFileSync(await overview.path(), 'utf8');
  const rows = html.split('<tr><td class="name">').slice(1).map((row) => row.split('<')[0]);
  w.check(rows.join() === NAMES.join(), 'the report lists ' + rows.join());
  await waitShot(run, page, 'the notice of the overview\'s download', (shot) =>
    near(shot.logicalPixel(...NOTICE_CORNER), GOLD));
  await run.pageShot(page, 'tablet-overview-report');
  await printReport(run, browser, html, 'report-overview', 1);

  await button('Startseite').tap();
  await run.waitScreen(page, 'start', 5000);
  await run.checkPrivacyAndErrors(watch, server.origin);
});
