// The page of Quorbel's web edition: starts the game (emscripten's Module, then the data
// package and the game's script), keeps its canvas at the largest 4:3 size the window allows,
// turns the on-page buttons and the name field into the key events a keyboard sends, shows
// the keys the game's current screen needs (from the game's report, Module.onScreen) with
// the settings it has (the range, the mode, Üben), offers full screen and sound on or off, sets the number range and
// mode from the address (?bis=20&minus), keeps the sound running only while the page is
// seen, tells when another tab has the game or the browser keeps no scores, and shows the
// end of the game (or the error that ended it) with a way to play again. It talks to nothing
// but this folder's own files.
'use strict';

(function () {
  // The keys the game reads, as a keyboard reports them: the physical key (code, which SDL
  // turns into the scancode the game reads), its key name and legacy key code, and the
  // character a key press types (for the name on the start page).
  const KEYS = {
    F1: { key: 'F1', keyCode: 112 },
    F2: { key: 'F2', keyCode: 113 },
    F3: { key: 'F3', keyCode: 114 },
    F4: { key: 'F4', keyCode: 115 },
    F5: { key: 'F5', keyCode: 116 },
    F6: { key: 'F6', keyCode: 117 },
    F7: { key: 'F7', keyCode: 118 },
    F8: { key: 'F8', keyCode: 119 },
    F9: { key: 'F9', keyCode: 120 },
    F10: { key: 'F10', keyCode: 121 },
    F11: { key: 'F11', keyCode: 122 },
    F12: { key: 'F12', keyCode: 123 },
    Enter: { key: 'Enter', keyCode: 13, text: '\r' },
    Escape: { key: 'Escape', keyCode: 27 },
    Backspace: { key: 'Backspace', keyCode: 8 },
    Space: { key: ' ', keyCode: 32, text: ' ' },
    ArrowUp: { key: 'ArrowUp', keyCode: 38 },
    ArrowDown: { key: 'ArrowDown', keyCode: 40 },
    PageUp: { key: 'PageUp', keyCode: 33 },
    PageDown: { key: 'PageDown', keyCode: 34 },
  };
  for (let digit = 0; digit <= 9; ++digit) {
    KEYS['Digit' + digit] = { key: String(digit), keyCode: 48 + digit, text: String(digit) };
  }

  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const stage = $('stage');
  const area = $('game-area');
  let ended = false;
  let gameStarted = false; // the game's main has begun: failures before are of loading
  const errorLines = [];

  // A keyboard event as the browser makes it. The legacy codes are set on the event itself:
  // not every browser takes them from the event's options, and SDL reads them.
  function keyboardEvent(type, code, spec, charCode) {
    const event = new KeyboardEvent(type, {
      key: spec.key, code: code, bubbles: true, cancelable: true, view: window,
    });
    const keyCode = type === 'keypress' ? charCode : spec.keyCode;
    Object.defineProperty(event, 'keyCode', { value: keyCode });
    Object.defineProperty(event, 'which', { value: keyCode });
    Object.defineProperty(event, 'charCode', { value: type === 'keypress' ? charCode : 0 });
    return event;
  }

  // One press of a key, as a keyboard delivers it to the page: key down, the typed
  // character (only where the key types one and nobody cancelled the key down, as in a
  // browser), key up. The game's window listens on the page's window.
  function pressKey(code) {
    const spec = KEYS[code];
    if (ended || !spec) {
      return;
    }
    const target = document.body;
    const typed = target.dispatchEvent(keyboardEvent('keydown', code, spec));
    if (typed && spec.text) {
      target.dispatchEvent(keyboardEvent('keypress', code, spec, spec.text.codePointAt(0)));
    }
    target.dispatchEvent(keyboardEvent('keyup', code, spec));
  }

  // A character typed on a device's own keyboard: the whole key press where a key of the
  // game's keyboard types it (digits, space), otherwise only the typed character.
  function typeCharacter(character) {
    const code = character === ' ' ? 'Space' : /^[0-9]$/.test(character) ? 'Digit' + character : null;
    if (code) {
      pressKey(code);
      return;
    }
    const spec = { key: character, keyCode: 0 };
    document.body.dispatchEvent(keyboardEvent('keypress', '', spec, character.codePointAt(0)));
  }

  // --- the on-page keys ------------------------------------------------------------------
  const menu = $('menu');
  const menuOpen = $('menu-open');
  function showMenu(open) {
    menu.hidden = !open;
    menuOpen.setAttribute('aria-expanded', open ? 'true' : 'false');
  }
  // A pointer does not move the focus onto a button: Space and Return from a real keyboard
  // must keep going to the game, not press the button again, and the name field keeps the
  // device's keyboard while its erase key is tapped.
  for (const button of document.querySelectorAll('button')) {
    button.addEventListener('mousedown', (event) => event.preventDefault());
  }
  for (const button of document.querySelectorAll('button[data-key]')) {
    button.addEventListener('click', () => {
      // Starting a game closes the device's keyboard; a key from the menu closes the menu.
      if (['F5', 'Enter', 'Space'].includes(button.dataset.key)) {
        nameField.blur();
      }
      if (menu.contains(button)) {
        showMenu(false);
      }
      pressKey(button.dataset.key);
    });
  }
  menuOpen.addEventListener('click', () => showMenu(menu.hidden));
  $('menu-close').addEventListener('click', () => showMenu(false));

  // The name field: whatever the device's keyboard puts in (letters, words an input method
  // composes or corrects) reaches the game as typed characters and Backspaces, by comparing
  // the field with the name the game has or has been sent. While the field has no focus it
  // shows the game's own name, from the game's report.
  const nameField = $('name-field');
  let sent = [];
  let lastSent = 0;
  function sendName() {
    const now = Array.from(nameField.value);
    let same = 0;
    while (same < sent.length && same < now.length && sent[same] === now[same]) {
      ++same;
    }
    for (let i = sent.length; i > same; --i) {
      pressKey('Backspace');
    }
    for (const character of now.slice(same)) {
      typeCharacter(character);
    }
    if (same < sent.length || same < now.length) {
      lastSent = performance.now();
    }
    sent = now;
  }
  // The game takes one key a frame, so its name may still be catching up with what the
  // field sent: the field takes the game's name when that is what was sent, or when nothing
  // was sent for a second (the game refused a letter, or a keyboard typed straight into it).
  function settleName() {
    if (composing || document.activeElement === nameField) {
      return;
    }
    const name = shown.name || '';
    if (name !== sent.join('') && performance.now() - lastSent < 1000) {
      setTimeout(settleName, 250);
      return;
    }
    if (nameField.value !== name) {
      nameField.value = name;
    }
    sent = Array.from(name);
  }
  nameField.addEventListener('blur', settleName);
  nameField.addEventListener('input', sendName);
  $('name-erase').addEventListener('click', () => {
    nameField.value = Array.from(nameField.value).slice(0, -1).join('');
    sendName();
  });
  // The field's own key events stay in the field (its text arrives through the comparison
  // above), but for the function keys, which go on to the game; Return and Escape close the
  // device's keyboard.
  for (const type of ['keydown', 'keypress', 'keyup']) {
    nameField.addEventListener(type, (event) => {
      if (/^F[0-9]+$/.test(event.key)) {
        return;
      }
      event.stopPropagation();
      if (type === 'keydown' && (event.key === 'Enter' || event.key === 'Escape')) {
        event.preventDefault();
        nameField.blur();
      }
    });
  }
  let composing = false;
  nameField.addEventListener('compositionstart', () => { composing = true; });
  nameField.addEventListener('compositionend', () => { composing = false; });

  // --- what the game shows ---------------------------------------------------------------
  // The game reports its screen, the name, the number range and the mode whenever one of
  // them changes; the page shows the keys that screen needs, and their settings.
  let shown = { screen: 'loading' };
  const wanted = addressSettings();
  function onScreen(report) {
    leaveCanvasFullscreen();
    const newScreen = report.screen !== shown.screen;
    shown = report;
    area.dataset.screen = report.screen;
    for (const button of document.querySelectorAll('#keys .key')) {
      button.classList.toggle('at-hand', (button.dataset.on || '').split(' ').includes(report.screen));
    }
    for (const button of document.querySelectorAll('.key.range')) {
      button.setAttribute('aria-pressed', String(Number(button.dataset.range) === report.numberRange));
    }
    for (const button of document.querySelectorAll('.key.practice')) {
      button.setAttribute('aria-pressed', String(report.practice === true));
    }
    const mode = { plus: 'Plus +', minus: 'Minus −', mal: 'Mal ·', geteilt: 'Geteilt :' }[report.mode] || report.mode;
    for (const text of document.querySelectorAll('.mode-text')) {
      text.textContent = mode;
    }
    if (report.screen !== 'start') {
      nameField.blur();
    }
    if (newScreen && !composing) {
      // A new screen comes after every key sent before it: the game's name is the name.
      nameField.value = report.name;
      sent = Array.from(report.name);
    } else {
      settleName();
    }
    if (report.screen === 'start' && wanted) {
      // Not from inside the game's frame: its first frame still drops the window's request
      // for full screen, which a key sent now would grant.
      setTimeout(() => applyAddressSettings(report), 0);
    }
  }

  // The number range and mode a teacher's link sets (?bis=10, ?bis=20, ?bis=99, &plus,
  // &minus, &mal or &geteilt), applied once on the first start page by the keys a player would press, so that
  // the game's own rules apply.
  function addressSettings() {
    const query = new URLSearchParams(window.location.search);
    const keys = { 10: 'F9', 20: 'F10', 99: 'F11' };
    const settings = { range: keys[query.get('bis')] || null, mode: null };
    for (const mode of ['plus', 'minus', 'mal', 'geteilt']) {
      if (query.has(mode)) {
        settings.mode = mode;
      }
    }
    return settings.range || settings.mode ? settings : null;
  }
  let applied = false;
  function applyAddressSettings(report) {
    if (applied) {
      return;
    }
    applied = true;
    if (wanted.range) {
      pressKey(wanted.range);
    }
    // F12 goes to plus from times or divided by and switches plus and minus; F7 goes to
    // times from plus or minus and switches times and divided by.
    const steps = {
      plus: { minus: ['F12'], mal: ['F12'], geteilt: ['F12'] },
      minus: { plus: ['F12'], mal: ['F12', 'F12'], geteilt: ['F12', 'F12'] },
      mal: { plus: ['F7'], minus: ['F7'], geteilt: ['F7'] },
      geteilt: { plus: ['F7', 'F7'], minus: ['F7', 'F7'], mal: ['F7'] },
    };
    for (const key of (wanted.mode && steps[wanted.mode][report.mode]) || []) {
      pressKey(key);
    }
  }

  // A finger moving over the game would send a flood of motion events, and the game reads one
  // event a frame, so a tap after it would come late: the game sees taps, not the motion.
  stage.addEventListener('touchmove', (event) => event.stopPropagation(), { capture: true });
  // A tap on the game (its start button) closes the device's keyboard as well.
  canvas.addEventListener('pointerdown', () => nameField.blur());
  // No long-press menu anywhere but in the name field.
  document.addEventListener('contextmenu', (event) => {
    if (event.target !== nameField) {
      event.preventDefault();
    }
  });

  // --- sound -----------------------------------------------------------------------------
  // The game's sound runs only while it is wanted (the sound key, remembered in this
  // browser) and the page is seen; a browser lets it start only after a tap or key, so it
  // is resumed at every one (also after the device's own interruptions).
  const soundButton = $('sound');
  let soundOn = true;
  try {
    soundOn = window.localStorage.getItem('quorbel-ton') !== 'aus';
  } catch (error) {
    // No storage in this browser: the sound is on for this visit.
  }
  let takenOver = false;
  function syncSound() {
    soundButton.setAttribute('aria-pressed', String(soundOn));
    $('sound-state').textContent = soundOn ? 'an' : 'aus';
    const audio = window.Module && Module.SDL2 && Module.SDL2.audioContext;
    if (!audio) {
      return;
    }
    if (!audio.quorbelWatched) {
      // Others resume it too (SDL at the first tap): it stays off when it is to be off.
      audio.quorbelWatched = true;
      audio.addEventListener('statechange', syncSound);
    }
    const run = soundOn && !document.hidden && !takenOver && !ended;
    if (run && audio.state !== 'running') {
      audio.resume().catch(() => {});
    } else if (!run && audio.state === 'running') {
      audio.suspend().catch(() => {});
    }
  }
  soundButton.addEventListener('click', () => {
    soundOn = !soundOn;
    try {
      window.localStorage.setItem('quorbel-ton', soundOn ? 'an' : 'aus');
    } catch (error) {
      // Not remembered in this browser.
    }
    syncSound();
  });
  for (const type of ['pointerdown', 'pointerup', 'touchend', 'keydown', 'click']) {
    window.addEventListener(type, syncSound, { capture: true });
  }
  document.addEventListener('visibilitychange', syncSound);
  syncSound();

  // --- one tab at a time, and storage notices ----------------------------------------------
  function showPanel(id) {
    for (const panel of ['loading', 'busy', 'taken']) {
      $(panel).hidden = panel !== id;
    }
  }
  let takeOver = null;
  $('play-here').addEventListener('click', () => {
    $('play-here').disabled = true;
    if (takeOver) {
      takeOver();
    }
  });
  $('play-here-again').addEventListener('click', () => window.location.reload());
  $('notice-ok').addEventListener('click', () => { $('notice').hidden = true; });

  // F5 starts a game here and F6 writes a report; the browser must not reload the page for
  // the one nor move to its address bar for the other, neither while the game loads nor after
  // it ended. (The game itself already cancels the keys it reads.)
  window.addEventListener('keydown', (event) => {
    if (['F5', 'F6'].includes(event.key) || ['F5', 'F6'].includes(event.code)) {
      event.preventDefault();
    }
  });

  // --- full screen -----------------------------------------------------------------------
  const fullscreenButton = $('fullscreen');
  const root = document.documentElement;
  const requestFullscreen = root.requestFullscreen || root.webkitRequestFullscreen;
  const exitFullscreen = document.exitFullscreen || document.webkitExitFullscreen;
  const fullscreenElement = () => document.fullscreenElement || document.webkitFullscreenElement;
  // Full screen is the whole page's, keys and all; the game's own window asks for it for the
  // canvas alone, which would cover the keys: that is left again as soon as it is seen.
  function leaveCanvasFullscreen() {
    if (fullscreenElement() === canvas) {
      const left = exitFullscreen.call(document);
      if (left && left.catch) {
        left.catch((error) => console.warn('Vollbild: ' + error.message));
      }
    }
  }
  if (!requestFullscreen || !(document.fullscreenEnabled || document.webkitFullscreenEnabled)) {
    fullscreenButton.hidden = true;
  }
  fullscreenButton.addEventListener('mousedown', (event) => event.preventDefault());
  fullscreenButton.addEventListener('click', () => {
    const request = fullscreenElement() ? exitFullscreen.call(document)
      : requestFullscreen.call(root, { navigationUI: 'hide' });
    if (request && request.catch) {
      request.catch((error) => console.warn('Vollbild: ' + error.message));
    }
  });
  for (const type of ['fullscreenchange', 'webkitfullscreenchange']) {
    document.addEventListener(type, () => {
      leaveCanvasFullscreen();
      fullscreenButton.setAttribute('aria-pressed', fullscreenElement() ? 'true' : 'false');
    });
  }

  // --- the canvas: 4:3, as large as the stage allows, the rest black bars ----------------
  function fitCanvas() {
    leaveCanvasFullscreen();
    const scale = Math.min(stage.clientWidth / 800, stage.clientHeight / 600);
    if (scale > 0) {
      const width = Math.floor(800 * scale) + 'px';
      const height = Math.floor(600 * scale) + 'px';
      if (canvas.style.width !== width || canvas.style.height !== height) {
        canvas.style.width = width;
        canvas.style.height = height;
      }
    }
  }
  new ResizeObserver(fitCanvas).observe(stage);
  // SDL sets the canvas's size in its style too (when its window changes): the page's wins.
  new MutationObserver(fitCanvas).observe(canvas, { attributes: true, attributeFilter: ['style'] });
  fitCanvas();

  // --- the end ---------------------------------------------------------------------------
  function showEnd(code, failure) {
    if (!gameStarted) {
      loadFailed(LOAD_FAILED.broken, failure);
      return;
    }
    if (!leaveGame()) {
      return;
    }
    if (code !== 0) {
      $('ended-title').textContent = 'Das Spiel wurde wegen eines Fehlers beendet.';
      $('ended-text').textContent = 'Das ist leider schiefgegangen:';
      $('ended-detail').textContent = lastReport() || 'Unbekannter Fehler';
      $('ended-detail').hidden = false;
      $('again').textContent = 'Neu starten';
    }
    showEndScreen();
    if (failure) {
      console.error(failure);
    }
  }

  // The game's screen and keys make way for the end screen, once: false when they already
  // did.
  function leaveGame() {
    if (ended) {
      return false;
    }
    ended = true;
    $('loading').hidden = true;
    canvas.hidden = true;
    $('controls').hidden = true;
    return true;
  }

  function showEndScreen() {
    $('ended').hidden = false;
    $('again').focus();
  }
  $('again').addEventListener('click', () => window.location.reload());

  // The game's last report on the error stream: its message line and the "Fehler:" line
  // below it. Anything else there (the run-time's own English lines) stays in the console.
  function lastReport() {
    const n = errorLines.length;
    if (n >= 2 && /^Fehler: /.test(errorLines[n - 1])) {
      return errorLines[n - 2] + '\n' + errorLines[n - 1];
    }
    return '';
  }

  window.addEventListener('error', (event) => showEnd(1, event.error || event.message));

  // --- clearing the kept data -------------------------------------------------------------
  // After a question, the game empties the highscores and the Lernstand of this browser
  // between two of its frames; the page then starts afresh with the empty tables.
  const clearButton = $('clear-data');
  clearButton.addEventListener('mousedown', (event) => event.preventDefault());
  clearButton.addEventListener('click', () => {
    if (window.confirm('Bestenliste und Lernstand in diesem Browser l\u00f6schen? ' +
                       'Das l\u00e4sst sich nicht r\u00fcckg\u00e4ngig machen.')) {
      window.Module.clearDataRequested = true;
    }
  });
  function dataCleared(cleared) {
    if (cleared) {
      window.location.reload();
    } else {
      window.alert('Die Daten konnten nicht gel\u00f6scht werden.');
    }
  }

  // --- the game ----------------------------------------------------------------------------
  window.Module = {
    canvas: canvas,
    print: (text) => console.log(text),
    printErr: (text) => {
      errorLines.push(text);
      if (errorLines.length > 50) {
        errorLines.shift();
      }
      console.warn(text);
    },
    setStatus: (text) => {
      const progress = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
      if (progress && Number(progress[2]) > 0) {
        $('loading-progress').value = Number(progress[1]) / Number(progress[2]);
      }
    },
    onFirstFrame: () => {
      $('loading').hidden = true;
      syncSound();
    },
    onScreen: onScreen,
    // Another tab has the game: say so and offer to take it over.
    onStoreBusy: (handOver) => {
      takeOver = handOver;
      area.dataset.screen = 'busy';
      showPanel('busy');
    },
    onStoreOwned: () => {
      if (area.dataset.screen === 'busy') {
        area.dataset.screen = 'loading';
        showPanel('loading');
      }
    },
    // This tab's game was taken over: its scores are saved; it stays still.
    onStoreTakenOver: () => {
      takenOver = true;
      showMenu(false);
      nameField.blur();
      area.dataset.screen = 'taken';
      showPanel('taken');
      syncSound();
    },
    onStorageProblem: (text) => {
      $('notice-text').textContent = text;
      $('notice').hidden = false;
    },
    onGameEnded: showEnd,
    onDataCleared: dataCleared,
    onAbort: (what) => showEnd(1, what),
  };

  // --- loading the game --------------------------------------------------------------------
  // This script's tag names the game's files (the build puts in each name with its content's
  // hash). The WebAssembly and the data package come compressed with gzip and are unpacked
  // here as they arrive; the data package reaches its loader script through
  // Module.getPreloadedPackage, the WebAssembly the game's script as Module.wasmBinary. Every
  // failure on the way (a missing file, the network gone, a script or the WebAssembly that
  // fails, the game's abort before it ran) ends in a German message with "Neu laden"; what
  // exactly failed goes to the console only.
  const gameFiles = document.currentScript.dataset;
  const LOAD_FAILED = {
    network: 'Eine Datei des Spiels kam nicht an. Bitte die Verbindung ins Netz prüfen und ' +
      'die Seite neu laden.',
    broken: 'Das Spiel ließ sich nicht starten. Bitte die Seite neu laden.',
    noWasm: 'Dieser Browser kann Quorbel nicht ausführen: Ihm fehlt WebAssembly, oder es ist ' +
      'abgeschaltet. Bitte Quorbel in einem aktuellen Browser öffnen.',
    tooOld: 'Dieser Browser ist zu alt für Quorbel: Er kann die Dateien des Spiels nicht ' +
      'entpacken. Bitte Quorbel in einem aktuellen Browser öffnen.',
  };

  function loadFailed(text, failure) {
    if (!leaveGame()) {
      return;
    }
    $('ended-title').textContent = 'Quorbel konnte nicht geladen werden.';
    $('ended-text').textContent = text;
    $('ended-detail').hidden = true;
    $('again').textContent = 'Neu laden';
    showEndScreen();
    console.error('Quorbel: ' + ((failure && failure.stack) || failure));
  }

  class MissingFile extends Error {}

  // The bytes of one of the game's files, unpacked where they are gzip (a server that sends
  // them with its own compression has the browser unpack that, and they arrive plain).
  // `progress(expected, received)` hears of the file's size and of every piece as it arrives.
  async function fetchGameFile(name, progress) {
    let response;
    try {
      response = await fetch(name);
    } catch (error) {
      throw new MissingFile(name + ': ' + error.message);
    }
    if (!response.ok) {
      throw new MissingFile(name + ': HTTP ' + response.status);
    }
    progress(Number(response.headers.get('Content-Length')) || 0, 0);
    const pieces = [];
    let length = 0;
    try {
      const reader = response.body.getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) {
          break;
        }
        pieces.push(value);
        length += value.length;
        progress(0, value.length);
      }
    } catch (error) {
      throw new MissingFile(name + ': ' + error.message);
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const piece of pieces) {
      bytes.set(piece, at);
      at += piece.length;
    }
    if (bytes[0] !== 0x1f || bytes[1] !== 0x8b) {
      return bytes.buffer;
    }
    const unpacked = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Response(unpacked).arrayBuffer();
  }

  function addScript(name) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = name;
      script.async = false;
      script.onload = resolve;
      script.onerror = () => reject(new MissingFile(name));
      document.body.appendChild(script);
    });
  }

  // After the first frame, the page's service worker keeps the whole set for the next visit
  // without the network (quorbel-sw.js).
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) {
      return;
    }
    navigator.serviceWorker.register('quorbel-sw.js', { updateViaCache: 'none' })
      .catch((error) => console.warn('Quorbel ohne Netz: ' + error.message));
  }

  function loadGame() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      loadFailed(LOAD_FAILED.noWasm, 'no WebAssembly');
      return;
    }
    if (typeof DecompressionStream !== 'function') {
      loadFailed(LOAD_FAILED.tooOld, 'no DecompressionStream');
      return;
    }
    const firstFrame = Module.onFirstFrame;
    Module.onFirstFrame = () => {
      if (firstFrame) {
        firstFrame();
      }
      keepForOffline();
    };
    Module.onRuntimeInitialized = () => {
      gameStarted = true;
    };
    let total = 0;
    let got = 0;
    const progress = (expected, bytes) => {
      total += expected;
      got += bytes;
      if (total > 0) {
        $('loading-progress').value = Math.min(1, got / total);
      }
    };
    Promise.all([fetchGameFile(gameFiles.wasm, progress), fetchGameFile(gameFiles.package, progress)])
      .then(([wasm, data]) => {
        Module.wasmBinary = wasm;
        Module.getPreloadedPackage = () => data;
        // The data package's loader first, then the game, unless the loader failed.
        return addScript(gameFiles.data);
      })
      .then(() => (ended ? null : addScript(gameFiles.game)))
      .catch((error) => loadFailed(error instanceof MissingFile ? LOAD_FAILED.network
        : LOAD_FAILED.broken, error));
  }
  loadGame();
})();
