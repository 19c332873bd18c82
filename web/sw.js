// The page's service worker. It makes the page cross-origin isolated on a
// server that cannot send the headers for it (GitHub Pages, python3 -m
// http.server): every response of the page's own origin is given them here,
// since the worker's blocking reads need SharedArrayBuffer, which a browser
// gives only to an isolated page. And it keeps the page for offline use:
// the files of the build (named below by tools/web) from the cache once
// fetched, the page's core kept at install; anything else (a module of one's
// own, its list) from the server while it answers, else from the cache.
// A new version installs beside the one at work and takes over when the page
// asks it to, so that a page never runs with files of two versions.
'use strict';

// tools/web writes the build's own line here.
const build = { id: 'source', core: [], files: [] };
const cacheName = `console80-${build.id}`;
const scope = new URL('./', self.location.href).href;

self.addEventListener('install', (event) => {
  // Asked of the server, not of the browser's cache, which may hold the files
  // of the version before.
  const requests = build.core.map((file) => new Request(file, { cache: 'no-cache' }));
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(requests)).catch(() => {}));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('console80-') && name !== cacheName) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// What the cache keeps a response under: a page's address without its query
// or fragment is index.html.
function keyOf(request) {
  const url = new URL(request.url);
  url.hash = '';
  if (request.mode === 'navigate' || url.pathname.endsWith('/')) {
    url.search = '';
    if (url.pathname.endsWith('/')) url.pathname += 'index.html';
  }
  return url.href;
}

const ofBuild = (key) => key.startsWith(scope) && build.files.includes(key.slice(scope.length));

// The body as fetched is already decoded: the headers say so.
function isolated(response) {
  if (response.status === 0) return response;
  const headers = new Headers(response.headers);
  headers.delete('Content-Encoding');
  headers.delete('Content-Length');
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

async function respond(request) {
  const key = keyOf(request);
  const cache = await caches.open(cacheName);
  if (ofBuild(key)) {
    const kept = await cache.match(key);
    if (kept) return isolated(kept);
  }
  try {
    const response = await fetch(request.mode === 'navigate' ? request : new Request(request, { cache: 'no-cache' }));
    if (response.ok) await cache.put(key, response.clone());
    return isolated(response);
  } catch (error) {
    const kept = await cache.match(key);
    if (kept) return isolated(kept);
    throw error;
  }
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET') return;
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  if (new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(respond(request));
});

// 'keep': files the page fetched before this worker controlled it;
// 'take-over': the page moves to this version.
self.addEventListener('message', (event) => {
  const { type, urls } = event.data ?? {};
  if (type === 'take-over') {
    self.skipWaiting();
  } else if (type === 'keep') {
    event.waitUntil(caches.open(cacheName).then((cache) => Promise.all(urls
      .filter((url) => new URL(url).origin === self.location.origin)
      .map(async (url) => {
        if (await cache.match(url)) return;
        const response = await fetch(url, { cache: 'no-cache' });
        if (response.ok) await cache.put(url, response);
      }))).catch(() => {}));
  }
});
