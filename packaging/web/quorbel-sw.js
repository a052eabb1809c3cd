// The service worker of Quorbel's web edition: keeps the page and every file of the game in
// one cache per version of the folder, so that after one visit the game starts and plays
// without the network. The build writes the version and the list of files in (their names
// carry their content's hash). A new version is fetched whole into a cache of its own beside
// the old one, checked to belong to the very index.html it was made with; it takes over only
// when no page of the old one is open any more, and then the old cache goes. So a page always
// gets one whole set: the old or the new, never half of each.
'use strict';

const VERSION = @VERSION@;
const FILES = @FILES@;
const CACHE = 'quorbel-' + VERSION;
const PAGE = new URL('./', self.registration.scope).href;

async function fillCache() {
  const response = await fetch(PAGE, { cache: 'no-cache' });
  const page = response.ok ? await response.text() : '';
  // The server already has another build: this worker's files are gone from it. The next
  // check of the worker brings the right one.
  if (!page.includes('<meta name="quorbel-version" content="' + VERSION + '">')) {
    throw new Error('index.html is not the one of version ' + VERSION);
  }
  const cache = await caches.open(CACHE);
  try {
    await cache.addAll(FILES);
    await cache.put(PAGE, new Response(page, {
      headers: { 'Content-Type': 'text/html; charset=utf-8' },
    }));
  } catch (error) {
    await caches.delete(CACHE);
    throw error;
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil(fillCache());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((keys) => Promise.all(
    keys.filter((key) => key.startsWith('quorbel-') && key !== CACHE)
      .map((key) => caches.delete(key)))));
});

// The page (its address with or without index.html and whatever query) and the set's files
// come from the cache; anything else (the licences) from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') {
    return;
  }
  const url = new URL(request.url);
  const isPage = request.mode === 'navigate' &&
    (url.href.split(/[?#]/)[0] === PAGE || url.href.split(/[?#]/)[0] === PAGE + 'index.html');
  if (!isPage && !FILES.some((file) => new URL(file, PAGE).href === url.href)) {
    return;
  }
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(isPage ? PAGE : request))
    .then((cached) => cached || fetch(request)));
});
