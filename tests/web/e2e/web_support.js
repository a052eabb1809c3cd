// Shared support of the web edition's end-to-end tests: a static server for the built folder
// on this machine's loopback (it logs every request), Debian's Chromium started headless by
// playwright-core with a fresh profile, pictures read from the canvas and from the baked BMP
// files, and the checks every test makes of the page: no page error, no console error, no
// request to another host, no cookie.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { chromium } = require('playwright-core');

const LOGICAL_W = 800;
const LOGICAL_H = 600;
// Places on the game's 800 by 600 screen.
const NAME_AREA = [520, 270, 260, 30];
const SCORE_TEXT = [700, 17, 92, 20];
const GAME_OVER_SCORE = [346, 460, 110, 20];
const PANEL_ROWS = [530, 400, 250, 60];
const HELP_PAGE = [100, 30, 600, 525];

class CheckFailed extends Error {}

function check(condition, message) {
  if (!condition) {
    throw new CheckFailed(message);
  }
}

async function waitUntil(predicate, timeoutMs, what, intervalMs = 50) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await predicate();
    if (value) {
      return value;
    }
    if (Date.now() > end) {
      throw new CheckFailed('timed out after ' + timeoutMs + ' ms waiting for ' + what);
    }
    await new Promise((resolve) => setTimeout(resolve, intervalMs));
  }
}

// --- the server ------------------------------------------------------------------------
const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
};

// Serves `folder` on 127.0.0.1 at a free port, as a plain static host does (no headers of
// its own beyond the type). Every request's path is kept in `requests`. A path in `failing`
// gets the answer it names there: 'missing' a 404, 'cut' a connection closed in the middle
// of the file (the network gone). `setFolder` serves another folder from then on;
// `setOffline(true)` closes every request's connection unanswered, as when the network is
// gone, until `setOffline(false)`.
function serve(folder) {
  let root = path.resolve(folder);
  const requests = [];
  const failing = new Map();
  const state = { offline: false };
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    requests.push(url.pathname);
    const failure = state.offline ? 'offline' : failing.get(url.pathname);
    if (failure === 'offline') {
      request.socket.destroy();
      return;
    }
    if (failure === 'missing') {
      response.writeHead(404).end();
      return;
    }
    if (failure === 'cut') {
      response.writeHead(200, { 'Content-Length': 1000000 });
      response.write(Buffer.alloc(1000), () => request.socket.destroy());
      return;
    }
    let file = path.join(root, path.normalize(decodeURIComponent(url.pathname)));
    if (file !== root && !file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    if (url.pathname.endsWith('/')) {
      file = path.join(file, 'index.html');
    }
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      const type = MIME[path.extname(file)] || 'application/octet-stream';
      response.writeHead(200, { 'Content-Type': type, 'Content-Length': body.length });
      response.end(body);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const origin = 'http://127.0.0.1:' + server.address().port;
      const stop = () => new Promise((done) => {
        server.close(done);
        server.closeAllConnections();
      });
      resolve({ origin, requests, failing, close: stop, stop,
        setFolder: (other) => { root = path.resolve(other); },
        setOffline: (offline) => { state.offline = offline; } });
    });
  });
}

// --- pictures ---------------------------------------------------------------------------
// An RGB picture, 3 bytes a pixel, rows top to bottom.
class Picture {
  constructor(width, height, data) {
    this.width = width;
    this.height = height;
    this.data = data;
  }

  pixel(x, y) {
    const i = (y * this.width + x) * 3;
    return [this.data[i], this.data[i + 1], this.data[i + 2]];
  }

  // The pixel of this shot of the whole canvas where the logical point x, y is shown.
  logicalPixel(x, y) {
    const sx = Math.min(this.width - 1, Math.floor(((x + 0.5) * this.width) / LOGICAL_W));
    const sy = Math.min(this.height - 1, Math.floor(((y + 0.5) * this.height) / LOGICAL_H));
    return this.pixel(sx, sy);
  }

