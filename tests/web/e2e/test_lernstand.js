// The Lernstand page in the browser: a child's record put into the browser's saved score
// database (the same record as the desktop tests, in the table of the version before the
// learning state), F3 on the start page shows the sums' table with each problem's cell in
// its colour and mark (none on a grey cell), F12 and F11 the differences of the largest
// range, the hardest first, F3 goes back; then the page's button "Daten löschen", after its
// question, empties the highscores and the Lernstand saved in this browser.
'use strict';

const fs = require('fs');
const path = require('path');
const w = require('./web_support');

// The cells' colours, as the legend shows them.
const GREEN = [0x5c, 0xc1, 0x5a];
const YELLOW = [0xf2, 0xc2, 0x30];
const RED = [0xe8, 0x74, 0x5a];
const GREY = [0x6b, 0x73, 0x90];
const BOARD = [50, 106, 700, 400];

const RECORD = `
create table scores (id INTEGER PRIMARY KEY, name TEXT, score INTEGER DEFAULT 0);
CREATE TABLE practice (name TEXT NOT NULL, kind INTEGER NOT NULL, lhs INTEGER NOT NULL, rhs INTEGER NOT NULL, shown INTEGER NOT NULL, answered INTEGER NOT NULL, fell INTEGER NOT NULL, total_ms INTEGER NOT NULL, slowest_ms INTEGER NOT NULL, stamp INTEGER NOT NULL, PRIMARY KEY (name, kind, lhs, rhs)) WITHOUT ROWID;
insert into scores (name, score) values ('Mia', 1200);
insert into practice values ('Mia', 0, 3, 4, 3, 3, 0, 6000, 2500, 1);
insert into practice values ('Mia', 0, 5, 5, 2, 2, 0, 14000, 8000, 1);
insert into practice values ('Mia', 0, 7, 8, 2, 0, 2, 0, 0, 1);
insert into practice values ('Mia', 0, 9, 6, 2, 1, 1, 3000, 3000, 1);
insert into practice values ('Mia', 1, 15, 8, 3, 1, 2, 4000, 4000, 1);
insert into practice values ('Mia', 1, 30, 5, 1, 1, 0, 3000, 3000, 1);
insert into practice values ('Ole', 0, 1, 1, 1, 1, 0, 900, 900, 1);
`;
const SUM_CELLS = [[3, 4, GREEN], [5, 5, YELLOW], [7, 8, RED], [9, 6, RED], [1, 1, GREY],
  [4, 3, GREY], [10, 10, GREY]];

function tableCell(row, column) {
  return [BOARD[0] + (column - 1) * 70 + 7, BOARD[1] + (row - 1) * 40 + 6];
}

function listCell(index) {
  const width = Math.floor(BOARD[2] / 8);
  const height = Math.floor((BOARD[3] - 26) / 5);
  return [BOARD[0] + (index % 8) * width + 7, BOARD[1] + 26 + Math.floor(index / 8) * height + 6];
}

function near(colour, expected, tolerance = 8) {
  return colour.every((c, i) => Math.abs(c - expected[i]) <= tolerance);
}

// Points of the cells' dark text inside a table cell's mark column (its left 16 pixels,
// clear of the gaps between the cells, which the scaled canvas blurs).
const DARK_TEXT = [0x1d, 0x27, 0x44];
function markPoints(shot, row, column) {
  const x = BOARD[0] + (column - 1) * 70 + 4;
  const y = BOARD[1] + (row - 1) * 40 + 5;
  let count = 0;
  for (let dy = 0; dy < 28; ++dy) {
    for (let dx = 0; dx < 14; ++dx) {
      count += near(shot.logicalPixel(x + dx, y + dy), DARK_TEXT, 40) ? 1 : 0;
    }
  }
  return count;
}

async function waitColour(run, page, point, colour, what) {
  return w.waitUntil(async () => {
    const shot = await run.shot(page, 'wait-colour');
    return near(shot.logicalPixel(point[0], point[1]), colour) ? shot : null;
  }, 10000, what, 100);
}

w.main('lernstand', async (run) => {
  const server = await w.serve(run.options.site);
  run.onCleanup(() => server.close());
  const browser = await run.browser();
  const watch = await run.page(browser);
  const page = watch.page;

  // A first start makes the browser's store; the record goes in, and the page starts again.
  await run.openGame(watch, server.origin);
  await run.waitScreen(page, 'start', 5000);
  const file = path.join(run.tempDir('db'), 'record.db');
  w.sqlite(file, RECORD);
  await w.saveDatabase(page, fs.readFileSync(file));
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.firstFrameAt !== undefined, null,
    { timeout: 20000 });
  await run.waitScreen(page, 'start', 5000);

  await page.keyboard.type('Mia');
  await page.keyboard.press('F3');
  const sums = await waitColour(run, page, tableCell(3, 4), GREEN, 'the Lernstand page');
  await run.pageShot(page, 'lernstand-sums');
  for (const [row, column, colour] of SUM_CELLS) {
    const seen = sums.logicalPixel(...tableCell(row, column));
    w.check(near(seen, colour), `sum ${row} + ${column}: ${seen}, not ${colour}`);
    const marked = markPoints(sums, row, column);
    w.check(colour === GREY ? marked === 0 : marked > 6,
      `sum ${row} + ${column}: ${marked} points of a mark`);
  }

  await page.keyboard.press('F12');
  await page.keyboard.press('F11');
  const differences = await waitColour(run, page, listCell(0), RED, 'the differences, hardest first');
  await run.pageShot(page, 'lernstand-differences-99');
  w.check(near(differences.logicalPixel(...listCell(1)), GREEN), '30 - 5 is not second, green');

  await page.keyboard.press('F3');
  await run.waitScreen(page, 'start', 5000);

  // The button in the menu, and its question (the test's page answers every question with yes): both tables
  // empty in the browser's store, and the page starts afresh.
  const reloaded = page.waitForNavigation({ timeout: 20000 });
  await page.locator('#menu-open').click();
  await page.locator('#clear-data').click();
  await reloaded;
  await page.waitForFunction(() => window.Module && Module.firstFrameAt !== undefined, null,
    { timeout: 20000 });
  const counts = await w.savedQuery(page, path.join(run.tempDir('after'), 'scores.db'),
    'select (select count(*) from scores) || \',\' || (select count(*) from practice);');
  w.check(counts === '0,0', 'after clearing the tables hold ' + counts);
  w.check(watch.dialogs.length === 1 && /Lernstand/.test(watch.dialogs[0]),
    'the questions asked: ' + JSON.stringify(watch.dialogs));
  await run.checkPrivacyAndErrors(watch, server.origin);
});
