// Sound under the browser's own rule (no autoplay switch): the game's audio waits for the
// first tap, runs after a tap on a page button, and the sound key in the menu turns it off
// and on; off is remembered in this browser across a reload. Headless Chromium lets audio
// run without a tap whatever its switches say, so the page gets the rule a browser applies to
// a site the visitor has not used: an audio context starts suspended and resumes only while
// the page handles a real tap, click or key (it also reports a user's activation without
// one, so that is not asked).
'use strict';

const w = require('./web_support');

const TABLET = { viewport: { width: 1024, height: 768 }, hasTouch: true, isMobile: true };

w.main('sound', async (run) => {
  const server = await w.serve(run.options.site);
  run.onCleanup(() => server.close());
  const browser = await run.browser({ autoplay: false });
  const watch = await run.page(browser, TABLET);
  const page = watch.page;
  await watch.context.addInitScript(() => {
    let gesture = false;
    for (const type of ['pointerdown', 'pointerup', 'touchend', 'mousedown', 'click', 'keydown']) {
      window.addEventListener(type, (event) => {
        if (event.isTrusted) {
          gesture = true;
          setTimeout(() => { gesture = false; }, 0);
        }
      }, { capture: true });
    }
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(...options) {
        super(...options);
        // Headless Chromium starts it on its own a moment later: held until a tap allows it.
        this.allowed = false;
        this.addEventListener('statechange', () => {
          if (this.state === 'running' && !this.allowed) {
            super.suspend();
          }
        });
        super.suspend();
      }

      resume() {
        if (!gesture) {
          return Promise.reject(new DOMException('Not allowed before a tap', 'NotAllowedError'));
        }
        this.allowed = true;
        return super.resume();
      }
    };
  });
  const state = () => page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext &&
    Module.SDL2.audioContext.state);
  const tap = (name) => page.getByRole('button', { name, exact: true }).tap();

  await run.openGame(watch, server.origin);
  await run.waitScreen(page, 'start', 5000);
  // The context's own suspension takes a moment.
  await w.waitUntil(async () => (await state()) === 'suspended', 5000, 'no sound before a tap');

  await tap('Hilfe');
  await w.waitUntil(async () => (await state()) === 'running', 5000, 'the sound after a tap');
  await tap('Hilfe');

  // Off in the menu: it stops, and stays off after a reload and another tap.
  await tap('Menü');
  await tap('Ton');
  await w.waitUntil(async () => (await state()) !== 'running', 5000, 'the sound off');
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => Module.firstFrameAt !== undefined, null, { timeout: 20000 });
  await tap('Menü');
  w.check(await page.getByRole('button', { name: 'Ton' }).getAttribute('aria-pressed') === 'false',
    'the sound key does not show off after the reload');
  await run.pageShot(page, 'menu-sound-off');
  await tap('Zurück zum Spiel');
  await tap('Hilfe');
  // SDL resumes the context at the tap and the page suspends it again at once: a moment of
  // 'running' between the two is no fault, a context that keeps running is.
  await page.waitForTimeout(1500);
  await w.waitUntil(async () => (await state()) !== 'running', 3000,
    'the sound to stay off although it was turned off');

  await tap('Menü');
  await tap('Ton');
  await w.waitUntil(async () => (await state()) === 'running', 5000, 'the sound on again');
  await run.checkPrivacyAndErrors(watch, server.origin);
});