  // Mean difference per channel between this shot of the canvas and a logical picture,
  // over a grid of points inside the logical rectangle.
  sampleDifference(picture, rect = [0, 0, LOGICAL_W, LOGICAL_H], step = 8, origin = [0, 0]) {
    let total = 0;
    let count = 0;
    for (let y = rect[1] + step / 2; y < rect[1] + rect[3]; y += step) {
      for (let x = rect[0] + step / 2; x < rect[0] + rect[2]; x += step) {
        const a = this.logicalPixel(x, y);
        const b = picture.pixel(x - origin[0], y - origin[1]);
        total += Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]);
        count += 3;
      }
    }
    return total / count;
  }

  // Mean difference per channel between two shots of the canvas (of any sizes) over a grid
  // of logical points inside the rectangle.
  logicalDifference(other, rect, step = 2) {
    let total = 0;
    let count = 0;
    for (let y = rect[1] + step / 2; y < rect[1] + rect[3]; y += step) {
      for (let x = rect[0] + step / 2; x < rect[0] + rect[2]; x += step) {
        const a = this.logicalPixel(x, y);
        const b = other.logicalPixel(x, y);
        total += Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]);
        count += 3;
      }
    }
    return total / count;
  }

  // Logical points of the rectangle (every other one) where two shots of the canvas differ
  // by more than `tolerance` in some channel.
  countDifferent(other, rect, tolerance = 48) {
    let count = 0;
    for (let y = rect[1]; y < rect[1] + rect[3]; y += 2) {
      for (let x = rect[0]; x < rect[0] + rect[2]; x += 2) {
        const a = this.logicalPixel(x, y);
        const b = other.logicalPixel(x, y);
        if (Math.max(Math.abs(a[0] - b[0]), Math.abs(a[1] - b[1]), Math.abs(a[2] - b[2])) > tolerance) {
          ++count;
        }
      }
    }
    return count;
  }

  // Near-white points (rendered text is opaque white) in a logical rectangle, sampled
  // every other logical pixel.
  countBright(rect, level = 200) {
    let count = 0;
    for (let y = rect[1]; y < rect[1] + rect[3]; y += 2) {
      for (let x = rect[0]; x < rect[0] + rect[2]; x += 2) {
        const [r, g, b] = this.logicalPixel(x, y);
        if (Math.min(r, g, b) >= level) {
          ++count;
        }
      }
    }
    return count;
  }
}

// A PNG of 8-bit RGB or RGBA without interlacing, as Chromium's screenshots are.
function decodePng(buffer) {
  check(buffer.readUInt32BE(0) === 0x89504e47, 'not a PNG');
  let offset = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const chunks = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString('ascii', offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      check(body[8] === 8 && body[12] === 0, 'PNG of an unexpected depth or interlace');
      channels = { 2: 3, 6: 4 }[body[9]];
      check(channels, 'PNG of an unexpected colour type ' + body[9]);
    } else if (type === 'IDAT') {
      chunks.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  const rows = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? rows[y * stride + i - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const upLeft = y > 0 && i >= channels ? rows[(y - 1) * stride + i - channels] : 0;
      let value = line[i];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      rows[y * stride + i] = value & 0xff;
    }
  }
  const data = Buffer.alloc(width * height * 3);
  for (let p = 0; p < width * height; ++p) {
    rows.copy(data, p * 3, p * channels, p * channels + 3);
  }
  return new Picture(width, height, data);
}

// A 24-bit BMP, as the game's baker writes them (rows bottom to top, BGR, padded to 4).
function readBmp(file) {
  const bytes = fs.readFileSync(file);
  const start = bytes.readUInt32LE(10);
  const width = bytes.readInt32LE(18);
  const height = bytes.readInt32LE(22);
  check(bytes.readUInt16LE(28) === 24, file + ' is not a 24-bit BMP');
  const stride = Math.ceil((width * 3) / 4) * 4;
  const data = Buffer.alloc(width * Math.abs(height) * 3);
  for (let y = 0; y < Math.abs(height); ++y) {
    const row = start + (height > 0 ? Math.abs(height) - 1 - y : y) * stride;
    for (let x = 0; x < width; ++x) {
      data[(y * width + x) * 3] = bytes[row + x * 3 + 2];
      data[(y * width + x) * 3 + 1] = bytes[row + x * 3 + 1];
      data[(y * width + x) * 3 + 2] = bytes[row + x * 3];
    }
  }
  return new Picture(width, Math.abs(height), data);
}

// --- one test run -----------------------------------------------------------------------
class Run {
  constructor(name, options) {
    this.name = name;
    this.options = options;
    this.artifacts = path.join(options.artifacts, name);
    fs.rmSync(this.artifacts, { recursive: true, force: true });
    fs.mkdirSync(this.artifacts, { recursive: true });
    this.shots = 0;
    this.pages = [];
    this.cleanups = [];
    this.references = {};
  }

  log(text) {
    const line = '[' + this.name + '] ' + text;
    console.log(line);
    fs.appendFileSync(path.join(this.artifacts, 'log.txt'), line + '\n');
  }

  // The background pictures of the three screens and the help page, from the data folder.
  reference(kind) {
    const files = { start: 'startpage.bmp', play: 'baum.bmp', gameover: 'gameover2.bmp',
      help: 'helpscreen.bmp' };
    if (!this.references[kind]) {
      this.references[kind] = readBmp(path.join(this.options.stage, 'ImgData', files[kind]));
    }
    return this.references[kind];
  }

  onCleanup(fn) {
    this.cleanups.push(fn);
  }

