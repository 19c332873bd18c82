// The playground's service worker: every file of the playground (the list is
// written in when the site is built) is kept when the worker is installed,
// and served from there, so that the playground runs offline once it has been
// loaded. A new version of the site brings a new cache name, and the old
// cache is dropped. The name does not start as the page's own caches do
// ("console80-"), which the page's worker drops when it is not its own.
const CACHE = 'playground-console80-@VERSION@';
const FILES = @FILES@;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(['./', ...FILES]);
    await self.skipWaiting();
  })());
});
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('playground-console80-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET' || new URL(event.request.url).origin !== location.origin) return;
  event.respondWith((async () => {
    const kept = await (await caches.open(CACHE)).match(event.request, { ignoreSearch: true });
    return kept ?? fetch(event.request);
  })());
});