  tempDir(label) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorbel-web-' + label + '-'));
    this.onCleanup(() => fs.rmSync(dir, { recursive: true, force: true }));
    return dir;
  }

  // A browser of its own (a fresh profile: an empty cache and no stored data); with
  // { autoplay: false } it keeps the browser's own rule that sound starts only after a tap.
  async browser({ autoplay = true } = {}) {
    const browser = await chromium.launch({
      executablePath: this.options.chromium,
      headless: true,
      args: [
        '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        // WebGL on the CPU (SwiftShader): the machine has no graphics processor.
        '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
        // Sound without a sound device and without a tap first; or, as a browser does for
        // a site the visitor has not used before, only after a tap (headless Chromium would
        // allow it at once).
        autoplay ? '--autoplay-policy=no-user-gesture-required'
          : '--autoplay-policy=user-gesture-required',
      ],
      // playwright-core would switch the rule off on its own.
      ignoreDefaultArgs: autoplay ? [] : ['--autoplay-policy=no-user-gesture-required'],
    });
    this.onCleanup(() => browser.close());
    return browser;
  }

  // A page in a new context of `browser`, watched for errors, foreign requests and dialogs.
  async page(browser, contextOptions = {}) {
    const context = await browser.newContext({
      viewport: { width: 1280, height: 800 },
      deviceScaleFactor: 1,
      serviceWorkers: 'block',
      ...contextOptions,
    });
    const page = await context.newPage();
    const watch = { context, page, problems: [], requests: [], dialogs: [], navigations: 0 };
    page.on('console', (message) => {
      fs.appendFileSync(path.join(this.artifacts, 'console.txt'),
        message.type() + ': ' + message.text() + '\n');
      if (message.type() === 'error') {
        watch.problems.push('console error: ' + message.text());
      }
    });
    page.on('pageerror', (error) => watch.problems.push('page error: ' + error.message));
    page.on('request', (request) => watch.requests.push(request.url()));
    page.on('dialog', (dialog) => {
      watch.dialogs.push(dialog.message());
      this.log('dialog: ' + JSON.stringify(dialog.message()));
      dialog.accept().catch(() => {});
    });
    page.on('framenavigated', (frame) => {
      if (frame === page.mainFrame()) {
        watch.navigations += 1;
      }
    });
    this.pages.push(watch);
    return watch;
  }

  // What every page must have kept to: no page or console error, nothing asked of another
  // host, no cookie.
  async checkPrivacyAndErrors(watch, origin) {
    check(watch.problems.length === 0, 'problems on the page:\n  ' + watch.problems.join('\n  '));
    const foreign = watch.requests.filter((url) => !url.startsWith(origin + '/') &&
      !url.startsWith('data:'));
    check(foreign.length === 0, 'requests to other hosts: ' + foreign.join(', '));
    const cookies = await watch.context.cookies();
    check(cookies.length === 0, 'cookies: ' + JSON.stringify(cookies));
  }

  // A shot of the canvas as shown, kept as a numbered file; the picture for checks.
  async shot(page, label) {
    const png = await page.locator('#canvas').screenshot({ animations: 'allow' });
    this.shots += 1;
    fs.writeFileSync(path.join(this.artifacts,
      String(this.shots).padStart(2, '0') + '-' + label + '.png'), png);
    return decodePng(png);
  }

  // A shot of the whole page (for the eye), kept as a numbered file.
  async pageShot(page, label) {
    this.shots += 1;
    await page.screenshot({
      path: path.join(this.artifacts, String(this.shots).padStart(2, '0') + '-' + label + '.png'),
    });
  }

  // Which background the canvas shows: the nearest of the three screens' pictures.
  screenKind(shot) {
    const scores = {};
    for (const kind of ['start', 'play', 'gameover']) {
      scores[kind] = shot.sampleDifference(this.reference(kind), undefined, 16);
    }
    return Object.keys(scores).reduce((a, b) => (scores[a] <= scores[b] ? a : b));
  }

  async waitScreen(page, kind, timeoutMs) {
    return waitUntil(async () => {
      const shot = await this.shot(page, 'wait-' + kind);
      return this.screenKind(shot) === kind ? shot : null;
    }, timeoutMs, 'the ' + kind + ' screen', 100);
  }

  // Opens the page and waits for the game's first frame; the milliseconds from the start of
  // the navigation to that frame (the page's own clock).
  async openGame(watch, origin) {
    await watch.page.goto(origin + '/', { waitUntil: 'load' });
    await watch.page.waitForFunction(() => window.Module && Module.firstFrameAt !== undefined,
      null, { timeout: 20000 });
    return watch.page.evaluate(() => Module.firstFrameAt);
  }
}

// The page's side of speedUpClock, run before the page's own scripts (a browser driver that
// has no context, such as puppeteer, installs it with evaluateOnNewDocument).
function fastClock({ scale, most }) {
  const real = performance.now.bind(performance);
  let lastReal = real();
  let clock = lastReal * scale;
  let left = most;
  const frame = () => {
    left = most;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  performance.now = () => {
    const now = real();
    const step = Math.min((now - lastReal) * scale, left);
    lastReal = now;
    left -= step;
    clock += step;
    return clock;
  };
}

// Makes the game's clock (SDL's ticks, from performance.now) in every page of the context run
// `scale` times as fast, moving on by no more than `most` milliseconds from one display frame
// to the next (Infinity: no such limit); the frames still come with the display.
async function speedUpClock(context, scale, most) {
  await context.addInitScript(fastClock,
    { scale, most: most === Infinity ? Number.MAX_VALUE : most });
}

// Runs one test script: reads the folders from the command line, starts the server, runs
// `body` and reports, keeping the artifacts of a failed run (or of every run with
// QUORBEL_E2E_KEEP_ARTIFACTS=1).
function main(name, body) {
  const options = { site: null, stage: null, chromium: null, artifacts: null, packager: null,
    python: 'python3' };
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i += 2) {
    options[argv[i].replace(/^--/, '')] = argv[i + 1];
  }
  for (const key of ['site', 'stage', 'chromium', 'artifacts']) {
    if (!options[key]) {
      console.error('usage: ' + name + ' --site DIR --stage DIR --chromium FILE --artifacts DIR');
      process.exit(2);
    }
  }
  const run = new Run(name, options);
  (async () => {
    let failed = null;
    try {
      await body(run);
    } catch (error) {
      failed = error;
    }
    for (const cleanup of run.cleanups.reverse()) {
      try {
        await cleanup();
      } catch (error) {
        run.log('cleanup: ' + error.message);
      }
    }
    if (failed) {
      run.log('FAILED: ' + (failed instanceof CheckFailed ? failed.message : failed.stack));
      console.log(name + ': artifacts in ' + run.artifacts);
      process.exit(1);
    }
    if (process.env.QUORBEL_E2E_KEEP_ARTIFACTS !== '1') {
      fs.rmSync(run.artifacts, { recursive: true, force: true });
    }
    console.log(name + ': passed');
    process.exit(0);
  })();
}

// Puts the database file into the browser's saved folder (IDBFS's store in IndexedDB), with
// the folders above it, as the game saves them; the game reads it at its next start.
async function saveDatabase(page, bytes) {
  await page.evaluate((contents) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/appdata');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const store = db.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
      const now = new Date();
      store.put({ timestamp: now, mode: 0o40777 }, '/appdata/Quorbel');
      store.put({ timestamp: now, mode: 0o40777 }, '/appdata/Quorbel/score');
      const put = store.put({ timestamp: now, mode: 0o100666, contents: new Uint8Array(contents) },
        '/appdata/Quorbel/score/scores.db');
      put.onsuccess = () => resolve();
      put.onerror = () => reject(put.error);
    };
  }), Array.from(bytes));
}

// The SQLite database the game keeps in the browser (IDBFS's copy in IndexedDB), written to
// a file; null when there is none.
async function savedDatabase(page, file) {
  const bytes = await page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/appdata');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) {
        resolve(null);
        return;
      }
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA')
        .get('/appdata/Quorbel/score/scores.db');
      get.onsuccess = () => resolve(get.result ? Array.from(get.result.contents) : null);
      get.onerror = () => reject(get.error);
    };
  }));
  if (bytes === null) {
    return null;
  }
  fs.writeFileSync(file, Buffer.from(bytes));
  return file;
}

// What sqlite3 prints for `sql` on the database the game keeps in the browser (written to
// `file`); null when there is none.
async function savedQuery(page, file, sql) {
  const saved = await savedDatabase(page, file);
  return saved ? sqlite(saved, sql) : null;
}

// The game's files as the folder's index.html names them (their names carry their content's
// hash): game and data (the scripts), wasm and package (compressed).
function gameFiles(site) {
  const page = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
  const files = {};
  for (const key of ['game', 'wasm', 'data', 'package']) {
    const found = new RegExp('data-' + key + '="([^"]+)"').exec(page);
    check(found, 'index.html names no ' + key + ' file');
    files[key] = found[1];
  }
  return files;
}

function sqlite(file, query) {
  return childProcess.execFileSync('sqlite3', [file, query], { encoding: 'utf8' }).trim();
}

module.exports = {
  LOGICAL_W, LOGICAL_H, NAME_AREA, SCORE_TEXT, GAME_OVER_SCORE, PANEL_ROWS, HELP_PAGE,
  check, waitUntil, serve, decodePng, readBmp, Picture, main, savedQuery, saveDatabase, sqlite,
  gameFiles, speedUpClock, fastClock,
};
